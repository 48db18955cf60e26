// The cloud connector and session over a drive of the test's own: the job
// folder from the subfolder, the service paths, a failing access test, and
// the refresh token that goes back to its file only when the run changed it.
#include "cloud/tokenfile.h"
#include "platform/folders.h"
#include "storage/cloudconnector.h"
#include "storagetestutil.h"
#include "support/processstate.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace StorageTest;

namespace {

struct StubDrive : CloudDrive {
    QStringList *calls = nullptr;
    QString token;
    QString accessError;

    void CheckAccess() override
    {
        calls->append(QStringLiteral("check"));
        if (!accessError.isEmpty())
            throw QvError(accessError);
    }
    void Upload(QIODevice *, qint64 size, const QString &path, const QDateTime &, const CloudDriveProgress &) override
    {
        calls->append(QStringLiteral("upload %1 %2").arg(path).arg(size));
    }
    QDateTime Download(const QString &path, QIODevice *, const CloudDriveProgress &) override
    {
        calls->append(QStringLiteral("download ") + path);
        return {};
    }
    void RemoveFile(const QString &path) override { calls->append(QStringLiteral("rm ") + path); }
    void RemoveEmptyFolder(const QString &path) override { calls->append(QStringLiteral("rmdir ") + path); }
    void RemoveTree(const QString &path) override { calls->append(QStringLiteral("rmtree ") + path); }
    void CreateFolder(const QString &path) override { calls->append(QStringLiteral("mkdir ") + path); }
    void Rename(const QString &path, const QString &newName) override
    {
        calls->append(QStringLiteral("rename %1 %2").arg(path, newName));
    }
    bool FolderExists(const QString &) override { return false; }
    QString RefreshToken() const override { return token; }
};

class CloudConnectorTest : public ::testing::Test {
    ProcessStateGuard m_state;

protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        Folders::SetDataFolderOverride(root.path() + QStringLiteral("/data"));
        QDir().mkpath(Folders::DataFolder());
        job = MakeJob(QStringLiteral("Docs"), root.path() + QStringLiteral("/tmp"));
        job->DestinationSettings.DestinationType = dtCloud;
        job->DestinationSettings.Cloud.ServiceName = QStringLiteral("DropBox");
        auto connector = std::make_shared<CloudConnector>();
        connector->AddService(CloudService::Dropbox, [this](const CloudDriveSetup &setup) {
            seen = setup;
            auto drive = std::make_unique<StubDrive>();
            drive->calls = &calls;
            drive->token = nextToken.isNull() ? setup.refreshToken : nextToken;
            drive->accessError = accessError;
            return drive;
        });
        RegisterStorageConnector(dtCloud, connector);
    }
    void TearDown() override { job->DisconnectFromStorage(); }

    QTemporaryDir root;
    std::unique_ptr<TJob_FilesAndFolders> job;
    QStringList calls;
    CloudDriveSetup seen;
    QString nextToken;   // what the drive holds at the end of the run
    QString accessError; // the access test's failure
};

TEST_F(CloudConnectorTest, TheJobFolderAndTheServicePathsComeFromTheSubfolder)
{
    struct Case {
        QString subfolder, folder;
    };
    const Case cases[] = {
        {"/", "Docs"}, {"", "Docs"}, {"/backups", "backups/Docs"}, {"/backups/laptop/", "backups/laptop/Docs"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subfolder.toStdString());
        job->DestinationSettings.Cloud.Subfolder = c.subfolder;
        EXPECT_EQ(ConnectText(*job), c.folder);
        EXPECT_EQ(seen.jobFolder, QLatin1Char('/') + c.folder);
    }
    calls.clear();
    job->ClearRunLog();
    ASSERT_EQ(job->FileOperation(atCreateRemoteFolder, {}, "backups/laptop/Docs/run", 0, true), orSuccess);
    ASSERT_EQ(job->FileOperation(atRenameRemoteFolder, "backups/laptop/Docs/new", "backups/laptop/Docs/run", 0, true),
              orSuccess);
    EXPECT_EQ(calls, (QStringList{"mkdir /backups/laptop/Docs/run", "rename /backups/laptop/Docs/run new"}));
    EXPECT_EQ(Untimed(job->RunLogSnapshot()), (QStringList{"Creating the directory: /backups/laptop/Docs/run",
                                                           "Renaming the directory: /backups/laptop/Docs/run"}));
    // The window shows the service path.
    EXPECT_EQ(job->CurrentFileOperationPath(), QStringLiteral("/backups/laptop/Docs/run"));
}

TEST_F(CloudConnectorTest, AFailedAccessTestOrAnUnknownServiceConnectsNothing)
{
    accessError = QStringLiteral("refused\r\nby the service");
    EXPECT_EQ(ConnectText(*job), QStringLiteral("ERROR: refusedby the service"));
    EXPECT_EQ(job->FileOperation(atCreateRemoteFolder, {}, "Docs/x", 0, true), orERROR_RemoteAccess);
    EXPECT_EQ(calls, QStringList{"check"});
    for (const char *name : {"Dropbox", "OneDrive", ""}) {
        job->DestinationSettings.Cloud.ServiceName = QLatin1String(name);
        EXPECT_EQ(ConnectText(*job), QStringLiteral("ERROR: This kind of destination is not available.")) << name;
    }
}

TEST_F(CloudConnectorTest, TheRefreshTokenGoesBackOnlyWhenTheRunChangedIt)
{
    struct Case {
        const char *name;
        QString runEndsWith; // null: the token the run started with
        QString fileAfter;
    };
    const Case cases[] = {
        // A sign-in made while the run went on is kept.
        {"unchanged", QString(), "signed-in-meanwhile"},
        {"renewed by the service", "renewed", "renewed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        ASSERT_TRUE(RefreshTokenFile::Write(CloudService::Dropbox, QStringLiteral("at-start"), &error));
        nextToken = c.runEndsWith;
        ASSERT_EQ(ConnectText(*job), QStringLiteral("Docs"));
        EXPECT_EQ(seen.refreshToken, QStringLiteral("at-start"));
        ASSERT_TRUE(RefreshTokenFile::Write(CloudService::Dropbox, QStringLiteral("signed-in-meanwhile"), &error));
        job->DisconnectFromStorage();
        EXPECT_EQ(RefreshTokenFile::Read(CloudService::Dropbox), c.fileAfter);
    }
}

} // namespace
