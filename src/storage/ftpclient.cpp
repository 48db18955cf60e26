#include "storage/ftpclient.h"

#include "net/neterror.h"
#include "net/tlstrust.h"
#include "options/options.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kReplyTimeoutSeconds = 60;
// A transfer that moves no byte for this long has stalled.
constexpr long kStallSeconds = 60;
constexpr long kQuitTimeoutSeconds = 5;

QString Show(const QByteArray &path)
{
    return QString::fromUtf8(path);
}

// The path as the server gets it: "/" followed by the names, UTF-8.
QByteArray ServerPath(const QString &path)
{
    for (const QChar c : path) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            throw FtpError(FtpError::NameRefused,
                           QStringLiteral("The name %1 cannot be used on an FTP server (it holds a line break)")
                               .arg(QString(path).replace(QLatin1Char('\n'), QLatin1Char(' '))
                                        .replace(QLatin1Char('\r'), QLatin1Char(' '))));
    }
    QByteArray out;
    for (const QString &name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        out += '/' + name.toUtf8();
    if (out.size() > FtpClient::kMaxPathBytes)
        throw FtpError(FtpError::NameRefused,
                       QStringLiteral("The path %1 is too long for an FTP server (more than %2 bytes)")
                           .arg(QString::fromUtf8(out))
                           .arg(FtpClient::kMaxPathBytes));
    return out.isEmpty() ? QByteArray("/") : out;
}

QByteArray ParentOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray Join(const QByteArray &folder, const QByteArray &name)
{
    return folder == "/" ? '/' + name : folder + '/' + name;
}

// A name beside `path` for a temporary or moved-aside copy of it. Long names
// get a hash instead, so the prefix never makes a name too long for the server.
QByteArray SideName(const QByteArray &path, const QByteArray &prefix)
{
    const QByteArray name = NameOf(path);
    const QByteArray side = prefix + name;
    if (side.size() <= 200)
        return Join(ParentOf(path), side);
    return Join(ParentOf(path), prefix + QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex());
}

int ReplyCode(const QByteArray &line)
{
    if (line.size() < 3)
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (line.at(i) < '0' || line.at(i) > '9')
            return 0;
    }
    return line.left(3).toInt();
}

// A final reply line ("550 text"), not a continuation ("550-text").
bool IsFinalReply(const QByteArray &line)
{
    return ReplyCode(line) > 0 && (line.size() == 3 || line.at(3) == ' ');
}

bool ActiveFtpsBroken()
{
    // libcurl 7.87 and 7.88 never complete the TLS handshake of an active
    // data connection; the transfer hangs until a time-out.
    const curl_version_info_data *v = curl_version_info(CURLVERSION_NOW);
    return v && v->version_num >= 0x075700 && v->version_num < 0x080000;
}

} // namespace

FtpConnectionSettings FtpConnectionSettings::FromAccount(const TFTPAccount &account, const ProxySetting &proxy)
{
    FtpConnectionSettings s;
    s.host = account.Host.trimmed();
    s.port = account.Port;
    s.username = account.Username;
    s.password = account.Password;
    s.passive = account.PassiveMode;
    s.ftps = account.FTPS;
    s.proxy = proxy;
    return s;
}

// One libcurl transfer or command batch and what came back.
class FtpClient::Request {
public:
    QByteArray url;
    QString what; // "Unable to delete /a.txt", the start of an error message
    bool nobody = false;
    QByteArray customRequest;
    QList<QByteArray> quote;
    QIODevice *source = nullptr;
    qint64 sourceSize = 0;
    QIODevice *sink = nullptr;
    const FtpTransferControl *control = nullptr;

    // The conversation with the server: each command sent and the reply
    // lines that followed it (the greeting has an empty command). Only the
    // commands of `quote` are kept whole; of any other line just its first
    // word, so that neither PASS nor a proxy's authorization is kept.
    struct Exchange {
        QByteArray command;
        QList<QByteArray> replies;
    };
    QList<Exchange> transcript;
    qint64 sent = 0;
    bool localFailed = false;
    QString localError;
    bool cancelled = false;

