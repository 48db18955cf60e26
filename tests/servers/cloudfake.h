#pragma once
// A Python fake of a cloud service (tests/servers/*_fake.py) on a loopback
// port with a certificate of its own test CA: started once per test
// program, it lives as long as the program. Each fake answers
// GET /__state and POST /__control (see its script).
#include <QByteArray>
#include <QJsonObject>
#include <QString>

class CloudFake {
public:
    // `script` is the file name in tests/servers, `folder` a name for its
    // files under the test root.
    CloudFake(const char *script, const char *folder);

    // Starts the fake the first time and trusts its CA in the data folder
    // of XDG_CONFIG_HOME. False with `error` when it cannot run.
    bool Start(const QString &clientId, const QString &clientSecret, QString *error);
    QString BaseUrl() const;
    // The CA that signed the fake's certificate (PEM).
    QString CaPath() const;

    QJsonObject State() const;
    // The reply of /__control.
    QJsonObject Control(const QJsonObject &switches) const;

    // A plain libcurl request of the test's own, independent of the client
    // under test. Fails the running test on a transport error.
    QByteArray Request(const QByteArray &method, const QString &url, const QByteArray &body,
                       const QByteArray &contentType = "application/json", QByteArray *location = nullptr,
                       long *status = nullptr) const;
    // The Location of `url`'s reply, as a browser that stops at a
    // redirection sees it.
    QString RedirectTarget(const QString &url) const;

private:
    const char *m_script;
    const char *m_folder;
};
