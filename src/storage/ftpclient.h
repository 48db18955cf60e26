#pragma once
// An FTP and FTPS client on libcurl: the file operations an FTP destination,
// the FTP client tool and the folder choosers need, on one libcurl easy
// handle whose control connection is kept between operations.
//
// Connection: plain FTP, or explicit TLS (AUTH TLS, then PBSZ 0 and PROT P,
// so that the data connections are protected too) verified as every TLS
// connection of the program is (net/tlstrust.h: TLS 1.2 at least; a
// certificate that is not trusted fails with FtpError::Certificate, whose
// text names the host and the trusted-certificates.pem file that trusts it).
// Passive (EPSV, then PASV) or active (PORT/EPRT on the address of the
// control connection) data connections; binary transfers; the options'
// proxy (HTTP CONNECT, SOCKS 4 or 5, with user name and password).
//
// Paths are absolute server paths with "/" separators ("/backups/Docs");
// a path without the leading "/" is taken from the root all the same, "" is
// the root. Names travel as UTF-8. A name that FTP cannot carry (a line
// break or NUL in it) and a path longer than kMaxPathBytes are refused with
// FtpError::NameRefused before anything is sent.
//
// Errors: every failure throws FtpError (a QvError), whose message says what
// failed and carries the server's own reply ("550 Permission denied.") or
// libcurl's text; passwords never appear in it. The session stays usable
// after an error: an operation on a session that lost its connection (or
// after Disconnect()) connects again first, so a caller that retries needs
// nothing else. Not thread-safe: one session is used by one thread at a
// time; only the cancel flag may be set from another thread.
#include "base/errors.h"
#include "net/curlhandle.h"
#include "net/proxy.h"
#include "storage/ftplisting.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QIODevice;
struct TFTPAccount;

// Everything a session needs to reach its server.
struct FtpConnectionSettings {
    QString host;
    int port = 21;
    QString username; // empty: anonymous
    QString password; // may be empty
    bool passive = true;
    bool ftps = false;
    ProxySetting proxy; // ProxySetting::None: direct

    // From an account and the options' proxy (net/proxy.h ProxyFromOptions).
    static FtpConnectionSettings FromAccount(const TFTPAccount &account, const ProxySetting &proxy);
};

class FtpError : public QvError {
public:
    enum Kind {
        Connection,   // the server could not be reached, or the connection broke (retry may help)
        Login,        // user name or password refused
        Certificate,  // the server's TLS certificate is not trusted
        NotFound,     // the entry is not there (confirmed, not guessed from a reply code)
        AlreadyExists,// Rename: the target exists
        NameRefused,  // a name FTP cannot carry
        Cancelled,    // the cancel flag stopped a transfer
        LocalFile,    // the local file of an upload or download could not be read or written
        Refused,      // the server refused the command (its reply is in the message)
        Unsupported,  // this system's libcurl cannot do what the settings ask
    };
    FtpError(Kind kind, const QString &message, int replyCode = 0)
        : QvError(message), m_kind(kind), m_replyCode(replyCode) {}
    Kind kind() const { return m_kind; }
    // The server's last reply code (550, 530, ...), 0 when there was none.
    int replyCode() const { return m_replyCode; }

private:
    Kind m_kind;
    int m_replyCode;
};

// Progress and cancel of one transfer.
struct FtpTransferControl {
    // Bytes done and the total (0 when the server did not tell it); called
    // often while data flows, from the calling thread. May be empty.
    std::function<void(qint64 done, qint64 total)> progress;
    // Polled during the transfer (and while waiting for the server); any
    // non-zero value stops it within a second: FtpError::Cancelled.
    const std::atomic<qint32> *cancel = nullptr;
};

class FtpClient {
public:
    // The longest path (in UTF-8 bytes) sent to a server. Every command
    // carries a whole path, and servers limit the length of a command line
    // (some to 2048 bytes, answering "500 Command too long" and then taking
    // the rest of the line for another command, which leaves the
    // conversation out of step).
    static constexpr int kMaxPathBytes = 2000;

    explicit FtpClient(FtpConnectionSettings settings);
    ~FtpClient(); // disconnects
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    const FtpConnectionSettings &settings() const { return m_settings; }

    // Connects and logs in (a no-op while connected), and asks the server
    // what it offers (FEAT: MLSD/MLST, UTF-8). The connection test of the
    // account editor is Connect() alone. Throws FtpError (Connection, Login,
    // Certificate, Unsupported).
    void Connect();
    // Says goodbye (QUIT) and closes the connection; never throws. The next
    // operation (or Connect()) connects again.
    void Disconnect();
    // A login succeeded and no failure since has dropped the connection.
    bool IsConnected() const { return m_connected; }

    // The folder the server put the login in (its reply to PWD), as an
    // absolute path: the home folder of the account. "/" before Connect()
    // and when the server did not say.
    QString EntryPath() const;

    // Whether folder listings use MLSD (known after Connect()).
    bool UsesMlsd() const { return m_mlsd; }

    // The entries of a folder ("." and ".." left out), MLSD where the server
    // offers it, LIST otherwise. A folder that is not there:
    // FtpError::NotFound. A listing line that cannot be read: FtpError
    // Refused naming the line (a partial listing is never returned).
    QList<FtpEntry> List(const QString &folder);