    static int OnDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
    {
        if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
            return 0;
        auto *r = static_cast<Request *>(user);
        for (QByteArray line : QByteArray(data, qsizetype(size)).split('\n')) {
            while (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            if (type == CURLINFO_HEADER_OUT) {
                bool ours = false;
                for (const QByteArray &q : r->quote)
                    ours = ours || (q.startsWith('*') ? q.mid(1) : q) == line;
                r->transcript.append({ours ? line : line.left(line.indexOf(' ')), {}});
            } else {
                if (r->transcript.isEmpty())
                    r->transcript.append(Exchange{});
                r->transcript.last().replies.append(line);
            }
        }
        return 0;
    }

    // The final reply to `command` (the n-th one sent from `*from` on),
    // empty when it was not sent.
    QByteArray ReplyTo(const QByteArray &command, qsizetype *from) const
    {
        for (qsizetype i = *from; i < transcript.size(); ++i) {
            if (transcript.at(i).command != command)
                continue;
            *from = i + 1;
            for (qsizetype j = transcript.at(i).replies.size() - 1; j >= 0; --j) {
                if (IsFinalReply(transcript.at(i).replies.at(j)))
                    return transcript.at(i).replies.at(j);
            }
            return {};
        }
        return {};
    }

    const QList<QByteArray> *RepliesTo(const QByteArray &command) const
    {
        for (const Exchange &e : transcript) {
            if (e.command == command)
                return &e.replies;
        }
        return nullptr;
    }

    static size_t OnRead(char *buffer, size_t size, size_t count, void *user)
    {
        auto *r = static_cast<Request *>(user);
        const qint64 want = qMin<qint64>(qint64(size * count), r->sourceSize - r->sent);
        if (want <= 0)
            return 0;
        const qint64 got = r->source->read(buffer, want);
        if (got < 0) {
            r->localFailed = true;
            r->localError = r->source->errorString();
            return CURL_READFUNC_ABORT;
        }
        if (got == 0) {
            // The file became shorter than it was: the copy would be cut.
            r->localFailed = true;
            r->localError = QStringLiteral("the file became shorter while it was sent");
            return CURL_READFUNC_ABORT;
        }
        r->sent += got;
        return size_t(got);
    }

    static size_t OnWrite(char *data, size_t size, size_t count, void *user)
    {
        auto *r = static_cast<Request *>(user);
        const qint64 n = qint64(size * count);
        if (r->sink->write(data, n) != n) {
            r->localFailed = true;
            r->localError = r->sink->errorString();
            return 0;
        }
        return size * count;
    }

    static int OnProgress(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow)
    {
        auto *r = static_cast<Request *>(user);
        if (!r->control)
            return 0;
        if (r->control->cancel && r->control->cancel->load() != 0) {
            r->cancelled = true;
            return 1;
        }
        if (r->control->progress) {
            if (r->source)
                r->control->progress(qint64(ulnow), r->sourceSize);
            else if (r->sink)
                r->control->progress(qint64(dlnow), qint64(dltotal));
        }
        (void)ultotal;
        return 0;
    }

    // The last final reply of the server that reports a failure, if any.
    QByteArray FailureReply() const
    {
        for (qsizetype i = transcript.size() - 1; i >= 0; --i) {
            const QList<QByteArray> &replies = transcript.at(i).replies;
            for (qsizetype j = replies.size() - 1; j >= 0; --j) {
                if (IsFinalReply(replies.at(j)) && ReplyCode(replies.at(j)) >= 400)
                    return replies.at(j);
            }
        }
        return {};
    }
};

FtpClient::FtpClient(FtpConnectionSettings settings) : m_settings(std::move(settings)) {}

FtpClient::~FtpClient()
{
    Disconnect();
}

QString FtpClient::TempNamePrefix()
{
    return QStringLiteral(".qvpart-");
}

CURL *FtpClient::handle()
{
    if (m_curl)
        return m_curl.get();
    CurlHandle curl = NewCurlHandle();
    if (!curl)
        throw FtpError(FtpError::Connection, QStringLiteral("Unable to start a connection: out of memory"));
    CURL *h = curl.get();
    if (m_settings.ftps) {
        QString error;
        if (!TlsTrust::Apply(h, &error))
            throw FtpError(FtpError::Certificate, error);
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    } else {
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
    }
    ApplyProxy(h, m_settings.proxy);
    if (!m_settings.username.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, m_settings.username.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, m_settings.password.toUtf8().constData());
    }
    curl_easy_setopt(h, CURLOPT_FTPPORT, m_settings.passive ? nullptr : "-");
    curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(h, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, kReplyTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, kConnectTimeoutSeconds * 1000L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    // The server's replies come through the debug callback, with the
    // commands they answer (Request::OnDebug); nothing of it is logged.
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Request::OnDebug);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &Request::OnRead);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Request::OnWrite);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Request::OnProgress);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    m_curl = std::move(curl);
    return h;
}

