#include "app/updatehttp.h"

#include "net/curlhandle.h"
#include "net/neterror.h"
#include "net/tlstrust.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QUrl>

namespace {

struct Transfer {
    QIODevice *out = nullptr;
    QCryptographicHash *hash = nullptr;
    const UpdateHttpProgress *progress = nullptr;
    qint64 maxBytes = 0;
    qint64 received = 0;
    bool tooLong = false;
    bool writeFailed = false;
    bool stopped = false;
};

size_t Write(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const qint64 n = qint64(size * count);
    if (t->maxBytes > 0 && t->received + n > t->maxBytes) {
        t->tooLong = true;
        return 0;
    }
    if (t->out->write(data, n) != n) {
        t->writeFailed = true;
        return 0;
    }
    if (t->hash)
        t->hash->addData(QByteArrayView(data, n));
    t->received += n;
    return size_t(n);
}

int Progress(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto *t = static_cast<Transfer *>(user);
    if (t->progress && *t->progress && !(*t->progress)(qint64(dlnow), qint64(dltotal))) {
        t->stopped = true;
        return 1;
    }
    return 0;
}

} // namespace

UpdateHttpResult UpdateHttpGet(const UpdateHttpRequest &request, QIODevice &out, QCryptographicHash *hash,
                               const UpdateHttpProgress &progress)
{
    UpdateHttpResult result;
    const QUrl url(request.Url);
    // The installer is run on this computer: nothing of the update comes
    // over a connection that anyone on the way could change.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        result.Error = QStringLiteral("Only HTTPS addresses are allowed for updates: %1").arg(request.Url);
        return result;
    }
    CurlHandle curl = NewCurlHandle();
    if (!curl) {
        result.Error = QStringLiteral("Out of memory");
        return result;
    }
    CURL *h = curl.get();
    if (!TlsTrust::Apply(h, &result.Error))
        return result;
    ApplyProxy(h, request.Settings.Proxy);
    const QByteArray encoded = url.toEncoded();
    char errors[CURL_ERROR_SIZE] = {};
    Transfer t;
    t.out = &out;
    t.hash = hash;
    t.progress = &progress;
    t.maxBytes = request.MaxBytes;
    curl_easy_setopt(h, CURLOPT_URL, encoded.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_USERAGENT, UpdateHttpSettings::UserAgent().constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(request.Settings.ConnectTimeoutMs));
    // The read time-out: less than one byte a second for that long.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(qMax(1, (request.Settings.ReadTimeoutMs + 999) / 1000)));
    if (request.FollowRedirects) {
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(request.Settings.MaxRedirects));
    }
    if (request.Deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*request.Deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.Error = QStringLiteral("Timeout was reached");
            return result;
        }
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(left.count()));
    }

    const CURLcode code = curl_easy_perform(h);
    if (t.tooLong) {
        result.Error = QStringLiteral("The reply of %1 is longer than %2 bytes").arg(request.Url).arg(request.MaxBytes);
        return result;
    }
    if (t.writeFailed) {
        result.Error = out.errorString();
        return result;
    }
    if (t.stopped) {
        result.Error = QStringLiteral("Stopped");
        return result;
    }
    if (code != CURLE_OK) {
        result.Error = CurlErrorText(code, errors, url.host());
        return result;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        result.Error = QStringLiteral("The server answered %1 for %2").arg(status).arg(request.Url);
        return result;
    }
    result.Ok = true;
    return result;
}

UpdateHttpResult UpdateHttpGet(const UpdateHttpRequest &request, QByteArray *body)
{
    body->clear();
    QBuffer buffer(body);
    buffer.open(QIODevice::WriteOnly);
    return UpdateHttpGet(request, buffer);
}
