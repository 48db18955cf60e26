#include "cloud/cloudhttp.h"

#include "cloud/clouderrors.h"
#include "cloud/throttle.h"
#include "net/neterror.h"
#include "net/tlstrust.h"

#include <QIODevice>
#include <QUrl>

namespace {

// Error pages are kept for the message; a hostile server cannot make us
// hold more than this.
constexpr qsizetype kMaxErrorBody = 1024 * 1024;

struct Transfer {
    const CloudRequest *request = nullptr;
    HttpLog *log = nullptr;
    CURL *curl = nullptr;
    CloudReply *reply = nullptr;
    qint64 bodyStart = 0;
    qint64 bodySent = 0;
    bool uploadStarted = false;
    bool downloadStarted = false;
    bool cancelled = false;
    bool sinkFailed = false;
    QString sinkError;
};

size_t ReadBody(char *buffer, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const qint64 left = t->request->BodySize - t->bodySent;
    const qint64 want = qMin<qint64>(left, qint64(size * count));
    if (want <= 0)
        return 0;
    const qint64 got = t->request->BodyDevice->read(buffer, want);
    if (got <= 0)
        return CURL_READFUNC_ABORT;
    t->bodySent += got;
    return size_t(got);
}

int SeekBody(void *user, curl_off_t offset, int origin)
{
    auto *t = static_cast<Transfer *>(user);
    if (origin != SEEK_SET || !t->request->BodyDevice->seek(t->bodyStart + offset))
        return CURL_SEEKFUNC_CANTSEEK;
    t->bodySent = offset;
    return CURL_SEEKFUNC_OK;
}

size_t Header(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new reply (after a redirection or a 100 Continue) starts afresh.
        t->reply->Headers.clear();
        const int space = line.indexOf(' ');
        t->reply->StatusLine = space > 0 ? QString::fromLatin1(line.mid(space + 1)) : QString();
        t->reply->Status = t->reply->StatusLine.section(QLatin1Char(' '), 0, 0).toInt();
    } else if (const int colon = line.indexOf(':'); colon > 0) {
        t->reply->Headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return size * count;
}

size_t WriteBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const qint64 n = qint64(size * count);
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (t->request->Sink && status >= 200 && status < 300) {
        if (t->request->Sink->write(data, n) != n) {
            t->sinkFailed = true;
            t->sinkError = t->request->Sink->errorString();
            return 0;
        }
        return size_t(n);
    }
    if (t->reply->Body.size() + n > kMaxErrorBody && !(status >= 200 && status < 300 && !t->request->Sink))
        return size_t(n); // the start of an error page is enough
    t->reply->Body.append(data, n);
    return size_t(n);
}

int Progress(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow)
{
    auto *t = static_cast<Transfer *>(user);
    bool cancel = false;
    const CloudRequest &r = *t->request;
    if (r.OnUpload && (ultotal > 0 || r.BodySize > 0 || !r.BodyBytes.isEmpty())) {
        const qint64 total = r.BodyDevice ? r.BodySize : r.BodyBytes.size();
        if (!t->uploadStarted) {
            t->uploadStarted = true;
            r.OnUpload(0, total, cancel);
        } else if (ulnow > 0 && !cancel) {
            r.OnUpload(qint64(ulnow), total, cancel);
        }
    }
    if (r.OnDownload && !cancel && dltotal > 0) {
        if (!t->downloadStarted) {
            t->downloadStarted = true;
            r.OnDownload(0, qint64(dltotal), cancel);
        }
        if (!cancel && dlnow > 0)
            r.OnDownload(qint64(dlnow), qint64(dltotal), cancel);
    }
    if (cancel) {
        t->cancelled = true;
        return 1;
    }
    return 0;
}

int Debug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const QByteArray piece(data, qsizetype(size));
    switch (type) {
    case CURLINFO_HEADER_OUT:
        t->log->Sent(piece, false);
        break;
    case CURLINFO_DATA_OUT:
        t->log->Sent(piece, t->request->BinaryBody);
        break;
    case CURLINFO_HEADER_IN:
        t->log->Received(piece, false);
        break;
    case CURLINFO_DATA_IN: {
        const QByteArray type = t->reply->Header("content-type");
        t->log->Received(piece, type.startsWith("application/octet-stream"));
        break;
    }
    default:
        break;
    }
    return 0;
}

} // namespace

