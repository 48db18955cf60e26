// The refresh-token files and the credentials file: their stored form, mode
// 0600, unreadable files, the order in which "mcs.dt" is looked for; and
// the loopback listener that takes the first request only.
#include "base/binarycodec.h"
#include "base/cloudcredentials.h"
#include "base/events.h"
#include "base/scrambledfile.h"
#include "cloud/authlistener.h"
#include "cloud/credentialsfile.h"
#include "cloud/tokenfile.h"
#include "platform/folders.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

int Mode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

TEST(RefreshTokenFile, RoundTripsPrivatelyAndIgnoresTrailingBytes)
{
    QDir().mkpath(Folders::DataFolder());
    const QString path = RefreshTokenFile::Path(CloudService::Dropbox);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/rt_d.dt")));
    QFile::remove(path);
    EXPECT_EQ(RefreshTokenFile::Read(CloudService::Dropbox), QString());

    const QString token = QString::fromUtf8("tok-\xc3\xa9-0123456789");
    QString error;
    ASSERT_TRUE(RefreshTokenFile::Write(CloudService::Dropbox, token, &error)) << error.toStdString();
    EXPECT_EQ(Mode(path), 0600);
    EXPECT_EQ(RefreshTokenFile::Read(CloudService::Dropbox), token);
    // The stored form: a scrambled string, count then UTF-16LE code units.
    QByteArray plain;
    ASSERT_EQ(ScrambledFile::Read(path, plain), ScrambledFile::ReadStatus::Ok);
    BinaryWriter expected;
    expected.writeString(token);
    EXPECT_EQ(plain, expected.data());
    // An older, longer content behind the string is ignored.
    ASSERT_TRUE(ScrambledFile::Write(path, expected.data() + QByteArray("leftover of a longer token"), &error));
    EXPECT_EQ(RefreshTokenFile::Read(CloudService::Dropbox), token);

    ASSERT_TRUE(RefreshTokenFile::Remove(CloudService::Dropbox, &error));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(RefreshTokenFile::Remove(CloudService::Dropbox, &error)); // nothing to remove is fine
}

TEST(RefreshTokenFile, AnUnreadableFileGivesNoTokenAndAnEvent)
{
    QDir().mkpath(Folders::DataFolder());
    const QString path = RefreshTokenFile::Path(CloudService::GoogleDrive);
    PendingEvents::TakeAll();
    TestEnv::WriteFile(path, ScrambledFile::Scramble(QByteArray("\xff\xff\xff\x7f", 4)));
    EXPECT_EQ(RefreshTokenFile::Read(CloudService::GoogleDrive), QString());
    QStringList events = PendingEvents::TakeAll();
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].endsWith(QStringLiteral("Error loading %1. Code: 1").arg(path))) << events[0].toStdString();

    if (::geteuid() != 0) {
        QFile::setPermissions(path, {});
        EXPECT_EQ(RefreshTokenFile::Read(CloudService::GoogleDrive), QString());
        events = PendingEvents::TakeAll();
        ASSERT_EQ(events.size(), 1);
        EXPECT_TRUE(events[0].endsWith(QStringLiteral("Code: 2").arg(path)));
    }
    QFile::remove(path);
}