QByteArray FtpClient::Url(const QByteArray &path, bool folder) const
{
    QByteArray host = m_settings.host.toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    // "%2F" makes the path absolute: the server's root, not the login folder.
    QByteArray url = "ftp://" + host + ':' + QByteArray::number(m_settings.port) + "/%2F";
    QList<QByteArray> names;
    for (const QByteArray &name : path.split('/')) {
        if (!name.isEmpty())
            names.append(name.toPercentEncoding());
    }
    url += names.join('/');
    if (folder)
        url += '/';
    return url;
}

void FtpClient::Perform(Request &r)
{
    CURL *h = handle();
    char errors[CURL_ERROR_SIZE] = {};
    CurlSlist quote;
    for (const QByteArray &command : r.quote)
        quote.reset(curl_slist_append(quote.release(), command.constData()));
    curl_easy_setopt(h, CURLOPT_URL, r.url.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(h, CURLOPT_NOBODY, r.nobody ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, r.customRequest.isEmpty() ? nullptr : r.customRequest.constData());
    curl_easy_setopt(h, CURLOPT_QUOTE, quote.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, r.source ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(r.source ? r.sourceSize : -1));
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &r);
    curl_easy_setopt(h, CURLOPT_READDATA, &r);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &r);
    // Output of a request without a sink (a folder URL with NOBODY gives
    // none, but a server may send text) goes nowhere.
    QBuffer discard;
    if (!r.sink) {
        discard.open(QIODevice::WriteOnly);
        r.sink = &discard;
    }
    const CURLcode code = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    if (r.sink == &discard)
        r.sink = nullptr;
    if (code == CURLE_OK)
        return;

    long response = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response);
    const QByteArray failure = r.FailureReply();
    const int replyCode = failure.isEmpty() ? int(response) : ReplyCode(failure);
    const QString serverText = QString::fromUtf8(failure).trimmed();
    const QString curlText = CurlErrorText(code, errors, m_settings.host);
    const QString detail = serverText.isEmpty() ? curlText : serverText;

    if (r.localFailed)
        throw FtpError(FtpError::LocalFile, r.what + QStringLiteral(": ") + r.localError);
    if (code == CURLE_ABORTED_BY_CALLBACK && r.cancelled) {
        m_connected = false; // the server may still be busy with the aborted transfer
        throw FtpError(FtpError::Cancelled, r.what + QStringLiteral(": cancelled"));
    }
    FtpError::Kind kind = FtpError::Connection;
    switch (code) {
    case CURLE_LOGIN_DENIED:
        kind = FtpError::Login;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        kind = FtpError::Certificate;
        break;
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_UPLOAD_FAILED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS:
    case CURLE_USE_SSL_FAILED:
        kind = FtpError::Refused;
        break;
    default:
        break;
    }
    // A refusal leaves the connection as it was; anything else may have
    // broken it, and the next operation logs in again.
    if (kind != FtpError::Refused)
        m_connected = false;
    QString message = r.what + QStringLiteral(": ") + detail;
    if (kind == FtpError::Refused && code == CURLE_USE_SSL_FAILED)
        message = r.what + QStringLiteral(": the server does not offer TLS (AUTH TLS): ") + detail;
    throw FtpError(kind, message, replyCode);
}

