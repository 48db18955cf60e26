// The storage primitive on a network share served by a real Samba server:
// connecting, every operation (the same sequence as on a local folder, with
// the same run-log lines), a server that goes away in the middle of a
// transfer and one that comes back, cancel, and renaming a job.
#include "base/appstate.h"
#include "smbtestserver.h"
#include "platform/localcopy.h"
#include "storagetestutil.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <iostream>
#include <thread>

using namespace StorageTest;

namespace {

class SmbOps : public SmbTest {
protected:
    void SetUp() override
    {
        SmbTest::SetUp();
        if (HasFatalFailure())
            return;
        // Each test works in a job folder of its own on the one share.
        jobName = QStringLiteral("Job%1").arg(++s_counter);
        job = MakeJob(jobName, root.path() + "/tmp");
        UseNetworkShare(*job, Server().uncPath(), Server().user(), Server().password());
        QDir().mkpath(src());
    }
    void TearDown() override
    {
        if (job)
            job->DisconnectFromStorage();
    }
    QString src() const { return root.path() + "/src"; }
    QString shareJobDir() const { return Server().shareDir() + "/" + jobName; }
    QStringList log() const { return Untimed(job->RunLogSnapshot()); }
    void Connect()
    {
        folder = ConnectText(*job);
        ASSERT_EQ(folder, Server().uncPath() + "/" + jobName) << folder.toStdString();
        ASSERT_EQ(job->FileOperation(atCreateRemoteFolder, QString(), folder, 0, true), orSuccess);
        job->ClearRunLog();
    }

    static inline int s_counter = 0;
    QTemporaryDir root;
    QString jobName;
    std::unique_ptr<TJob_FilesAndFolders> job;
    QString folder;
};

TEST_F(SmbOps, ConnectGivesTheJobFolderAndLogsTheShare)
{
    folder = ConnectText(*job);
    EXPECT_EQ(folder, Server().uncPath() + "/" + jobName);
    EXPECT_EQ(log(), QStringList{"Connecting to the network. Directory: " + Server().uncPath()});
    EXPECT_NE(job->Storage(), nullptr);
    job->DisconnectFromStorage();
    EXPECT_EQ(job->Storage(), nullptr);
    EXPECT_EQ(log().last(), "Disconnecting from device.");
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 0);
}

TEST_F(SmbOps, ConnectWithWrongPasswordFailsWithTheErrorText)
{
    job->DestinationSettings.Network.Password = "wrong";
    const ConnectResult result = job->ConnectToStorage();
    EXPECT_EQ(result.failure, ConnectResult::Failure::ConnectionFailed);
    folder = result.errorLine;
    const QString text = "Invalid password: " + QString::fromLocal8Bit(strerror(EACCES));
    EXPECT_EQ(folder, "ERROR: " + text);
    EXPECT_EQ(log(), (QStringList{"Connecting to the network. Directory: " + Server().uncPath(), "ERROR: " + text}));
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 1);
    EXPECT_EQ(job->Storage(), nullptr);
    EXPECT_FALSE(log().join('\n').contains(Server().password())) << "passwords never reach the log";
}

TEST_F(SmbOps, CredentialsInTheAddressConnectAndNeverReachTheLog)
{
    // smb://user:password@host:port/share, as a user may write it.
    const QString plain = Server().uncPath(); // smb://127.0.0.1:<port>/backup
    const QString withCredentials =
        "smb://" + Server().user() + ":" + QUrl::toPercentEncoding(Server().password()) + "@" + plain.mid(6);
    job->DestinationSettings.Network.Username.clear();
    job->DestinationSettings.Network.Password.clear();

    // Good credentials connect; a wrong password in the address is refused
    // like one in the password field; a missing folder is named without them.
    struct Case {
        QString address;
        QString result;
    };
    const QString badPassword = "smb://" + Server().user() + ":Wrong-pw-9@" + plain.mid(6);
    const Case cases[] = {
        {withCredentials, plain + "/" + jobName},
        {badPassword, "ERROR: Invalid password: " + QString::fromLocal8Bit(strerror(EACCES))},
        {withCredentials + "/not/there", "ERROR: The directory does not exist: " + plain + "/not/there"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result.toStdString());
        job->ClearRunLog();
        job->DestinationSettings.Network.UNCPath = c.address;
        folder = ConnectText(*job);
        EXPECT_EQ(folder, c.result);
        const QString all = log().join('\n');
        EXPECT_TRUE(log().value(0).startsWith("Connecting to the network. Directory: " + plain)) << all.toStdString();
        EXPECT_FALSE(all.contains(Server().password()));
        EXPECT_FALSE(all.contains("Wrong-pw-9"));
        EXPECT_FALSE(all.contains(Server().user() + ":"));
        job->DisconnectFromStorage();
    }
}