TEST(CloudCredentialsFile, TheDataFolderComesFirstAndIsWrittenPrivately)
{
    QDir().mkpath(Folders::DataFolder());
    QFile::remove(CloudCredentialsFile::DataFolderPath());
    TCloudCredentials loaded;
    QString from;
    const bool shipped = QFile::exists(CloudCredentialsFile::ShippedPath());
    if (!shipped) {
        EXPECT_EQ(CloudCredentialsFile::Load(loaded, &from), CloudCredentialsFile::LoadStatus::Missing);
    }

    TCloudCredentials c;
    c.Strings[0] = QStringLiteral("dropbox-id");
    c.Strings[1] = QStringLiteral("dropbox-secret");
    c.Strings[4] = QStringLiteral("onedrive-id");
    QString error;
    ASSERT_TRUE(CloudCredentialsFile::Save(c, &error)) << error.toStdString();
    EXPECT_EQ(Mode(CloudCredentialsFile::DataFolderPath()), 0600);
    ASSERT_EQ(CloudCredentialsFile::Load(loaded, &from), CloudCredentialsFile::LoadStatus::Ok);
    EXPECT_EQ(from, CloudCredentialsFile::DataFolderPath());
    EXPECT_EQ(loaded.DropboxClientId(), QStringLiteral("dropbox-id"));
    EXPECT_EQ(loaded.DropboxClientSecret(), QStringLiteral("dropbox-secret"));
    EXPECT_EQ(loaded.OneDriveClientId(), QStringLiteral("onedrive-id"));

    // A damaged file keeps what was read before the damage, and says so.
    BinaryWriter w;
    w.writeString(QStringLiteral("only-one"));
    ASSERT_TRUE(ScrambledFile::Write(CloudCredentialsFile::DataFolderPath(), w.data(), &error));
    TCloudCredentials partial;
    EXPECT_EQ(CloudCredentialsFile::Load(partial), CloudCredentialsFile::LoadStatus::Malformed);
    EXPECT_EQ(partial.DropboxClientId(), QStringLiteral("only-one"));
    PendingEvents::TakeAll();
    CloudCredentialsFile::LoadIntoProcess();
    EXPECT_EQ(CloudCredentials().DropboxClientId(), QStringLiteral("only-one"));
    EXPECT_EQ(PendingEvents::TakeAll().size(), 1);
    QFile::remove(CloudCredentialsFile::DataFolderPath());
    SetCloudCredentials({});
}

namespace {

// Sends `request` to the listener and returns the reply.
QByteArray Ask(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return "no connection";
    socket.write(request);
    QByteArray reply;
    // The listener runs on this thread: let the event loop work while waiting.
    for (int i = 0; i < 500 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
        QTest::qWait(10);
        reply += socket.readAll();
    }
    return reply + socket.readAll();
}

} // namespace

TEST(AuthLoopbackListener, TakesTheFirstRequestOnly)
{
    const struct {
        const char *first;
        const char *second;
        const char *result;
    } cases[] = {
        {"GET /?code=abc%2Bdef&state=x HTTP/1.1\r\nHost: x\r\n\r\n", "GET /?code=other HTTP/1.1\r\n\r\n", "abc+def"},
        {"GET /favicon.ico HTTP/1.1\r\n\r\n", "GET /?code=late HTTP/1.1\r\n\r\n", "fail"},
        {"GET /?error=access_denied HTTP/1.1\r\n\r\n", "GET /?code=late HTTP/1.1\r\n\r\n", "fail"},
        {"GET /?code= HTTP/1.1\r\n\r\n", "GET /?code=late HTTP/1.1\r\n\r\n", "fail"},
    };
    for (const auto &c : cases) {
        AuthLoopbackListener listener;
        QString error;
        ASSERT_TRUE(listener.Listen(0, &error)) << error.toStdString();
        QSignalSpy finished(&listener, &AuthLoopbackListener::Finished);
        // A connection that sends nothing is no request.
        QTcpSocket idle;
        idle.connectToHost(QHostAddress::LocalHost, listener.Port());
        ASSERT_TRUE(idle.waitForConnected(5000));
        const QByteArray reply = Ask(listener.Port(), c.first);
        EXPECT_TRUE(reply.contains(AuthLoopbackListener::DonePage())) << reply.constData();
        Ask(listener.Port(), c.second);
        EXPECT_EQ(listener.Result(), QLatin1String(c.result)) << c.first;
        EXPECT_EQ(finished.count(), 1);
    }
    // A port in use fails with a clear error.
    AuthLoopbackListener a, b;
    QString error;
    ASSERT_TRUE(a.Listen(0, &error));
    EXPECT_FALSE(b.Listen(a.Port(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("127.0.0.1:%1").arg(a.Port())));
}
