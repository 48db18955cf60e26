#include "servers/cloudfake.h"

#include "servers/loopbackserver.h"
#include "servers/reservedport.h"
#include "servers/testca.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

struct Running {
    TestCa ca;
    ReservedPort port;
    LoopbackServer server;
    QString error;
};

// One per script, for the whole program: it owns the server process.
Running &running(const char *script)
{
    static QHash<QByteArray, Running *> all;
    Running *&r = all[QByteArray(script)];
    if (!r)
        r = new Running;
    return *r;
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

} // namespace

CloudFake::CloudFake(const char *script, const char *folder) : m_script(script), m_folder(folder) {}

bool CloudFake::Start(const QString &clientId, const QString &clientSecret, QString *error)
{
    static QHash<QByteArray, bool> started;
    Running &r = running(m_script);
    if (!started.value(QByteArray(m_script))) {
        started[QByteArray(m_script)] = true;
        const QString dir = TestEnv::Root() + QLatin1Char('/') + QLatin1String(m_folder);
        QDir().mkpath(dir);
        if (r.ca.Create(dir + QStringLiteral("/ca"), &r.error)) {
            const QByteArray script =
                QFile::encodeName(TestEnv::SourceDir() + QStringLiteral("/tests/servers/") + QLatin1String(m_script));
            QList<QByteArray> args{"/usr/bin/python3", script, QByteArray::number(r.port.port()),
                                   QFile::encodeName(dir + QStringLiteral("/files")),
                                   QFile::encodeName(r.ca.ServerCertPath()), QFile::encodeName(r.ca.ServerKeyPath()),
                                   "--client-id", clientId.toUtf8()};
            if (!clientSecret.isEmpty())
                args << "--client-secret" << clientSecret.toUtf8();
            if (!r.server.Start(args, r.port.port(), dir + QStringLiteral("/fake.log")))
                r.error = r.server.Error();
        }
    }
    if (!r.error.isEmpty()) {
        if (error)
            *error = r.error;
        return false;
    }
    // The data folder trusts every fake's CA: the file holds them all.
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Quorvane");
    QDir().mkpath(data);
    const QString trust = data + QStringLiteral("/trusted-certificates.pem");
    QFile ca(r.ca.CaPath());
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
    return true;
}

QString CloudFake::BaseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(running(m_script).port.port());
}

QString CloudFake::CaPath() const
{
    return running(m_script).ca.CaPath();
}

QByteArray CloudFake::Request(const QByteArray &method, const QString &url, const QByteArray &body,
                              const QByteArray &contentType, QByteArray *location, long *status) const
{
    CURL *h = curl_easy_init();
    QByteArray reply;
    const QByteArray u = url.toUtf8();
    const QByteArray ca = QFile::encodeName(running(m_script).ca.CaPath());
    curl_easy_setopt(h, CURLOPT_URL, u.constData());
    curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 120L);
    QByteArray loc;
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CollectHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &loc);
    curl_slist *headers = nullptr;
    const QByteArray typeLine = "Content-Type: " + contentType;
    if (method != "GET") {
        headers = curl_slist_append(headers, typeLine.constData());
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.constData());
        if (method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.constData());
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

QJsonObject CloudFake::State() const
{
    return QJsonDocument::fromJson(Request("GET", BaseUrl() + QStringLiteral("/__state"), {})).object();
}

QJsonObject CloudFake::Control(const QJsonObject &switches) const
{
    return QJsonDocument::fromJson(Request("POST", BaseUrl() + QStringLiteral("/__control"),
                                           QJsonDocument(switches).toJson(QJsonDocument::Compact)))
        .object();
}

QString CloudFake::RedirectTarget(const QString &url) const
{
    QByteArray location;
    Request("GET", url, {}, {}, &location);
    return QString::fromUtf8(location);
}