TEST_F(SmbOps, ConnectToAnUnknownShareOrMissingFolder)
{
    job->DestinationSettings.Network.UNCPath = Server().uncPath().replace("/backup", "/nosuch");
    folder = ConnectText(*job);
    EXPECT_EQ(folder, "ERROR: Bad network Name: " + QString::fromLocal8Bit(strerror(ENOENT)));

    job->ClearRunLog();
    job->DestinationSettings.Network.UNCPath = Server().uncPath() + "/not/there";
    const ConnectResult missing = job->ConnectToStorage();
    EXPECT_EQ(missing.failure, ConnectResult::Failure::DirectoryMissing);
    folder = missing.errorLine;
    EXPECT_EQ(folder, "ERROR: The directory does not exist: " + Server().uncPath() + "/not/there");
    EXPECT_EQ(job->Storage(), nullptr);
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 1);
}

TEST_F(SmbOps, ASubfolderOfTheShareIsTheBase)
{
    QDir().mkpath(Server().shareDir() + "/nested/deeper");
    job->DestinationSettings.Network.UNCPath = Server().uncPath() + "/nested/deeper/";
    folder = ConnectText(*job);
    EXPECT_EQ(folder, Server().uncPath() + "/nested/deeper/" + jobName);
}

// --- one sequence of operations, run on a local folder and on the share ---

struct SequenceOutcome {
    QList<int> results;
    QStringList log;   // untimed, paths normalised
    QStringList files; // the job folder afterwards: "relative path=content"
};

QStringList TreeOf(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString rel = p.mid(dir.size() + 1);
        out << (QFileInfo(p).isDir() ? rel + "/" : rel + "=" + QString::fromLatin1(ReadFile(p).toHex().left(16)));
    }
    out.sort();
    return out;
}

// `folder` is the job folder as the job sees it, `localView` the same folder
// on the local file system (to lay out a read-only file and to list the result).
SequenceOutcome RunSequence(TJob_FilesAndFolders &job, const QString &folder, const QString &localView,
                            const QString &src)
{
    SequenceOutcome o;
    auto archiver = std::make_shared<FakeArchiver>();
    job.Archiver = archiver;
    WriteFile(src + "/a.txt", "alpha");
    WriteFile(src + "/b.bin", Pattern(3 << 20));
    WriteFile(src + "/ro.txt", "new read-only");
    WriteFile(src + "/state.qvl", "state");
    const auto op = [&](TFileOperationType t, const QString &l, const QString &r, int retries) {
        o.results << int(job.FileOperation(t, l, r, retries, true));
    };
    op(atCreateRemoteFolder, QString(), folder + "/run1/sub", 0);
    op(atCopyFromLocalToRemoteFile, src + "/a.txt", folder + "/run1/a.txt", 0);
    op(atCopyFromLocalToRemoteFileThroughTempFolder, src + "/b.bin", folder + "/run1/sub/b.bin", 0);
    WriteFile(localView + "/run1/ro.txt", "old read-only");
    chmod(QFile::encodeName(localView + "/run1/ro.txt").constData(), 0444);
    op(atCopyFromLocalToRemoteFile, src + "/ro.txt", folder + "/run1/ro.txt", 0);
    op(atCopyFromLocalToRemoteFile, src + "/missing.txt", folder + "/run1/missing.txt", 3);
    op(atCopyFromLocalToRemoteFile, src + "/state.qvl", folder + "/run1/state.qvl", 0);
    op(atCopyFromRemoteToLocalFile, src + "/back.txt", folder + "/run1/a.txt", 0);
    op(atCopyFromRemoteToLocalFile, src + "/never.txt", folder + "/run1/never.txt", 1);
    op(atMakeZipInTempFolderAndCopyToRemote, src + "/a.txt", folder + "/run1/a.txt", 0);
    op(atRenameRemoteFile, folder + "/run1/c.txt", folder + "/run1/a.txt", 0);
    op(atRenameRemoteFile, folder + "/run1/c.txt", folder + "/run1/ro.txt", 0); // the target exists
    op(atRenameRemoteFolder, folder + "/run2", folder + "/run1", 0);
    op(atCreateRemoteFolder, QString(), folder + "/run2/empty", 0);
    op(atRemoveRemoteEmptyFolder, QString(), folder + "/run2/empty", 0);
    op(atRemoveRemoteEmptyFolder, QString(), folder + "/run2/sub", 0); // not empty
    o.files = TreeOf(localView);
    op(atRemoveRemoteFile, QString(), folder + "/run2/c.txt", 0);
    chmod(QFile::encodeName(localView + "/run2/state.qvl").constData(), 0444);
    op(atRemoveRemoteFile, QString(), folder + "/run2/state.qvl", 0);
    op(atRemoveRemoteNotEmptyFolder, QString(), folder + "/run2", 0);
    o.files << "--" << TreeOf(localView);
    EXPECT_EQ(ReadFile(src + "/back.txt"), "alpha");
    o.log = Normalised(job.RunLogSnapshot(), {{folder, "<JOB>"}, {src, "<SRC>"}, {job.TempFolderPath(), "<TMP>"}});
    return o;
}