void FtpClient::Connect()
{
    if (m_connected && m_curl)
        return;
    if (m_settings.ftps && !m_settings.passive && ActiveFtpsBroken())
        throw FtpError(FtpError::Unsupported,
                       QStringLiteral("This system's libcurl %1 cannot use active mode with FTPS; use passive mode")
                           .arg(QString::fromLatin1(curl_version_info(CURLVERSION_NOW)->version)));
    Request r;
    r.url = Url("/", true);
    r.nobody = true;
    r.quote = {"*FEAT", "*OPTS UTF8 ON"};
    const QString server = QStringLiteral("%1:%2").arg(m_settings.host).arg(m_settings.port);
    r.what = QStringLiteral("Unable to connect to %1").arg(server);
    try {
        Perform(r);
    } catch (const FtpError &e) {
        if (e.kind() == FtpError::Login) {
            // Say whom the server refused; the reply text is the server's.
            const QString user = m_settings.username.isEmpty() ? QStringLiteral("anonymous") : m_settings.username;
            throw FtpError(FtpError::Login,
                           QStringLiteral("The FTP server %1 refused the login of %2: %3")
                               .arg(server, user, e.message().section(QStringLiteral(": "), 1)),
                           e.replyCode());
        }
        throw;
    }
    bool feat = false;
    bool mlst = false;
    const QList<QByteArray> *featReplies = r.RepliesTo("FEAT");
    for (const QByteArray &line : featReplies ? *featReplies : QList<QByteArray>()) {
        if (ReplyCode(line) == 211)
            feat = true;
        if (line.startsWith(' ') && line.trimmed().toUpper().startsWith("MLST"))
            mlst = true;
    }
    if (feat) {
        m_mlst = mlst;
        m_mlsd = mlst;
    }
    m_connected = true;
}

QString FtpClient::EntryPath() const
{
    const char *path = nullptr;
    if (!m_curl || curl_easy_getinfo(m_curl.get(), CURLINFO_FTP_ENTRY_PATH, &path) != CURLE_OK || !path || !*path)
        return QStringLiteral("/");
    QString entry = QString::fromUtf8(path);
    // Servers that are not Unix-like may answer with a path of their own
    // style; only an absolute "/" path is one the paths here can use.
    if (!entry.startsWith(QLatin1Char('/')))
        return QStringLiteral("/");
    while (entry.size() > 1 && entry.endsWith(QLatin1Char('/')))
        entry.chop(1);
    return entry;
}

void FtpClient::Disconnect()
{
    if (m_curl) {
        // libcurl sends QUIT when the handle goes; a server that no longer
        // answers must not hold the caller for long.
        curl_easy_setopt(m_curl.get(), CURLOPT_SERVER_RESPONSE_TIMEOUT, kQuitTimeoutSeconds);
        m_curl.reset();
    }
    m_connected = false;
}

void FtpClient::EnsureConnected()
{
    if (!m_connected || !m_curl)
        Connect();
}

QList<QList<QByteArray>> FtpClient::Quote(const QList<QByteArray> &commands, const QString &what,
                                         bool refusalThrows)
{
    EnsureConnected();
    Request r;
    r.url = Url("/", true);
    r.nobody = true;
    // "*": libcurl goes on after a refusal instead of failing the request
    // and closing the connection; the replies are judged here.
    for (const QByteArray &c : commands)
        r.quote.append('*' + c);
    r.what = what;
    Perform(r);
    QList<QList<QByteArray>> replies;
    qsizetype from = 0;
    for (const QByteArray &c : commands) {
        const QByteArray final = r.ReplyTo(c, &from);
        QList<QByteArray> lines;
        for (const Request::Exchange &e : r.transcript) {
            if (e.command == c)
                lines = e.replies;
        }
        replies.append(lines);
        if (!refusalThrows)
            continue;
        if (final.isEmpty())
            throw FtpError(FtpError::Connection, what + QStringLiteral(": the server did not answer %1")
                                                            .arg(QString::fromUtf8(c.left(c.indexOf(' ')))));
        if (ReplyCode(final) >= 400)
            throw FtpError(FtpError::Refused, what + QStringLiteral(": ") + QString::fromUtf8(final).trimmed(),
                           ReplyCode(final));
    }
    return replies;
}

