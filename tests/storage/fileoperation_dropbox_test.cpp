// A job's Dropbox destination against the fake service on loopback: the
// connection and its access test, uploads at the chunk boundaries, a cut
// upload that resumes where the service stands, throttling, the refresh of
// every run, a sign-in that no longer works, and the folder rules the
// engine relies on.
#include "cloud/cloudservice.h"
#include "cloud/tokenfile.h"
#include "base/cloudcredentials.h"
#include "storage/cloudconnector.h"
#include "storage/dropboxdrive.h"
#include "servers/dropboxfake.h"
#include "storagetestutil.h"
#include "support/processstate.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace StorageTest;

namespace {

constexpr qint64 kChunk = 4194304;

const QString kExpired = QStringLiteral(
    "ERROR: The cloud session has expired. You have to authorize again. Open the Cloud Client, and choose "
    "\"DropBox\" in the dropdown menu of \"Connect\" button.");

class DropboxOps : public ::testing::Test {
    ProcessStateGuard m_state;

protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(DropboxFake::Start(&error)) << error.toStdString();
        DropboxFake::Reset();
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(src());
        auto cloud = std::make_shared<CloudConnector>();
        cloud->AddService(CloudService::Dropbox, &DropboxDrive::Open);
        RegisterStorageConnector(dtCloud, cloud);
        TCloudCredentials credentials;
        credentials.Strings[0] = DropboxFake::ClientId();
        credentials.Strings[1] = DropboxFake::ClientSecret();
        SetCloudCredentials(credentials);
        token = DropboxFake::IssueRefreshToken();
        ASSERT_TRUE(RefreshTokenFile::Write(CloudService::Dropbox, token, &error)) << error.toStdString();

        job = MakeJob(QStringLiteral("Docs"), root.path() + QStringLiteral("/tmp"));
        job->DestinationSettings.DestinationType = dtCloud;
        job->DestinationSettings.Cloud.ServiceName = QStringLiteral("DropBox");
        job->DestinationSettings.Cloud.Subfolder = QStringLiteral("/backups/");
    }
    void TearDown() override
    {
        job->DisconnectFromStorage();
        SetCloudCredentials({});
    }

    // Connects and expects the job's folder.
    void Connect()
    {
        ASSERT_EQ(ConnectText(*job), QStringLiteral("backups/Docs"));
        job->ClearRunLog();
    }

    QString src() const { return root.path() + QStringLiteral("/src"); }
    QStringList log() const { return Untimed(job->RunLogSnapshot()); }

    // A source file with a modification time of whole seconds.
    QString Source(const QString &name, const QByteArray &data, const QDateTime &modified)
    {
        const QString path = src() + QLatin1Char('/') + name;
        WriteFile(path, data);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        return path;
    }

    static QJsonObject StoredFile(const QString &path)
    {
        return DropboxFake::State().value(QStringLiteral("files")).toObject().value(path).toObject();
    }
    static QList<QJsonObject> Appends()
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : DropboxFake::State().value(QStringLiteral("appends")).toArray())
            out << v.toObject();
        return out;
    }
    static int AccessTokensIssued()
    {
        return int(DropboxFake::State().value(QStringLiteral("access_tokens")).toArray().size());
    }
    static QString Sha256(const QByteArray &data)
    {
        return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    }

    QTemporaryDir root;
    QString token;
    std::unique_ptr<TJob_FilesAndFolders> job;
};