TEST_F(SmbOps, EveryOperationGivesTheSameResultsAndLogLinesAsOnALocalFolder)
{
    // Local run.
    QTemporaryDir localRoot;
    auto local = MakeJob(jobName, root.path() + "/tmp");
    UseLocalFolder(*local, localRoot.path());
    QString localFolder;
    localFolder = ConnectText(*local);
    ASSERT_EQ(local->FileOperation(atCreateRemoteFolder, QString(), localFolder, 0, true), orSuccess);
    local->ClearRunLog();
    const SequenceOutcome a = RunSequence(*local, localFolder, localFolder, root.path() + "/src-local");
    local->DisconnectFromStorage();

    // The same on the share.
    Connect();
    const SequenceOutcome b = RunSequence(*job, folder, shareJobDir(), src());

    EXPECT_EQ(a.results, b.results);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.files, b.files);
    // What the sequence is expected to do, once.
    EXPECT_EQ(b.results, (QList<int>{orSuccess, orSuccess, orSuccess, orSuccess, orERROR_LocalAccess, orSuccess,
                                     orSuccess, orERROR_RemoteAccess, orSuccess, orSuccess, orERROR_RemoteAccess,
                                     orSuccess, orSuccess, orSuccess, orERROR_RemoteAccess, orSuccess, orSuccess,
                                     orSuccess}));
    EXPECT_TRUE(b.log.contains("Removing the read-only attribute: <JOB>/run1/ro.txt")) << b.log.join('\n').toStdString();
    EXPECT_TRUE(b.log.contains("Removing the read-only attribute: <JOB>/run2/state.qvl"));
    EXPECT_TRUE(b.files.contains("run2/ro.txt=" + QString::fromLatin1(QByteArray("new read-only").toHex().left(16))))
        << b.files.join('\n').toStdString();
    EXPECT_TRUE(b.files.contains("run2/a.txt.zip=" + QString::fromLatin1(QByteArray("PK-fake-archive").toHex().left(16))));
    EXPECT_EQ(b.files.mid(b.files.indexOf("--") + 1), QStringList{}) << "the job folder is empty at the end";
    EXPECT_TRUE(TempEntries(Server().shareDir() + "/" + jobName).isEmpty());
}

TEST_F(SmbOps, TheModificationTimeTravelsBothWays)
{
    Connect();
    WriteFile(src() + "/t.txt", "timed");
    struct timespec times[2] = {{1500000000, 0}, {1500000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(src() + "/t.txt").constData(), times, 0), 0);
    ASSERT_EQ(job->FileOperation(atCopyFromLocalToRemoteFile, src() + "/t.txt", folder + "/t.txt", 0, true), orSuccess);
    EXPECT_EQ(QFileInfo(shareJobDir() + "/t.txt").lastModified().toSecsSinceEpoch(), 1500000000);
    ASSERT_EQ(job->FileOperation(atCopyFromRemoteToLocalFile, src() + "/u.txt", folder + "/t.txt", 0, true), orSuccess);
    EXPECT_EQ(QFileInfo(src() + "/u.txt").lastModified().toSecsSinceEpoch(), 1500000000);
    EXPECT_EQ(ReadFile(src() + "/u.txt"), "timed");
}

TEST_F(SmbOps, TheSetsOwnFilesComeFromTheShareAsTheOwnersAlone)
{
    // The share decides the permissions of what is written there; what
    // comes from it is this computer's to decide.
    Connect();
    for (const char *name : {"Job.qvj", "_rrf.qvl", "photo.jpg"}) {
        SCOPED_TRACE(name);
        WriteFile(src() + "/" + name, "content");
        ASSERT_EQ(job->FileOperation(atCopyFromLocalToRemoteFile, src() + "/" + name, folder + "/" + name, 0, true),
                  orSuccess);
        EXPECT_EQ(ReadFile(shareJobDir() + "/" + name), "content");
        const QString back = src() + "/back-" + name;
        ASSERT_EQ(job->FileOperation(atCopyFromRemoteToLocalFile, back, folder + "/" + name, 0, true), orSuccess);
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(back).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, QByteArray(name).startsWith("photo") ? 0644u : 0600u);
    }
}