    // What is at `path`: nothing when it is confirmed absent. Throws when it
    // cannot tell (the parent cannot be listed, the server fails).
    std::optional<FtpEntry> Stat(const QString &path);
    bool Exists(const QString &path) { return Stat(path).has_value(); }

    // Creates a folder with all missing parents; an existing folder is fine,
    // an existing file in the way is an error.
    void MakePath(const QString &folder);

    // Uploads from a local file or a device to `remotePath`, replacing a file
    // there. The data goes to a temporary name in the target folder first
    // (TempNamePrefix() + the name) and gets the target's name only once
    // complete (RNFR/RNTO; where the server refuses to rename onto an
    // existing file, the old file is moved aside first and removed after,
    // and put back if the final rename fails). On failure or cancel the
    // temporary file is removed where the connection allows, and the target
    // is left as it was. A server that knows no RNFR gets the data under the
    // final name directly. The size the server holds is checked before the
    // rename (a transfer cut short without an error is sent again, up to
    // three times). `size` is the device's byte count (progress total).
    // Throws FtpError (LocalFile when the local file cannot be read).
    void UploadFile(const QString &localPath, const QString &remotePath, const FtpTransferControl &control = {});
    void Upload(QIODevice &source, qint64 size, const QString &remotePath, const FtpTransferControl &control = {});

    // Downloads `remotePath` into a local file (written beside it under a
    // temporary name and renamed when complete, replacing a file there) or
    // into a device. A missing remote file: FtpError::NotFound, and the
    // local file is left untouched.
    void DownloadFile(const QString &remotePath, const QString &localPath, const FtpTransferControl &control = {});
    void Download(const QString &remotePath, QIODevice &sink, const FtpTransferControl &control = {});

    // Renames (moves) a file or folder; refuses an existing target
    // (FtpError::AlreadyExists) and a missing source (NotFound).
    void Rename(const QString &from, const QString &to);
    // Deletes one file (or link); missing: FtpError::NotFound.
    void RemoveFile(const QString &path);
    // Deletes an empty folder; missing: FtpError::NotFound.
    void RemoveEmptyFolder(const QString &path);
    // Deletes a folder with everything in it, bottom-up. Links are deleted,
    // never followed (also on servers whose MLSD shows a link to a folder as
    // a folder). Missing: FtpError::NotFound.
    void RemoveTree(const QString &path);

    // Gives a file the modification time `time` (to the second: MFMT, which
    // not every server knows). Returns false when the server refuses or does
    // not know the command: the file keeps the time of its upload. Throws
    // FtpError when the connection fails.
    bool SetModificationTime(const QString &path, const QDateTime &time);

    // Gives a file the Unix permission bits `mode` (SITE CHMOD, which not
    // every server knows). Returns false when the server refuses or does not
    // know the command. Throws FtpError when the connection fails.
    bool SetPermissions(const QString &path, int mode);

    // The name prefix of the temporary upload files, so that a listing can
    // leave them out and a later run can recognise leftovers of a broken one.
    static QString TempNamePrefix();

private:
    class Request;

    CURL *handle();
    void EnsureConnected();
    void Perform(Request &request);
    // Sends FTP commands (each whatever the reply to the one before) and
    // returns the reply lines to each; throws FtpError::Refused with the
    // first refusal when `refusalThrows`.
    QList<QList<QByteArray>> Quote(const QList<QByteArray> &commands, const QString &what, bool refusalThrows = true);
    FtpListing ListRaw(const QByteArray &folder);
    std::optional<FtpEntry> StatRaw(const QByteArray &path);
    std::optional<FtpEntry> StatByMlst(const QByteArray &path, bool *answered);
    [[noreturn]] void ThrowConfirmed(const QByteArray &path, const FtpError &original);
    void RemoveTreeRaw(const QByteArray &path);
    void UploadRaw(QIODevice &source, qint64 size, const QByteArray &remote, const FtpTransferControl &control);
    void StorRaw(QIODevice &source, qint64 size, const QByteArray &remote, const FtpTransferControl &control);
    void PutInPlace(const QByteArray &temp, const QByteArray &remote);
    void DownloadRaw(const QByteArray &remote, QIODevice &sink, const FtpTransferControl &control);
    void RemoveQuietly(const QByteArray &path);
    // Sends a command that not every server knows: true when it succeeded;
    // false when refused, and `*known` cleared when the server does not know
    // it (it is then never sent again).
    bool Optional(const QByteArray &command, const QString &what, bool *known);
    qint64 RemoteSize(const QByteArray &path); // -1 when the server cannot tell
    QByteArray Url(const QByteArray &path, bool folder) const;

    FtpConnectionSettings m_settings;
    CurlHandle m_curl;
    bool m_connected = false;
    bool m_mlsd = true;        // until FEAT or a refused MLSD says otherwise
    bool m_mlst = false;
    bool m_renameWorks = true; // until the server says it knows no RNFR
    bool m_mfmtWorks = true;   // until the server says it knows no MFMT
    bool m_chmodWorks = true;  // until the server says it knows no SITE CHMOD
};
