// The storage primitive on an FTP server (pyftpdlib on loopback, plain FTP
// and FTPS, started once for this program): connecting with an account of
// the options, every operation with its run-log lines, a connection that
// breaks in the middle of an upload, cancel during a large upload, and
// renaming a job on the server.
#include "base/appstate.h"
#include "net/tlstrust.h"
#include "options/options.h"
#include "platform/folders.h"
#include "servers/ftp_server.h"
#include "servers/reservedport.h"
#include "servers/testca.h"
#include "storage/ftpclient.h"
#include "storage/ftpconnector.h"
#include "storagetestutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace StorageTest;

namespace {

struct Servers {
    TestCa ca;
    std::unique_ptr<FtpTestServer> main, dropping;
    ReservedPort deadPort;
    QString error;

    bool Start()
    {
        if (!ca.Create(TestEnv::Root() + QStringLiteral("/ftp-ca"), &error))
            return false;
        main = std::make_unique<FtpTestServer>(FtpTestServer::Options{.tls = FtpTestServer::TrustedCertificate}, &ca);
        dropping = std::make_unique<FtpTestServer>(FtpTestServer::Options{});
        return main->Start(&error) && dropping->Start(&error);
    }
};

Servers *g_servers = nullptr;
QString g_startError;

int Logins(const FtpTestServer &server)
{
    return int(server.Log().count(QStringLiteral("logged in")));
}

QStringList NamesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class FtpOps : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!g_servers) {
            g_servers = new Servers;
            if (!g_servers->Start())
                g_startError = g_servers->error;
        }
    }

    void SetUp() override
    {
        ASSERT_TRUE(g_startError.isEmpty()) << g_startError.toStdString();
        RegisterStorageConnector(dtFTP, std::make_shared<FtpConnector>());
        data = root.path() + "/data";
        QDir().mkpath(data);
        Folders::SetDataFolderOverride(data);
        // The user trusts the test CA, as a user trusts a home server.
        ASSERT_TRUE(QFile::copy(g_servers->ca.CaPath(), TlsTrust::UserCertificatesPath()));
        jobName = QStringLiteral("Job %1").arg(++s_counter);
        job = MakeJob(jobName, root.path() + "/tmp");
        UseAccount(*job, *g_servers->main, false, QStringLiteral("/backups"));
        QDir().mkpath(src());
    }
    void TearDown() override
    {
        if (job)
            job->DisconnectFromStorage();
        Folders::SetDataFolderOverride(QString());
    }

    // Puts an account for `server` into the job's options snapshot and
    // points the job at it.
    static void UseAccount(TJob &j, const FtpTestServer &server, bool ftps, const QString &subfolder)
    {
        TFTPAccount account;
        account.AccName = QStringLiteral("Test server");
        account.Host = QStringLiteral("127.0.0.1");
        account.Port = server.Port();
        account.Username = server.User();
        account.Password = server.Password();
        account.FTPS = ftps;
        j.JobOptions.FTPAccounts.clear();
        j.DestinationSettings.DestinationType = dtFTP;
        j.DestinationSettings.FTP.AccountID = j.JobOptions.FTPAccounts[AddFTPAccount(j.JobOptions, account)].ID;
        j.DestinationSettings.FTP.Subfolder = subfolder;
    }

    QString src() const { return root.path() + "/src"; }
    QString serverJobDir() const { return g_servers->main->Home() + "/backups/" + jobName; }
    QStringList log() const { return Untimed(job->RunLogSnapshot()); }
    void Connect()
    {
        folder = ConnectText(*job);
        ASSERT_EQ(folder, "/backups/" + jobName) << folder.toStdString();
        ASSERT_EQ(job->FileOperation(atCreateRemoteFolder, QString(), folder, 0, true), orSuccess);
        job->ClearRunLog();
    }

    static inline int s_counter = 0;
    QTemporaryDir root;
    QString data;
    QString jobName;
    std::unique_ptr<TJob_FilesAndFolders> job;
    QString folder;
};

} // namespace