TEST_F(SmbOps, NamesWithSpecialCharactersReachTheShareUnchanged)
{
    Connect();
    const QString name = QStringLiteral("100% sure #1 ü;@=+.txt");
    WriteFile(src() + "/" + name, "special");
    ASSERT_EQ(job->FileOperation(atCreateRemoteFolder, QString(), folder + "/ä ö", 0, true), orSuccess);
    ASSERT_EQ(job->FileOperation(atCopyFromLocalToRemoteFile, src() + "/" + name, folder + "/ä ö/" + name, 0, true),
              orSuccess)
        << log().join('\n').toStdString();
    EXPECT_EQ(ReadFile(shareJobDir() + "/ä ö/" + name), "special");
}

TEST_F(SmbOps, NamesTheShareCannotHoldAreRefusedWithoutRetries)
{
    Connect();
    WriteFile(src() + "/a.txt", "x");
    // Characters a share does not allow travel under a mapping of their own
    // (see NameFromShare); a name longer than the server's file system
    // allows stays refused.
    for (const QString &name : {QString(300, QLatin1Char('n'))}) {
        SCOPED_TRACE(name.toStdString());
        for (const TFileOperationType op : {atCopyFromLocalToRemoteFile, atCreateRemoteFolder}) {
            job->ClearRunLog();
            const QString local = op == atCreateRemoteFolder ? QString() : src() + "/a.txt";
            EXPECT_EQ(job->FileOperation(op, local, folder + "/" + name, 5, true), orERROR_LocalAccess);
            const QStringList l = log();
            EXPECT_EQ(CountStartingWith(l, "Retry after"), 0) << l.join('\n').toStdString();
            EXPECT_EQ(l.last(), "ERROR: " + SystemErrorMessage(EINVAL));
            EXPECT_EQ(job->LastJobResult.ErrorsCount, 1);
        }
    }
    EXPECT_TRUE(Entries(shareJobDir()).isEmpty()) << "no piece of a transfer stays behind";
}

TEST_F(SmbOps, DownloadTellsAMissingFileFromOneThatCannotBeRead)
{
    Connect();
    EXPECT_EQ(job->FileOperation(atCopyFromRemoteToLocalFile, src() + "/n.txt", folder + "/n.txt", 0, false),
              orERROR_RemoteAccess);
    EXPECT_TRUE(job->LastFileOperationOutcome().entryMissing);
    QDir().mkpath(shareJobDir() + "/d.txt/inside");
    EXPECT_EQ(job->FileOperation(atCopyFromRemoteToLocalFile, src() + "/d.txt", folder + "/d.txt", 0, false),
              orERROR_RemoteAccess);
    EXPECT_FALSE(job->LastFileOperationOutcome().entryMissing);
    // A share that went away is no missing file either.
    Server().stop();
    EXPECT_EQ(job->FileOperation(atCopyFromRemoteToLocalFile, src() + "/n.txt", folder + "/n.txt", 0, false),
              orERROR_RemoteAccess);
    EXPECT_FALSE(job->LastFileOperationOutcome().entryMissing);
    QString error;
    ASSERT_TRUE(Server().start(&error)) << error.toStdString();
}

TEST_F(SmbOps, ServerStoppedDuringATransferIsRetriedThenGivesUp)
{
    Connect();
    const QByteArray data = Pattern(64 << 20);
    WriteFile(src() + "/big.bin", data);
    bool stopped = false;
    ProgressWatch watch(*job, [&](int p) {
        if (!stopped && p >= 5 && p < 100) {
            stopped = true;
            Server().stop();
        }
    });
    EXPECT_EQ(job->FileOperation(atCopyFromLocalToRemoteFile, src() + "/big.bin", folder + "/big.bin", 2, true),
              orERROR_RemoteAccess);
    EXPECT_TRUE(stopped);
    const QStringList l = log();
    EXPECT_EQ(CountStartingWith(l, "Copying the file: "), 3);
    EXPECT_EQ(CountStartingWith(l, "ERROR: "), 3) << l.join('\n').toStdString();
    if (qEnvironmentVariableIsSet("QV_SHOW_LOG"))
        std::cerr << l.join('\n').toStdString() << std::endl;
    EXPECT_EQ(CountStartingWith(l, "Retry after 0 seconds."), 2);
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 3);
    EXPECT_FALSE(Exists(shareJobDir() + "/big.bin")) << "no file that looks complete";
}