TEST_F(DropboxOps, UploadsAtTheChunkBoundariesAndComesBackWithItsTime)
{
    struct Case {
        qint64 size;
        // The session requests as (offset, length, result); none for a
        // single-request upload.
        QList<std::tuple<qint64, qint64, QString>> session;
    };
    const Case cases[] = {
        {0, {}},
        {kChunk, {{0, kChunk, "start"}, {kChunk, 0, "finish"}}},
        {kChunk + 1, {{0, kChunk, "start"}, {kChunk, 1, "append"}, {kChunk + 1, 0, "finish"}}},
    };
    Connect();
    const QDateTime modified(QDate(2023, 3, 4), QTime(5, 6, 7), Qt::UTC);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        DropboxFake::Control({{QStringLiteral("reset"), true}});
        const QByteArray data = Pattern(c.size, int(c.size % 97));
        const QString name = QStringLiteral("f%1.bin").arg(c.size);
        const QString local = Source(name, data, modified);
        job->ClearRunLog();
        ASSERT_EQ(job->FileOperation(atCopyFromLocalToRemoteFile, local, "backups/Docs/" + name, 0, true), orSuccess)
            << log().join('\n').toStdString();
        EXPECT_EQ(log(), QStringList{"Uploading: " + local});

        const QJsonObject stored = StoredFile("/backups/Docs/" + name);
        EXPECT_EQ(stored.value("sha256").toString(), Sha256(data));
        EXPECT_EQ(stored.value("client_modified").toString(), "2023-03-04T05:06:07Z");
        QList<std::tuple<qint64, qint64, QString>> session;
        for (const QJsonObject &a : Appends())
            session.append({qint64(a.value("offset").toDouble()), qint64(a.value("length").toDouble()),
                            a.value("result").toString()});
        EXPECT_EQ(session, c.session);

        const QString back = root.path() + "/back-" + name;
        ASSERT_EQ(job->FileOperation(atCopyFromRemoteToLocalFile, back, "backups/Docs/" + name, 0, true), orSuccess);
        EXPECT_EQ(ReadFile(back), data);
        EXPECT_EQ(QFileInfo(back).lastModified().toUTC(), modified);
        EXPECT_TRUE(log().contains("Downloading the file: /backups/Docs/" + name));
    }
}