CloudHttp::CloudHttp() : m_curl(NewCurlHandle()) {}
CloudHttp::~CloudHttp() = default;

CloudReply CloudHttp::Send(const CloudRequest &request)
{
    if (!m_curl)
        throw QvError(QStringLiteral("Out of memory"));
    CURL *h = m_curl.get();
    // Every request starts from the same settings; the reset keeps cookies.
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
    QString error;
    if (!TlsTrust::Apply(h, &error))
        throw QvError(error);
    ApplyProxy(h, m_proxy);

    const QUrl url(request.Url);
    const QByteArray encodedUrl = url.toEncoded();
    CloudReply reply;
    Transfer t;
    t.request = &request;
    t.log = &m_log;
    t.curl = h;
    t.reply = &reply;
    if (request.BodyDevice)
        t.bodyStart = request.BodyDevice->pos();

    char errors[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, encodedUrl.constData());
    // Tokens travel in these requests: never over plain HTTP, also not
    // after a redirection.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(m_settings.ConnectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(qMax(1, (m_settings.ReadTimeoutMs + 999) / 1000)));
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 32768L);
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 32768L);
    if (m_settings.MaxSendBytesPerSecond > 0)
        curl_easy_setopt(h, CURLOPT_MAX_SEND_SPEED_LARGE, curl_off_t(m_settings.MaxSendBytesPerSecond));
    if (m_settings.MaxReceiveBytesPerSecond > 0)
        curl_easy_setopt(h, CURLOPT_MAX_RECV_SPEED_LARGE, curl_off_t(m_settings.MaxReceiveBytesPerSecond));
    if (m_settings.MaxRedirects > 0 && request.FollowRedirects) {
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(m_settings.MaxRedirects));
        // A redirected POST stays a POST with its body.
        curl_easy_setopt(h, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_ALL));
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    if (m_log.Active()) {
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Debug);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, &t);
    }

    const bool hasBody = request.BodyDevice || !request.BodyBytes.isEmpty() || request.Method != "GET";
    if (request.Method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        if (request.Method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.Method.constData());
    }
    if (hasBody && request.Method != "GET") {
        if (request.BodyDevice) {
            curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadBody);
            curl_easy_setopt(h, CURLOPT_READDATA, &t);
            curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &SeekBody);
            curl_easy_setopt(h, CURLOPT_SEEKDATA, &t);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.BodySize));
        } else {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.BodyBytes.size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.BodyBytes.constData());
        }
    }

    curl_slist *list = nullptr;
    for (const QByteArray &line : request.Headers)
        list = curl_slist_append(list, line.constData());
    // No waiting for "100 Continue" before a body.
    list = curl_slist_append(list, "Expect:");
    CurlSlist headers(list);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(h);
    // The handle must not point at this frame's objects after it.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    if (t.cancelled)
        throw CloudCancelledError();
    if (t.sinkFailed)
        throw QvError(QStringLiteral("Unable to write the downloaded data: ") + t.sinkError);
    if (code != CURLE_OK)
        throw QvError(CurlErrorText(code, errors, url.host()));
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    reply.Status = int(status);
    if (reply.StatusLine.isEmpty())
        reply.StatusLine = QString::number(status);
    if (const std::optional<int> wait = ThrottleWaitSeconds(reply.Status, reply.Header("retry-after"), reply.Body))
        throw CloudThrottleError(reply.Status, reply.StatusLine, reply.Body, *wait);
    return reply;
}

void CloudHttp::RaiseForStatus(const CloudReply &reply, std::initializer_list<int> accepted)
{
    const bool ok = accepted.size() == 0 ? reply.Ok() : std::find(accepted.begin(), accepted.end(), reply.Status) != accepted.end();
    if (!ok)
        throw CloudHttpStatusError(reply.Status, reply.StatusLine, reply.Body);
}