void FtpClient::ThrowConfirmed(const QByteArray &path, const FtpError &original)
{
    // A refusal is taken for "not there" only when the parent's listing
    // says so: 550 also means "permission denied" on most servers.
    std::optional<FtpEntry> entry;
    try {
        entry = StatRaw(path);
    } catch (const FtpError &) {
        throw original;
    }
    if (!entry)
        throw FtpError(FtpError::NotFound, QStringLiteral("%1 does not exist on the FTP server").arg(Show(path)),
                       original.replyCode());
    throw original;
}

FtpListing FtpClient::ListRaw(const QByteArray &folder)
{
    EnsureConnected();
    for (;;) {
        const bool mlsd = m_mlsd;
        QBuffer data;
        data.open(QIODevice::WriteOnly);
        Request r;
        r.url = Url(folder, true);
        r.sink = &data;
        if (mlsd)
            r.customRequest = "MLSD";
        r.what = QStringLiteral("Unable to list the folder %1").arg(Show(folder));
        try {
            Perform(r);
        } catch (const FtpError &e) {
            if (e.kind() != FtpError::Refused)
                throw;
            if (mlsd && (e.replyCode() == 500 || e.replyCode() == 501 || e.replyCode() == 502 || e.replyCode() == 504)) {
                m_mlsd = false; // the server does not know MLSD after all
                continue;
            }
            if (folder == "/")
                throw;
            ThrowConfirmed(folder, e);
        }
        FtpListing listing = FtpListingParser::ParseListing(data.data(), mlsd);
        if (!listing.unreadable.isEmpty())
            throw FtpError(FtpError::Refused,
                           QStringLiteral("Unable to read the listing of the folder %1: the line \"%2\" has an unknown form")
                               .arg(Show(folder), QString::fromUtf8(listing.unreadable.first())));
        return listing;
    }
}

QList<FtpEntry> FtpClient::List(const QString &folder)
{
    return ListRaw(ServerPath(folder)).entries;
}

std::optional<FtpEntry> FtpClient::StatByMlst(const QByteArray &path, bool *answered)
{
    *answered = false;
    QList<QList<QByteArray>> replies;
    try {
        replies = Quote({"MLST " + path}, QStringLiteral("Unable to look up %1").arg(Show(path)));
    } catch (const FtpError &e) {
        if (e.kind() != FtpError::Refused)
            throw;
        return std::nullopt; // not conclusive: the listing of the parent decides
    }
    for (const QByteArray &line : replies.value(0)) {
        if (!line.startsWith(' '))
            continue;
        std::optional<FtpEntry> e = FtpListingParser::ParseMlsdLine(line.mid(1));
        if (!e && line.toLower().contains("type=cdir")) {
            e = FtpEntry();
            e->type = FtpEntry::Folder;
        }
        if (!e)
            continue;
        e->rawName = NameOf(path);
        e->name = QString::fromUtf8(e->rawName);
        *answered = true;
        return e;
    }
    return std::nullopt;
}

std::optional<FtpEntry> FtpClient::StatRaw(const QByteArray &path)
{
    if (path == "/") {
        FtpEntry root;
        root.name = QStringLiteral("/");
        root.rawName = "/";
        root.type = FtpEntry::Folder;
        return root;
    }
    EnsureConnected();
    if (m_mlst) {
        bool answered = false;
        std::optional<FtpEntry> e = StatByMlst(path, &answered);
        if (answered)
            return e;
    }
    FtpListing listing;
    try {
        listing = ListRaw(ParentOf(path));
    } catch (const FtpError &e) {
        if (e.kind() == FtpError::NotFound)
            return std::nullopt;
        throw;
    }
    const QByteArray name = NameOf(path);
    for (const FtpEntry &e : listing.entries) {
        if (e.rawName == name)
            return e;
    }
    return std::nullopt;
}