TEST_F(DropboxOps, ACutUploadResumesWhereTheServiceStandsWithoutResendingChunks)
{
    Connect();
    job->JobOptions.Processing.IfDestinationNotAvailable_Retry_Times = 1;
    const qint64 size = 2 * kChunk + 5;
    const QByteArray data = Pattern(size, 3);
    const QString local = Source("big.bin", data, QDateTime::currentDateTimeUtc());
    // The second chunk's connection is dropped halfway.
    DropboxFake::Control({{"cut_upload", kChunk}});
    ASSERT_EQ(job->FileOperation(atCopyFromLocalToRemoteFile, local, "backups/Docs/big.bin", 1, true), orSuccess);
    EXPECT_EQ(StoredFile("/backups/Docs/big.bin").value("sha256").toString(), Sha256(data));

    const QStringList lines = log();
    EXPECT_EQ(CountStartingWith(lines, "ERROR: "), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Retry after 0 seconds."));
    // Every byte went up once: the retry asked where the session stands
    // (an empty append, refused with the offset) and went on from there.
    qint64 stored = 0;
    int probes = 0;
    for (const QJsonObject &a : Appends()) {
        const qint64 length = qint64(a.value("length").toDouble());
        if (a.value("result").toString() == "refused") {
            ++probes;
            EXPECT_EQ(length, 0);
            continue;
        }
        stored += length;
    }
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(stored, size);
}

TEST_F(DropboxOps, AThrottledOperationWaitsWhatTheServiceAsksWithoutAnErrorOrANewToken)
{
    for (const int status : {429, 503}) {
        SCOPED_TRACE(status);
        Connect();
        const int tokens = AccessTokensIssued();
        DropboxFake::Control({{"throttle", QJsonObject{{"count", 1}, {"retry_after", 2}, {"status", status}}}});
        QElapsedTimer timer;
        timer.start();
        ASSERT_EQ(job->FileOperation(atCreateRemoteFolder, QString(), "backups/Docs/t" + QString::number(status), 1, true),
                  orSuccess);
        EXPECT_GE(timer.elapsed(), 2000);
        const QStringList lines = log();
        EXPECT_TRUE(lines.contains("Retry after 2 seconds.")) << lines.join('\n').toStdString();
        EXPECT_EQ(CountStartingWith(lines, "ERROR: "), 0);
        EXPECT_EQ(AccessTokensIssued(), tokens);
        job->DisconnectFromStorage();
    }
    // Throttled on its last attempt, the operation fails with the reason.
    Connect();
    DropboxFake::Control({{"throttle", QJsonObject{{"count", 1}, {"retry_after", 1}}}});
    EXPECT_EQ(job->FileOperation(atCreateRemoteFolder, QString(), "backups/Docs/last", 0, true), orERROR_RemoteAccess);
    EXPECT_EQ(CountStartingWith(log(), "ERROR: "), 1);
}

TEST_F(DropboxOps, EachRunRefreshesAndAnUnusableSignInFailsWithTheSessionExpiredMessage)
{
    // Two runs: each connection asks for a new access token with the stored
    // refresh token, which stays as it was.
    const int before = AccessTokensIssued();
    Connect();
    job->DisconnectFromStorage();
    Connect();
    job->DisconnectFromStorage();
    EXPECT_EQ(AccessTokensIssued(), before + 2);
    EXPECT_EQ(RefreshTokenFile::Read(CloudService::Dropbox), token);

    struct Case {
        const char *name;
        std::function<void()> spoil;
        QString tokenAfter; // the failed run leaves the file as it was
    };
    const Case cases[] = {
        {"refresh token revoked", [] { DropboxFake::Control({{"revoke_refresh", true}}); }, token},
        {"no token file", [] { RefreshTokenFile::Remove(CloudService::Dropbox, nullptr); }, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        job->ClearRunLog();
        EXPECT_EQ(ConnectText(*job), kExpired);
        EXPECT_EQ(log(), QStringList{kExpired});
        job->DisconnectFromStorage();
        EXPECT_EQ(RefreshTokenFile::Read(CloudService::Dropbox), c.tokenAfter);
    }

    // A service without a client in this build connects nothing.
    job->DestinationSettings.Cloud.ServiceName = QStringLiteral("Google Drive");
    EXPECT_EQ(ConnectText(*job), QStringLiteral("ERROR: This kind of destination is not available."));
}

TEST_F(DropboxOps, FoldersAndFilesFollowTheRulesOfADisk)
{
    Connect();
    const QString local = Source("a.txt", "a", QDateTime::currentDateTimeUtc());
    ASSERT_EQ(job->FileOperation(atCopyFromLocalToRemoteFile, local, "backups/Docs/full/a.txt", 0, true), orSuccess);
    ASSERT_EQ(job->FileOperation(atCopyFromLocalToRemoteFile, local, "backups/Docs/file.txt", 0, true), orSuccess);

    struct Case {
        const char *name;
        TFileOperationType op;
        QString local, remote;
        TOperationResult result;
        QString stillThere; // a path the operation must leave in place
    };
    const Case cases[] = {
        {"a file's removal never takes a folder", atRemoveRemoteFile, {}, "backups/Docs/full", orERROR_RemoteAccess,
         "/backups/Docs/full/a.txt"},
        {"an empty folder's removal never takes content", atRemoveRemoteEmptyFolder, {}, "backups/Docs/full",
         orERROR_RemoteAccess, "/backups/Docs/full/a.txt"},
        {"removing a missing file", atRemoveRemoteFile, {}, "backups/Docs/none.txt", orSuccess, {}},
        {"creating a folder that is there", atCreateRemoteFolder, {}, "backups/Docs/full", orSuccess,
         "/backups/Docs/full/a.txt"},
        {"a rename keeps what is in the way", atRenameRemoteFile, "backups/Docs/full", "backups/Docs/file.txt",
         orERROR_RemoteAccess, "/backups/Docs/file.txt"},
        {"a folder with content goes whole", atRemoveRemoteNotEmptyFolder, {}, "backups/Docs/full", orSuccess, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(job->FileOperation(c.op, c.local, c.remote, 0, true), c.result) << log().join('\n').toStdString();
        if (!c.stillThere.isEmpty()) {
            EXPECT_FALSE(StoredFile(c.stillThere).isEmpty());
        }
    }
    EXPECT_TRUE(StoredFile("/backups/Docs/full/a.txt").isEmpty());
    EXPECT_TRUE(log().contains("Removing not empty directory: /backups/Docs/full"));

    // Only "not there" is a missing entry; the earlier file stays whole.
    const QString target = root.path() + "/kept.txt";
    WriteFile(target, "earlier");
    EXPECT_EQ(job->FileOperation(atCopyFromRemoteToLocalFile, target, "backups/Docs/gone.txt", 0, false),
              orERROR_RemoteAccess);
    EXPECT_TRUE(job->LastFileOperationOutcome().entryMissing);
    EXPECT_EQ(ReadFile(target), "earlier");
    DropboxFake::Control({{"cut_download", true}});
    EXPECT_EQ(job->FileOperation(atCopyFromRemoteToLocalFile, target, "backups/Docs/file.txt", 0, false),
              orERROR_RemoteAccess);
    EXPECT_FALSE(job->LastFileOperationOutcome().entryMissing);
    EXPECT_EQ(ReadFile(target), "earlier");
    EXPECT_TRUE(job->RemoteFolderExists("backups/Docs").value_or(false));
    EXPECT_FALSE(job->RemoteFolderExists("backups/Docs/file.txt").value_or(true));
    EXPECT_FALSE(job->RemoteFolderExists("backups/Docs/none").value_or(true));
}

} // namespace
