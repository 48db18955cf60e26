#pragma once
// The web sites of the update tests, started once per test program: a
// server with a certificate of the test CA (trusted through the data
// folder's trusted-certificates.pem), a self-signed one that nobody trusts,
// and a SOCKS 5 proxy with a password. Each case is a folder of its own on
// the sites, so a case's site is the server's address and that folder.
//
//   newer      37/30, the installer "qv-3.7.AppImage" and its digest
//   same, older, must    36/30, 35/30, 37/37
//   wrongdigest          37/30, a digest of other bytes
//   cut, trickle, chunked, missing   37/30; the installer is cut short,
//                        sent half and then nothing, sent chunked, absent
//   redirect10, redirect11   version file reached through 10 / 11 redirections
//   tohttp               version file redirected to plain http
//   stall                the version file's request is never answered
//   malformed-...        version files of the wrong form (Malformed())
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace UpdateServers {

// Starts the servers (once); false with `error`.
bool Start(QString *error);

// https://127.0.0.1:PORT/<name> on the trusted server.
QString Site(const QString &name);
// The same folder on the self-signed server.
QString UntrustedSite(const QString &name);
int SocksPort();
// The test CA's certificate (PEM).
QString CaPath();
// A loopback port on which nothing listens.
int ClosedPort();

// The installer of the cases and its name.
QByteArray Installer();
QString InstallerName();

// The malformed cases: folder name and what is wrong.
QList<std::pair<QString, QString>> Malformed();

// The requests the trusted server got for paths under /<name>/, and the user
// agents it saw, in order.
QStringList Requests(const QString &name);
QStringList UserAgents();

} // namespace UpdateServers