std::optional<FtpEntry> FtpClient::Stat(const QString &path)
{
    return StatRaw(ServerPath(path));
}

void FtpClient::MakePath(const QString &folder)
{
    const QByteArray path = ServerPath(folder);
    if (path == "/")
        return;
    std::optional<FtpEntry> e = StatRaw(path);
    if (e && e->isFolder())
        return;
    QList<QByteArray> commands;
    QByteArray prefix;
    for (const QByteArray &name : path.split('/')) {
        if (name.isEmpty())
            continue;
        prefix += '/' + name;
        // Each level may exist already; only the end result counts.
        commands.append("MKD " + prefix);
    }
    const QString what = QStringLiteral("Unable to create the folder %1").arg(Show(path));
    QByteArray failure;
    for (const QList<QByteArray> &lines : Quote(commands, what, false)) {
        for (const QByteArray &line : lines) {
            if (IsFinalReply(line) && ReplyCode(line) >= 400)
                failure = line;
        }
    }
    e = StatRaw(path);
    if (!e || !e->isFolder()) {
        const QString why = e ? QStringLiteral("a file of that name is in the way")
                              : QString::fromUtf8(failure).trimmed();
        throw FtpError(FtpError::Refused, what + QStringLiteral(": ") + why, ReplyCode(failure));
    }
}

void FtpClient::StorRaw(QIODevice &source, qint64 size, const QByteArray &remote, const FtpTransferControl &control)
{
    EnsureConnected();
    Request r;
    r.url = Url(remote, false);
    r.source = &source;
    r.sourceSize = size;
    r.control = &control;
    r.what = QStringLiteral("Unable to upload %1").arg(Show(remote));
    Perform(r);
    if (r.sent != size)
        throw FtpError(FtpError::LocalFile, r.what + QStringLiteral(": the file became shorter while it was sent"));
    if (control.progress)
        control.progress(size, size);
}

qint64 FtpClient::RemoteSize(const QByteArray &path)
{
    const QList<QList<QByteArray>> replies = Quote({"SIZE " + path}, QStringLiteral("Unable to check %1").arg(Show(path)), false);
    for (const QByteArray &line : replies.value(0)) {
        if (IsFinalReply(line) && ReplyCode(line) == 213) {
            bool ok = false;
            const qint64 size = line.mid(4).trimmed().toLongLong(&ok);
            if (ok)
                return size;
        }
    }
    const std::optional<FtpEntry> e = StatRaw(path);
    return e ? e->size : -1;
}

void FtpClient::RemoveQuietly(const QByteArray &path)
{
    try {
        Quote({"DELE " + path}, QStringLiteral("Unable to delete %1").arg(Show(path)));
    } catch (const FtpError &) {
        // Cleaning up after a failure: the first error is the one to report.
    }
}

void FtpClient::PutInPlace(const QByteArray &temp, const QByteArray &remote)
{
    const QString what = QStringLiteral("Unable to give %1 its name").arg(Show(remote));
    try {
        Quote({"RNFR " + temp, "RNTO " + remote}, what);
        return;
    } catch (const FtpError &e) {
        if (e.kind() != FtpError::Refused) {
            RemoveQuietly(temp);
            throw;
        }
        // Servers that refuse to rename onto an existing file: move the old
        // file aside, put the new one in place, and only then remove the old.
        std::optional<FtpEntry> existing;
        try {
            existing = StatRaw(remote);
        } catch (const FtpError &) {
        }
        if (!existing || existing->isFolder()) {
            RemoveQuietly(temp);
            throw;
        }
    }
    const QByteArray aside = SideName(remote, ".qvold-");
    RemoveQuietly(aside);
    try {
        Quote({"RNFR " + remote, "RNTO " + aside}, what);
    } catch (const FtpError &) {
        RemoveQuietly(temp);
        throw;
    }
    try {
        Quote({"RNFR " + temp, "RNTO " + remote}, what);
    } catch (const FtpError &) {
        try {
            Quote({"RNFR " + aside, "RNTO " + remote}, what);
        } catch (const FtpError &) {
        }
        RemoveQuietly(temp);
        throw;
    }
    RemoveQuietly(aside);
}

