#include "notify/smtpclient.h"

#include "net/curlhandle.h"
#include "net/neterror.h"
#include "net/tlstrust.h"

#include <QHostAddress>
#include <QUrl>
#include <QUuid>

namespace {

struct CurlMimeDeleter {
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
};
using CurlMime = std::unique_ptr<curl_mime, CurlMimeDeleter>;

bool ParsePort(const QString &text, int *port)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 1 || value > 65535)
        return false;
    *port = value;
    return true;
}

bool IsHostName(const QString &host)
{
    if (host.isEmpty())
        return false;
    for (const QChar c : host) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || QStringLiteral("/@?#\\[]").contains(c))
            return false;
    }
    return true;
}

// The host as it stands in a URL: an IPv6 address in brackets.
QByteArray UrlHost(const QString &host)
{
    QHostAddress address;
    if (address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol)
        return '[' + host.toLatin1() + ']';
    return QUrl::toAce(host).isEmpty() ? host.toUtf8() : QUrl::toAce(host);
}

QByteArray Bracketed(const QString &address)
{
    return '<' + address.toUtf8() + '>';
}

// The header lines of the message; the MIME parts bring their own.
CurlSlist HeaderLines(const EmailMessage &m)
{
    QByteArray from = EncodeHeaderText(m.SenderName);
    from += ' ' + Bracketed(m.SenderAddress);
    QByteArray to;
    for (const QString &r : m.Recipients)
        to += (to.isEmpty() ? "" : ", ") + Bracketed(r);
    const QString domain = m.SenderAddress.section(QLatin1Char('@'), 1);
    const QByteArray messageId = '<' + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@'
                                 + (domain.isEmpty() ? QByteArray("quorvane.invalid") : domain.toUtf8()) + '>';
    curl_slist *list = nullptr;
    for (const QByteArray &line :
         {"Date: " + MessageDateNow(), "From: " + from, "To: " + to, "Subject: " + EncodeHeaderText(m.Subject),
          "Message-ID: " + messageId}) {
        curl_slist *next = curl_slist_append(list, line.constData());
        if (!next) {
            curl_slist_free_all(list);
            return CurlSlist();
        }
        list = next;
    }
    return CurlSlist(list);
}

// multipart/mixed: the text, then the attachment when there is one.
CurlMime MimeParts(CURL *curl, const EmailMessage &m, QByteArray &body)
{
    CurlMime mime(curl_mime_init(curl));
    if (!mime)
        return mime;
    body = m.Body.toUtf8();
    curl_mimepart *text = curl_mime_addpart(mime.get());
    if (!text || curl_mime_data(text, body.constData(), size_t(body.size())) != CURLE_OK
        || curl_mime_type(text, "text/plain; charset=UTF-8") != CURLE_OK
        || curl_mime_encoder(text, "base64") != CURLE_OK)
        return CurlMime();
    if (m.Attachment) {
        curl_mimepart *file = curl_mime_addpart(mime.get());
        if (!file
            || curl_mime_data(file, m.Attachment->Content.constData(), size_t(m.Attachment->Content.size())) != CURLE_OK
            || curl_mime_filename(file, m.Attachment->FileName.toUtf8().constData()) != CURLE_OK
            || curl_mime_type(file, "text/plain; charset=UTF-8") != CURLE_OK
            || curl_mime_encoder(file, "base64") != CURLE_OK)
            return CurlMime();
    }
    return mime;
}

EmailSendResult Failed(const QString &error)
{
    return {false, error};
}

} // namespace

std::optional<SmtpSettings> SmtpSettingsFromOptions(const TEmailOptions &email, const TProxyOptions &proxy,
                                                    QString *error)
{
    SmtpSettings s;
    s.Host = email.SMTPHost.trimmed();
    if (!IsHostName(s.Host)) {
        *error = s.Host.isEmpty() ? QStringLiteral("No SMTP server is set.")
                                  : QStringLiteral("'%1' is not a valid server name").arg(s.Host);
        return std::nullopt;
    }
    if (!ParsePort(email.SMTPPort, &s.Port)) {
        *error = QStringLiteral("'%1' is not a valid integer value").arg(email.SMTPPort);
        return std::nullopt;
    }
    s.Username = email.Username.trimmed();
    s.Password = email.Password;
    s.UseTls = email.Security != 0;
    const std::optional<ProxySetting> p = ProxyFromOptions(proxy, error);
    if (!p)
        return std::nullopt;
    s.Proxy = *p;
    return s;
}

EmailSendResult SendEmail(const SmtpSettings &settings, const EmailMessage &message)
{
    if (message.Recipients.isEmpty())
        return Failed(QStringLiteral("No recipient is set."));
    for (const QString &r : message.Recipients) {
        if (!IsUsableAddress(r))
            return Failed(QStringLiteral("'%1' is not a valid e-mail address").arg(r));
    }
    if (!message.SenderAddress.isEmpty() && !IsUsableAddress(message.SenderAddress))
        return Failed(QStringLiteral("'%1' is not a valid e-mail address").arg(message.SenderAddress));

    CurlHandle handle = NewCurlHandle();
    if (!handle)
        return Failed(QStringLiteral("Out of memory"));
    CURL *curl = handle.get();
    char errors[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);

    const bool implicitTls = settings.UseTls && !settings.UsesStartTls();
    const QByteArray url = QByteArray(implicitTls ? "smtps://" : "smtp://") + UrlHost(settings.Host) + ':'
                           + QByteArray::number(settings.Port);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    if (settings.UseTls) {
        // STARTTLS is required, never optional: a server (or someone between)
        // that does not offer it gets no password and no message.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        QString trustError;
        if (!TlsTrust::Apply(curl, &trustError))
            return Failed(trustError);
    } else {
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
    }
    ApplyProxy(curl, settings.Proxy);

    // The login; without a user name the server is used without one.
    const QByteArray user = settings.Username.toUtf8();
    const QByteArray password = settings.Password.toUtf8();
    if (!settings.Username.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }

    const QByteArray from = Bracketed(message.SenderAddress);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_slist *recipients = nullptr;
    for (const QString &r : message.Recipients)
        recipients = curl_slist_append(recipients, Bracketed(r).constData());
    const CurlSlist recipientList(recipients);
    if (!recipientList)
        return Failed(QStringLiteral("Out of memory"));
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipientList.get());

    const CurlSlist headers = HeaderLines(message);
    QByteArray body;
    const CurlMime mime = MimeParts(curl, message, body);
    if (!headers || !mime)
        return Failed(QStringLiteral("Out of memory"));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());

    // A server that accepts the connection and then says nothing, or stops
    // answering half-way, must not hold the run: every answer has its time,
    // and a transfer that moves nothing for that long ends too.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(kSmtpConnectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(kSmtpReadTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(kSmtpReadTimeoutSeconds));

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK)
        return Failed(CurlErrorText(code, errors, settings.Host));
    return {true, QString()};
}
