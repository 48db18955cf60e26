#pragma once
// A private FTP and FTPS server for integration tests: pyftpdlib
// (ftp_server.py) on 127.0.0.1 and a port of its own, with one user whose
// home folder is a temporary folder (the server's "/").
//
//   FtpTestServer ftp({.tls = FtpTestServer::TrustedCertificate}, &ca);
//   ASSERT_TRUE(ftp.Start(&err)) << err.toStdString();   // once per program
//   ... ftp.Port(), ftp.User(), ftp.Password(), ftp.Home() ...
//   ftp.Stop();                   // like a server that goes away
//   ASSERT_TRUE(ftp.Start(&err)); // again, same port and folder
//
// With a certificate the server speaks plain FTP and explicit TLS (AUTH TLS,
// protected data channel) on the same port; passive and active data
// connections both work. Variants for the paths a client must handle:
// without MLSD/MLST (LIST only), LIST in the MS-DOS style of Windows
// servers, RNTO that refuses an existing target, no RNFR/RNTO at all.
//
// The server runs through LoopbackServer: in a session of its own, killed
// by its process id, and killed with the test program however it ends. The
// password reaches it through a file, never its command line. A missing
// python3-pyftpdlib makes Start() fail with a message: tests fail, never skip.
#include "servers/loopbackserver.h"
#include "servers/reservedport.h"

#include <QString>
#include <QTemporaryDir>

class TestCa;

class FtpTestServer {
public:
    enum Certificate { NoTls, TrustedCertificate, SelfSignedCertificate };
    struct Options {
        Certificate tls = NoTls;
        bool mlsd = true;
        bool dosList = false;
        bool renameNoReplace = false;
        bool noRename = false;
    };

    // `ca` (which must outlive the server) gives the certificate when
    // options.tls is not NoTls.
    explicit FtpTestServer(const Options &options, const TestCa *ca = nullptr);
    FtpTestServer(const FtpTestServer &) = delete;
    FtpTestServer &operator=(const FtpTestServer &) = delete;

    // Starts the server (a no-op while it runs) and waits until it answers.
    bool Start(QString *error);
    void Stop() { m_server.Stop(); }
    bool Running() const { return m_server.Running(); }

    int Port() const { return m_port.port(); }
    QString User() const { return QStringLiteral("qvuser"); }
    QString Password() const { return QStringLiteral("Qv pässword 1"); }
    // The local folder that is the server's "/".
    QString Home() const { return m_root.path() + QStringLiteral("/home"); }
    // The server's output (one line per command, passwords masked).
    QString Log() const;

private:
    Options m_options;
    const TestCa *m_ca;
    QTemporaryDir m_root;
    ReservedPort m_port;
    LoopbackServer m_server;
};