void FtpClient::UploadRaw(QIODevice &source, qint64 size, const QByteArray &remote, const FtpTransferControl &control)
{
    const qint64 start = source.isSequential() ? 0 : source.pos();
    if (!m_renameWorks) {
        StorRaw(source, size, remote, control);
        return;
    }
    const QByteArray temp = SideName(remote, TempNamePrefix().toUtf8());
    // The server's "226 Transfer complete" only says that the data
    // connection was closed: a connection reset on the way (a proxy, a TLS
    // data channel closed with unread bytes) can cut a file short without any
    // error. The size the server holds decides; a short copy is sent again.
    for (int attempt = 1;; ++attempt) {
        try {
            StorRaw(source, size, temp, control);
        } catch (const FtpError &e) {
            // After a broken connection the leftover is overwritten by the
            // next attempt (same temporary name); otherwise it goes now.
            if (e.kind() != FtpError::Connection)
                RemoveQuietly(temp);
            throw;
        }
        const qint64 held = RemoteSize(temp);
        if (held == size || held < 0)
            break;
        if (attempt >= 3 || source.isSequential() || !source.seek(start)) {
            RemoveQuietly(temp);
            throw FtpError(FtpError::Connection, QStringLiteral("Unable to upload %1: the server received %2 of %3 bytes")
                                                     .arg(Show(remote)).arg(held).arg(size));
        }
    }
    try {
        PutInPlace(temp, remote);
    } catch (const FtpError &e) {
        const bool unknownCommand = e.kind() == FtpError::Refused
                                    && (e.replyCode() == 500 || e.replyCode() == 502 || e.replyCode() == 504);
        if (!unknownCommand || source.isSequential() || !source.seek(start))
            throw;
        // A server without RNFR: the data can only go under its name directly.
        m_renameWorks = false;
        StorRaw(source, size, remote, control);
    }
}

void FtpClient::Upload(QIODevice &source, qint64 size, const QString &remotePath, const FtpTransferControl &control)
{
    UploadRaw(source, size, ServerPath(remotePath), control);
}

void FtpClient::UploadFile(const QString &localPath, const QString &remotePath, const FtpTransferControl &control)
{
    const QByteArray remote = ServerPath(remotePath);
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw FtpError(FtpError::LocalFile,
                       QStringLiteral("Unable to read %1: %2").arg(localPath, file.errorString()));
    UploadRaw(file, file.size(), remote, control);
}

void FtpClient::DownloadRaw(const QByteArray &remote, QIODevice &sink, const FtpTransferControl &control)
{
    EnsureConnected();
    Request r;
    r.url = Url(remote, false);
    r.sink = &sink;
    r.control = &control;
    r.what = QStringLiteral("Unable to download %1").arg(Show(remote));
    try {
        Perform(r);
    } catch (const FtpError &e) {
        if (e.kind() == FtpError::Refused)
            ThrowConfirmed(remote, e);
        throw;
    }
}

void FtpClient::Download(const QString &remotePath, QIODevice &sink, const FtpTransferControl &control)
{
    DownloadRaw(ServerPath(remotePath), sink, control);
}

void FtpClient::DownloadFile(const QString &remotePath, const QString &localPath, const FtpTransferControl &control)
{
    const QByteArray remote = ServerPath(remotePath);
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        throw FtpError(FtpError::LocalFile,
                       QStringLiteral("Unable to write %1: %2").arg(localPath, file.errorString()));
    DownloadRaw(remote, file, control);
    if (!file.commit())
        throw FtpError(FtpError::LocalFile,
                       QStringLiteral("Unable to write %1: %2").arg(localPath, file.errorString()));
}

