#include "servers/dropboxfake.h"

#include "servers/loopbackserver.h"
#include "servers/reservedport.h"
#include "servers/testca.h"
#include "support/testenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>
#include <curl/curl.h>
#include <gtest/gtest.h>

namespace DropboxFake {
namespace {

struct Fake {
    TestCa ca;
    ReservedPort port;
    LoopbackServer server;
    QString dir;
    QString error;
    bool started = false;
};

Fake &fake()
{
    static Fake *f = new Fake; // lives as long as its server: the whole program
    return *f;
}

size_t Collect(char *data, size_t size, size_t count, void *user)
{
    static_cast<QByteArray *>(user)->append(data, qsizetype(size * count));
    return size * count;
}

size_t CollectHeader(char *data, size_t size, size_t count, void *user)
{
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.toLower().startsWith("location:"))
        *static_cast<QByteArray *>(user) = line.mid(9).trimmed();
    return size * count;
}

// A plain libcurl request of the test's own, independent of the client
// under test.
QByteArray Request(const QByteArray &method, const QString &url, const QByteArray &body, QByteArray *location = nullptr,
                   long *status = nullptr)
{
    CURL *h = curl_easy_init();
    QByteArray reply;
    const QByteArray u = url.toUtf8();
    const QByteArray ca = QFile::encodeName(fake().ca.CaPath());
    curl_easy_setopt(h, CURLOPT_URL, u.constData());
    curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 60L);
    QByteArray loc;
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CollectHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &loc);
    curl_slist *headers = nullptr;
    if (method == "POST") {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.constData());
    }
    const CURLcode code = curl_easy_perform(h);
    long st = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &st);
    curl_easy_cleanup(h);
    curl_slist_free_all(headers);
    EXPECT_EQ(code, CURLE_OK) << curl_easy_strerror(code) << " for " << url.toStdString();
    if (location)
        *location = loc;
    if (status)
        *status = st;
    return reply;
}

bool StartAll(Fake &f)
{
    f.dir = TestEnv::Root() + QStringLiteral("/dropbox-fake");
    QDir().mkpath(f.dir);
    if (!f.ca.Create(f.dir + QStringLiteral("/ca"), &f.error))
        return false;
    const QByteArray script = QFile::encodeName(TestEnv::SourceDir() + QStringLiteral("/tests/servers/dropbox_fake.py"));
    if (!f.server.Start({"/usr/bin/python3", script, QByteArray::number(f.port.port()),
                         QFile::encodeName(f.dir + QStringLiteral("/files")), QFile::encodeName(f.ca.ServerCertPath()),
                         QFile::encodeName(f.ca.ServerKeyPath()), "--client-id", ClientId().toUtf8(),
                         "--client-secret", ClientSecret().toUtf8()},
                        f.port.port(), f.dir + QStringLiteral("/fake.log"))) {
        f.error = f.server.Error();
        return false;
    }
    return true;
}

} // namespace

bool Start(QString *error)
{
    Fake &f = fake();
    if (!f.started) {
        f.started = true;
        StartAll(f);
    }
    if (!f.error.isEmpty()) {
        if (error)
            *error = f.error;
        return false;
    }
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Quorvane");
    QDir().mkpath(data);
    const QString trust = data + QStringLiteral("/trusted-certificates.pem");
    // Other fakes of the same program may have put their CAs there too.
    QFile ca(f.ca.CaPath());
    QFile out(trust);
    if (!ca.open(QIODevice::ReadOnly) || !out.open(QIODevice::ReadWrite)) {
        if (error)
            *error = QStringLiteral("cannot trust the test CA in ") + trust;
        return false;
    }
    const QByteArray pem = ca.readAll();
    if (!out.readAll().contains(pem.trimmed())) {
        out.seek(out.size());
        out.write("\n" + pem);
    }
    qputenv("QV_DROPBOX_API_URL", BaseUrl().toUtf8());
    qputenv("QV_DROPBOX_CONTENT_URL", BaseUrl().toUtf8());
    qputenv("QV_DROPBOX_AUTH_URL", BaseUrl().toUtf8());
    return true;
}

QString BaseUrl()
{
    return QStringLiteral("https://127.0.0.1:%1").arg(fake().port.port());
}

QString ClientId()
{
    return QStringLiteral("fake-client-id");
}

QString ClientSecret()
{
    return QStringLiteral("fake-client-secret-9f3a");
}

QString CaPath()
{
    return fake().ca.CaPath();
}

QString FilesRoot()
{
    return fake().dir + QStringLiteral("/files/root");
}

QJsonObject State()
{
    return QJsonDocument::fromJson(Request("GET", BaseUrl() + QStringLiteral("/__state"), {})).object();
}

void Control(const QJsonObject &switches)
{
    Request("POST", BaseUrl() + QStringLiteral("/__control"), QJsonDocument(switches).toJson(QJsonDocument::Compact));
}

void Reset()
{
    Control({{QStringLiteral("reset"), true}});
}

QString RedirectTarget(const QString &url)
{
    QByteArray location;
    Request("GET", url, {}, &location);
    return QString::fromUtf8(location);
}

QString IssueRefreshToken()
{
    const QByteArray verifier = "a-verifier-of-the-tests-that-is-long-enough-0123456789";
    const QByteArray challenge = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QString redirect = QStringLiteral("http://127.0.0.1:8887");
    const QString location = RedirectTarget(BaseUrl() + QStringLiteral("/oauth2/authorize?client_id=") + ClientId()
                                            + QStringLiteral("&response_type=code&token_access_type=offline"
                                                             "&code_challenge_method=S256&code_challenge=")
                                            + QString::fromLatin1(challenge) + QStringLiteral("&redirect_uri=")
                                            + QString::fromLatin1(QUrl::toPercentEncoding(redirect)));
    const QString code = QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("code"));
    CURL *h = curl_easy_init();
    QByteArray reply;
    const QByteArray u = (BaseUrl() + QStringLiteral("/oauth2/token")).toUtf8();
    const QByteArray ca = QFile::encodeName(CaPath());
    const QByteArray form = "grant_type=authorization_code&client_id=" + ClientId().toUtf8() + "&client_secret="
                            + ClientSecret().toUtf8() + "&code=" + code.toUtf8() + "&code_verifier=" + verifier
                            + "&redirect_uri=" + QUrl::toPercentEncoding(redirect);
    curl_easy_setopt(h, CURLOPT_URL, u.constData());
    curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, form.constData());
    curl_easy_perform(h);
    curl_easy_cleanup(h);
    return QJsonDocument::fromJson(reply).object().value(QStringLiteral("refresh_token")).toString();
}

} // namespace DropboxFake