TEST_F(FtpOps, ConnectLogsTheAccountAndGivesTheJobFolderUnderTheSubfolder)
{
    const struct {
        const char *subfolder;
        const char *base;
    } cases[] = {{"/backups", "/backups"}, {"/backups/", "/backups"}, {"/", ""}, {"", ""}, {"/a b/Grüße", "/a b/Grüße"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subfolder);
        job->ClearRunLog();
        job->DestinationSettings.FTP.Subfolder = QString::fromUtf8(c.subfolder);
        EXPECT_EQ(ConnectText(*job), QString::fromUtf8(c.base) + "/" + jobName);
        EXPECT_EQ(log(), QStringList{"Connecting to the FTP: Test server(127.0.0.1); Subfolder: "
                                     + QString::fromUtf8(c.subfolder)});
        EXPECT_NE(job->Storage(), nullptr);
        job->DisconnectFromStorage();
        EXPECT_EQ(job->Storage(), nullptr);
        EXPECT_EQ(log().last(), "Disconnecting from device.");
    }
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 0);
}

TEST_F(FtpOps, AConnectionThatFailsSaysWhyAndKeepsNothingOpen)
{
    const struct {
        const char *what;
        std::function<void(TJob &)> spoil;
        QString expected; // the start of the error line
    } cases[] = {
        {"account removed", [](TJob &j) { j.JobOptions.FTPAccounts.clear(); },
         "ERROR: Related FTP record no longer exists."},
        {"wrong password", [](TJob &j) { j.JobOptions.FTPAccounts[0].Password = "wrong"; },
         "ERROR: The FTP server 127.0.0.1:" + QString::number(g_servers->main->Port()) + " refused the login of "},
        {"nobody listens", [](TJob &j) { j.JobOptions.FTPAccounts[0].Port = g_servers->deadPort.port(); },
         "ERROR: Unable to connect to 127.0.0.1:" + QString::number(g_servers->deadPort.port())},
        {"proxy port not a number",
         [](TJob &j) {
             j.JobOptions.Proxy.Enabled = true;
             j.JobOptions.Proxy.Host = "127.0.0.1";
             j.JobOptions.Proxy.Port = "eighty";
         },
         "ERROR: The proxy settings cannot be used: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto j = MakeJob(jobName, root.path() + "/tmp");
        UseAccount(*j, *g_servers->main, false, "/backups");
        c.spoil(*j);
        const ConnectResult result = j->ConnectToStorage();
        EXPECT_EQ(result.failure, ConnectResult::Failure::ConnectionFailed);
        EXPECT_TRUE(result.errorLine.startsWith(c.expected)) << result.errorLine.toStdString();
        EXPECT_EQ(j->Storage(), nullptr);
        EXPECT_EQ(j->LastJobResult.ErrorsCount, 1);
        const QStringList l = Untimed(j->RunLogSnapshot());
        EXPECT_EQ(CountStartingWith(l, "ERROR: "), 1) << l.join('\n').toStdString();
        EXPECT_FALSE(result.errorLine.contains(g_servers->main->Password()));
        j->DisconnectFromStorage();
        EXPECT_EQ(Untimed(j->RunLogSnapshot()).last(), "Disconnecting from device.");
    }
}

TEST_F(FtpOps, EveryOperationOnFtpAndFtpsWithItsLogLines)
{
    for (const bool ftps : {false, true}) {
        SCOPED_TRACE(ftps ? "FTPS" : "FTP");
        UseAccount(*job, *g_servers->main, ftps, "/backups");
        const int loginsBefore = Logins(*g_servers->main);
        Connect();
        const QString dir = serverJobDir();
        // Names with blanks, letters beyond ASCII and leading dashes.
        const QString sub = folder + "/-dash dir/Grüße ñ";
        EXPECT_EQ(job->FileOperation(atCreateRemoteFolder, QString(), sub, 0, true), orSuccess);
        EXPECT_TRUE(QFileInfo(dir + "/-dash dir/Grüße ñ").isDir());

        const QByteArray content = Pattern(700 * 1024 + 3, ftps ? 2 : 1);
        WriteFile(src() + "/-n file é.bin", content);
        const QString remote = sub + "/-n file é.bin";
        EXPECT_EQ(job->FileOperation(atCopyFromLocalToRemoteFile, src() + "/-n file é.bin", remote, 0, true),
                  orSuccess);
        EXPECT_EQ(ReadFile(dir + "/-dash dir/Grüße ñ/-n file é.bin"), content);
        EXPECT_EQ(NamesIn(dir + "/-dash dir/Grüße ñ"), QStringList{"-n file é.bin"}) << "no temporary file left";

        EXPECT_EQ(job->FileOperation(atCopyFromRemoteToLocalFile, src() + "/back.bin", remote, 0, true), orSuccess);
        EXPECT_EQ(ReadFile(src() + "/back.bin"), content);
        // The copy kept the time of its source, to the second.
        EXPECT_EQ(QFileInfo(src() + "/back.bin").lastModified().toSecsSinceEpoch(),
                  QFileInfo(src() + "/-n file é.bin").lastModified().toSecsSinceEpoch());

        EXPECT_EQ(job->FileOperation(atRenameRemoteFile, sub + "/renamed -x.bin", remote, 0, true), orSuccess);
        EXPECT_EQ(job->FileOperation(atRenameRemoteFolder, folder + "/-moved", folder + "/-dash dir", 0, true),
                  orSuccess);
        EXPECT_EQ(ReadFile(dir + "/-moved/Grüße ñ/renamed -x.bin"), content);
        EXPECT_EQ(job->FileOperation(atRemoveRemoteFile, QString(), folder + "/-moved/Grüße ñ/renamed -x.bin", 0, true),
                  orSuccess);
        EXPECT_EQ(job->FileOperation(atRemoveRemoteEmptyFolder, QString(), folder + "/-moved/Grüße ñ", 0, true),
                  orSuccess);
        EXPECT_FALSE(Exists(dir + "/-moved/Grüße ñ"));

        // The recursive delete takes folders, files and empty folders below.
        WriteFile(dir + "/tree/a.txt", "a");
        WriteFile(dir + "/tree/deep/er/b.txt", "b");
        QDir().mkpath(dir + "/tree/empty");
        EXPECT_EQ(job->FileOperation(atRemoveRemoteNotEmptyFolder, QString(), folder + "/tree", 0, true), orSuccess);
        EXPECT_FALSE(Exists(dir + "/tree"));

        const QStringList expected = {
            "Creating the directory: " + sub,
            "Uploading the file: " + src() + "/-n file é.bin",
            "Downloading the file: " + remote,
            "Renaming the file: " + remote,
            "Renaming the directory: " + folder + "/-dash dir",
            "Removing the file: " + folder + "/-moved/Grüße ñ/renamed -x.bin",
            "Removing the empty directory: " + folder + "/-moved/Grüße ñ",
            "Removing not empty directory: " + folder + "/tree",
        };
        EXPECT_EQ(log(), expected);

        // The set's own files are the user's alone on the server.
        WriteFile(src() + "/_rf.qvl", "names");
        ASSERT_EQ(QFile::setPermissions(src() + "/_rf.qvl", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                               | QFileDevice::ReadGroup | QFileDevice::ReadOther),
                  true);
        EXPECT_EQ(job->FileOperation(atCopyFromLocalToRemoteFile, src() + "/_rf.qvl", folder + "/_rf.qvl", 0, true),
                  orSuccess);
        EXPECT_EQ(QFileInfo(dir + "/_rf.qvl").permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        EXPECT_EQ(job->LastJobResult.ErrorsCount, 0);
        // All of it on one login.
        EXPECT_EQ(Logins(*g_servers->main) - loginsBefore, 1);
        job->DisconnectFromStorage();
        QDir(dir).removeRecursively();
    }
}

TEST_F(FtpOps, ADownloadTellsAMissingFileFromAFolderAndLeavesTheLocalFileAlone)
{
    Connect();
    WriteFile(src() + "/keep.txt", "local");
    EXPECT_EQ(job->FileOperation(atCopyFromRemoteToLocalFile, src() + "/keep.txt", folder + "/none.txt", 0, false),
              orERROR_RemoteAccess);
    EXPECT_TRUE(job->LastFileOperationOutcome().entryMissing);
    QDir().mkpath(serverJobDir() + "/d.txt");
    EXPECT_EQ(job->FileOperation(atCopyFromRemoteToLocalFile, src() + "/keep.txt", folder + "/d.txt", 0, false),
              orERROR_RemoteAccess);
    EXPECT_FALSE(job->LastFileOperationOutcome().entryMissing);
    EXPECT_EQ(ReadFile(src() + "/keep.txt"), "local");
}

TEST_F(FtpOps, AConnectionDroppedMidUploadIsRetriedOnANewLoginAndTheFileArrivesWhole)
{
    FtpTestServer &server = *g_servers->dropping;
    UseAccount(*job, server, false, "/");
    folder = ConnectText(*job);
    ASSERT_EQ(folder, "/" + jobName);
    ASSERT_EQ(job->FileOperation(atCreateRemoteFolder, QString(), folder, 0, true), orSuccess);
    job->ClearRunLog();
    const QByteArray content = Pattern(48 << 20, 3);
    WriteFile(src() + "/big.bin", content);
    const int loginsBefore = Logins(server);
    // The server drops every connection once, a few percent in, and is back
    // at once.
    bool dropped = false;
    QString restartError;
    ProgressWatch watch(*job, [&](int p) {
        if (!dropped && p >= 5 && p < 100) {
            dropped = true;
            server.Stop();
            server.Start(&restartError);
        }
    });
    EXPECT_EQ(job->FileOperation(atCopyFromLocalToRemoteFile, src() + "/big.bin", folder + "/big.bin", 3, true),
              orSuccess);
    ASSERT_TRUE(dropped);
    EXPECT_TRUE(restartError.isEmpty()) << restartError.toStdString();
    const QStringList l = log();
    EXPECT_EQ(CountStartingWith(l, "ERROR: "), 1) << l.join('\n').toStdString();
    EXPECT_EQ(CountStartingWith(l, "Retry after 0 seconds."), 1);
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 1);
    EXPECT_EQ(ReadFile(server.Home() + "/" + jobName + "/big.bin"), content);
    EXPECT_EQ(NamesIn(server.Home() + "/" + jobName), QStringList{"big.bin"}) << "nothing of the broken transfer";
    EXPECT_GE(Logins(server) - loginsBefore, 1) << "the retry logged in again";
}

TEST_F(FtpOps, AServerAwayForSeveralAttemptsGetsOneErrorLinePerFailedAttempt)
{
    FtpTestServer &server = *g_servers->dropping;
    UseAccount(*job, server, false, "/");
    folder = ConnectText(*job);
    ASSERT_EQ(job->FileOperation(atCreateRemoteFolder, QString(), folder, 0, true), orSuccess);
    job->ClearRunLog();
    job->JobOptions.Processing.IfDestinationNotAvailable_Wait_Sec = 1;
    const QByteArray content = Pattern(16 << 20, 4);
    WriteFile(src() + "/away.bin", content);
    server.Stop();
    // Back once two retries have failed against the stopped server.
    std::atomic<bool> finished{false};
    QString restartError;
    std::thread restarter([&] {
        while (!finished && CountStartingWith(Untimed(job->RunLogSnapshot()), "Retry after 1 seconds.") < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!finished)
            server.Start(&restartError);
    });
    const TOperationResult r =
        job->FileOperation(atCopyFromLocalToRemoteFile, src() + "/away.bin", folder + "/away.bin", 10, true);
    finished = true;
    restarter.join();
    if (!server.Running())
        server.Start(&restartError);
    EXPECT_TRUE(restartError.isEmpty()) << restartError.toStdString();
    EXPECT_EQ(r, orSuccess);
    const QStringList l = log();
    EXPECT_GE(CountStartingWith(l, "ERROR: "), 2) << l.join('\n').toStdString();
    EXPECT_EQ(CountStartingWith(l, "ERROR: "), CountStartingWith(l, "Retry after 1 seconds."));
    EXPECT_EQ(job->LastJobResult.ErrorsCount, CountStartingWith(l, "ERROR: "));
    EXPECT_EQ(ReadFile(server.Home() + "/" + jobName + "/away.bin"), content);
}

TEST_F(FtpOps, CancelDuringALargeUploadStopsWithinASecondAndLeavesNoPartialFile)
{
    for (const bool ftps : {false, true}) {
        SCOPED_TRACE(ftps ? "FTPS" : "FTP");
        UseAccount(*job, *g_servers->main, ftps, "/backups");
        Connect();
        WriteFile(src() + "/large.bin", Pattern(256 << 20, 5));
        job->JobStatus = jsRunning;
        std::chrono::steady_clock::time_point cancelledAt;
        ProgressWatch watch(*job, [&](int p) {
            if (p > 0 && p < 100 && cancelledAt == std::chrono::steady_clock::time_point()) {
                cancelledAt = std::chrono::steady_clock::now();
                job->Cancel();
            }
        });
        EXPECT_EQ(job->FileOperation(atCopyFromLocalToRemoteFile, src() + "/large.bin", folder + "/large.bin", 5, true),
                  orERROR_RemoteAccess);
        const auto took = std::chrono::steady_clock::now() - cancelledAt;
        ASSERT_NE(cancelledAt, std::chrono::steady_clock::time_point()) << "the upload showed no progress";
        EXPECT_LT(took, std::chrono::seconds(1));
        EXPECT_FALSE(Exists(serverJobDir() + "/large.bin"));
        EXPECT_EQ(NamesIn(serverJobDir()), QStringList()) << "the temporary file is gone too";
        EXPECT_EQ(CountStartingWith(log(), "ERROR:"), 0);
        EXPECT_EQ(CountStartingWith(log(), "Retry"), 0);
        job->JobStatus = jsNone;
        job->CancelCurrentFileOperation.store(0);
        job->DisconnectFromStorage();
        QDir(serverJobDir()).removeRecursively();
    }
}

TEST_F(FtpOps, RenamingAJobThatHasRunRenamesItOnTheServer)
{
    const QString ext = AppState::JobFileExtension();
    const QString oldName = jobName + " Old", newName = jobName + " New";
    const QString base = g_servers->main->Home() + "/backups/";
    WriteFile(base + oldName + "/run/a.txt", "a");
    WriteFile(base + oldName + ext, "job file");
    auto j = MakeJob(oldName, root.path() + "/tmp");
    UseAccount(*j, *g_servers->main, true, "/backups");
    j->LastJobResult.EndTime = 45000.5;
    // The rename takes the options as they are now.
    Options().FTPAccounts = j->JobOptions.FTPAccounts;
    ASSERT_TRUE(j->ChangeName(newName)) << Untimed(j->RunLogSnapshot()).join('\n').toStdString();
    EXPECT_EQ(j->stJobName, newName);
    EXPECT_EQ(ReadFile(base + newName + "/run/a.txt"), "a");
    EXPECT_EQ(ReadFile(base + newName + ext), "job file");
    EXPECT_FALSE(Exists(base + oldName));
    EXPECT_FALSE(Exists(base + oldName + ext));
    Options().FTPAccounts.clear();
}