TEST_F(SmbOps, ServerBackBeforeTheRetriesRunOutCompletesTheTransfer)
{
    Connect();
    job->JobOptions.Processing.IfDestinationNotAvailable_Wait_Sec = 1;
    const QByteArray data = Pattern(48 << 20);
    WriteFile(src() + "/big.bin", data);
    std::atomic<bool> stopped{false};
    ProgressWatch watch(*job, [&](int p) {
        if (!stopped && p >= 5 && p < 100) {
            Server().stop();
            stopped = true;
        }
    });
    // The server comes back once a retry has failed against the stopped one.
    std::atomic<bool> finished{false};
    QString restartError;
    std::thread restarter([&] {
        while (!finished && CountStartingWith(Untimed(job->RunLogSnapshot()), "Retry after 1 seconds.") < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!finished)
            Server().start(&restartError);
    });
    const TOperationResult r =
        job->FileOperation(atCopyFromLocalToRemoteFile, src() + "/big.bin", folder + "/big.bin", 30, true);
    finished = true;
    restarter.join();
    EXPECT_TRUE(restartError.isEmpty()) << restartError.toStdString();
    EXPECT_EQ(r, orSuccess);
    EXPECT_TRUE(stopped);
    const QStringList l = log();
    EXPECT_GE(CountStartingWith(l, "ERROR: "), 2) << l.join('\n').toStdString();
    EXPECT_EQ(CountStartingWith(l, "ERROR: "), CountStartingWith(l, "Retry after 1 seconds."));
    EXPECT_EQ(ReadFile(shareJobDir() + "/big.bin"), data);
    EXPECT_TRUE(TempEntries(shareJobDir()).isEmpty()) << "the piece of the broken transfer is removed";
}

TEST_F(SmbOps, CancelInTheMiddleOfAnUpload)
{
    Connect();
    WriteFile(src() + "/big.bin", Pattern(32 << 20));
    job->JobStatus = jsRunning;
    ProgressWatch watch(*job, [&](int p) {
        if (p > 0 && p < 100)
            job->Cancel();
    });
    EXPECT_EQ(job->FileOperation(atCopyFromLocalToRemoteFile, src() + "/big.bin", folder + "/big.bin", 5, true),
              orERROR_RemoteAccess);
    EXPECT_TRUE(QDir(shareJobDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(CountStartingWith(log(), "ERROR:"), 0);
    EXPECT_EQ(CountStartingWith(log(), "Retry"), 0);
}

TEST_F(SmbOps, RenamingAJobThatHasRunRenamesItOnTheShare)
{
    const QString ext = AppState::JobFileExtension();
    const QString oldName = jobName + "Old", newName = jobName + "New";
    WriteFile(Server().shareDir() + "/" + oldName + "/run/a.txt", "a");
    WriteFile(Server().shareDir() + "/" + oldName + ext, "job file");
    auto j = MakeJob(oldName, root.path() + "/tmp");
    UseNetworkShare(*j, Server().uncPath(), Server().user(), Server().password());
    j->LastJobResult.EndTime = 45000.5;
    ASSERT_TRUE(j->ChangeName(newName)) << Untimed(j->RunLogSnapshot()).join('\n').toStdString();
    EXPECT_EQ(j->stJobName, newName);
    EXPECT_EQ(ReadFile(Server().shareDir() + "/" + newName + "/run/a.txt"), "a");
    EXPECT_EQ(ReadFile(Server().shareDir() + "/" + newName + ext), "job file");
    EXPECT_FALSE(Exists(Server().shareDir() + "/" + oldName));
}

TEST_F(SmbOps, RenamingFailsWhenTheShareCannotBeReached)
{
    auto j = MakeJob(jobName + "Old", root.path() + "/tmp");
    UseNetworkShare(*j, QStringLiteral("smb://127.0.0.1:%1/backup").arg(Server().port() + 1), Server().user(),
                    Server().password());
    j->LastJobResult.EndTime = 45000.5;
    EXPECT_FALSE(j->ChangeName(jobName + "New"));
    EXPECT_EQ(j->stJobName, jobName + "Old");
    UseNetworkShare(*j, Server().uncPath(), Server().user(), "wrong");
    EXPECT_FALSE(j->ChangeName(jobName + "New"));
    EXPECT_EQ(j->stJobName, jobName + "Old");
}

} // namespace