void FtpClient::Rename(const QString &from, const QString &to)
{
    const QByteArray source = ServerPath(from);
    const QByteArray target = ServerPath(to);
    if (StatRaw(target))
        throw FtpError(FtpError::AlreadyExists,
                       QStringLiteral("Unable to rename %1: %2 exists already").arg(Show(source), Show(target)));
    try {
        Quote({"RNFR " + source, "RNTO " + target},
              QStringLiteral("Unable to rename %1 to %2").arg(Show(source), Show(target)));
    } catch (const FtpError &e) {
        if (e.kind() == FtpError::Refused)
            ThrowConfirmed(source, e);
        throw;
    }
}

void FtpClient::RemoveFile(const QString &path)
{
    const QByteArray p = ServerPath(path);
    try {
        Quote({"DELE " + p}, QStringLiteral("Unable to delete %1").arg(Show(p)));
    } catch (const FtpError &e) {
        if (e.kind() == FtpError::Refused)
            ThrowConfirmed(p, e);
        throw;
    }
}

void FtpClient::RemoveEmptyFolder(const QString &path)
{
    const QByteArray p = ServerPath(path);
    try {
        Quote({"RMD " + p}, QStringLiteral("Unable to remove the folder %1").arg(Show(p)));
    } catch (const FtpError &e) {
        if (e.kind() == FtpError::Refused)
            ThrowConfirmed(p, e);
        throw;
    }
}

bool FtpClient::Optional(const QByteArray &command, const QString &what, bool *known)
{
    if (!*known)
        return false;
    const QList<QList<QByteArray>> replies = Quote({command}, what, false);
    for (const QByteArray &line : replies.value(0)) {
        if (!IsFinalReply(line))
            continue;
        const int code = ReplyCode(line);
        if (code == 500 || code == 502 || code == 504)
            *known = false;
        return code >= 200 && code < 300;
    }
    return false;
}

bool FtpClient::SetModificationTime(const QString &path, const QDateTime &time)
{
    if (!time.isValid())
        return false;
    const QByteArray p = ServerPath(path);
    const QByteArray stamp = time.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    return Optional("MFMT " + stamp + ' ' + p, QStringLiteral("Unable to set the time of %1").arg(Show(p)),
                    &m_mfmtWorks);
}

bool FtpClient::SetPermissions(const QString &path, int mode)
{
    const QByteArray p = ServerPath(path);
    return Optional("SITE CHMOD " + QByteArray::number(mode, 8) + ' ' + p,
                    QStringLiteral("Unable to set the permissions of %1").arg(Show(p)), &m_chmodWorks);
}

void FtpClient::RemoveTreeRaw(const QByteArray &path)
{
    const FtpListing listing = ListRaw(path);
    const bool mlsd = m_mlsd; // what that listing used
    for (const FtpEntry &e : listing.entries) {
        const QByteArray child = Join(path, e.rawName);
        if (e.isFolder()) {
            if (mlsd) {
                // Some servers' MLSD shows a link to a folder as the folder
                // itself. DELE removes such a link (and fails on a real
                // folder), so the folder it points to is never emptied.
                try {
                    Quote({"DELE " + child}, QStringLiteral("Unable to delete %1").arg(Show(child)));
                    continue;
                } catch (const FtpError &err) {
                    if (err.kind() != FtpError::Refused)
                        throw;
                }
            }
            RemoveTreeRaw(child);
        } else {
            Quote({"DELE " + child}, QStringLiteral("Unable to delete %1").arg(Show(child)));
        }
    }
    Quote({"RMD " + path}, QStringLiteral("Unable to remove the folder %1").arg(Show(path)));
}

void FtpClient::RemoveTree(const QString &path)
{
    const QByteArray p = ServerPath(path);
    if (p == "/")
        throw FtpError(FtpError::Refused, QStringLiteral("The root folder of the FTP server cannot be removed"));
    RemoveTreeRaw(p);
}
