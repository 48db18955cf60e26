// The job kind registry as the runner of this build uses it: a kind runs on
// the engine registered for it, under the job's lock, and a kind without an
// engine is refused with its own event instead of pretending to run.
#include "app/jobrunlock.h"
#include "apptestfixture.h"

#include "engine/common/jobkindengine.h"
#include "engine/common/jobkindregistry.h"
#include "engine/common/jobworker.h"
#include "platform/folders.h"
#include "support/lockholder.h"

namespace {

class JobKindRegistryTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(Folders::DataFolder()));
    }
    void TearDown() override
    {
        RegisterBuiltInParts(); // whatever a test registered goes
        CoreTest::TearDown();
    }
    static QStringList EventTexts()
    {
        QStringList texts;
        for (const QString &line : PendingEvents::TakeAll())
            texts << line.mid(line.indexOf(QStringLiteral(": ")) + 2);
        return texts;
    }
};

// An engine that records what it is asked and keeps the run's end for the test.
class RecordingEngine : public JobKindEngine {
public:
    QStringList Calls;
    std::function<void()> Finished;
    bool LockFreeDuringBackup = true;

    bool Backup(TJob &job, std::function<void()> finished) override
    {
        Calls << QStringLiteral("backup ") + job.stJobName;
        LockFreeDuringBackup = ForeignLockHolder::IsFree(JobLock::LockFilePath(Folders::DataFolder(), job.stJobName));
        job.JobStatus = jsRunning;
        Finished = std::move(finished);
        return true;
    }
    bool BeginRestore(TJob &) override { return false; }
    RestorePointList ReadRestorePoints(TJob &) override { return {}; }
    void AbandonRestore(TJob &) override {}
    void CancelRestore(TJob &) override {}
    bool StartRestore(TJob &, const RestorePointList &, int, const QString &, const QString &,
                      std::function<void()>) override
    {
        return false;
    }
    bool Remove(TJob &job) override
    {
        Calls << QStringLiteral("remove ") + job.stJobName;
        return true;
    }
    bool NeedsElevationForBackup(const TJob &) const override { return false; }
    bool CanPause(const TJob &) const override { return false; }
    bool IsRunInProgress(const TJob &) const override { return false; }
};

struct RefusalCase {
    const char *name;
    TJobKind kind;
    bool registered; // false: the kind said nothing about itself
    const char *text;
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class KindWithoutEngine : public JobKindRegistryTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(KindWithoutEngine, IsRefusedWithItsEventAndCountsAsCancelled)
{
    const RefusalCase &c = GetParam();
    if (!c.registered) {
        JobKinds::Register(c.kind, JobKindEntry());
    } else if (JobKindEntry entry = JobKinds::Find(c.kind); entry.Engine) {
        // A build without the kind's engine refuses it with the kind's text.
        entry.Engine.reset();
        JobKinds::Register(c.kind, entry);
    }
    std::unique_ptr<TJob> job = CreateJobOfKind(c.kind, QStringLiteral("Other"));
    ASSERT_TRUE(job);
    const QString text = QString::fromUtf8(c.text);
    std::unique_ptr<JobRunner> runner = CreateEngineJobRunner();
    PendingEvents::TakeAll();

    ASSERT_TRUE(job->SetWaiting());
    EXPECT_EQ(runner->StartBackup(*job), BackupStart::KindUnavailable);
    EXPECT_EQ(job->JobStatus.load(), jsNone) << "never left waiting";
    EXPECT_TRUE(job->LastJobResult.Cancelled);
    EXPECT_NE(job->LastJobResult.StartTime, 0) << "the start counts as served";
    EXPECT_TRUE(job->LastJobResult.Log.ToStringList().join(QLatin1Char('\n')).contains(text));
    EXPECT_EQ(EventTexts(), QStringList{text + QStringLiteral(" (Other)")});
    EXPECT_FALSE(JobWorker::IsRunning(*job));

    EXPECT_FALSE(runner->RemoveBackups(*job));
    EXPECT_EQ(EventTexts(), QStringList{text + QStringLiteral(" (Other)")});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KindWithoutEngine,
    ::testing::Values(RefusalCase{"DriveImage", jkDriveImage, true, "Drive image jobs cannot run in this build."},
                      RefusalCase{"Unregistered", jkAppsData, false, "This kind of job cannot run in this build."}),
    [](const auto &i) { return std::string(i.param.name); });

TEST_F(JobKindRegistryTest, ApplicationDataRunsWithoutElevation)
{
    // The built-in kind has its engine: its jobs are no longer refused, and
    // reading the user's own settings needs no administrator rights.
    TJob &apps = AddJob<TJob_AppsData>(QStringLiteral("Apps"));
    EXPECT_NE(JobKinds::EngineOf(apps), nullptr);
    EXPECT_FALSE(JobKinds::NeedsElevationForBackup(apps));
    EXPECT_FALSE(JobKinds::ScheduledNeedsElevation(apps));
}

TEST_F(JobKindRegistryTest, RegisteredEngineRunsTheKindUnderTheJobsLock)
{
    // One registration line makes application data a kind that runs.
    auto engine = std::make_shared<RecordingEngine>();
    JobKindEntry entry;
    entry.Engine = engine;
    JobKinds::Register(jkAppsData, entry);
    TJob &apps = AddJob<TJob_AppsData>(QStringLiteral("Apps"));
    std::unique_ptr<JobRunner> runner = CreateEngineJobRunner();
    const QString lockFile = JobLock::LockFilePath(Folders::DataFolder(), QStringLiteral("Apps"));

    ASSERT_TRUE(apps.SetWaiting());
    EXPECT_EQ(runner->StartBackup(apps), BackupStart::Started);
    EXPECT_EQ(engine->Calls, QStringList{QStringLiteral("backup Apps")});
    EXPECT_FALSE(engine->LockFreeDuringBackup) << "the engine runs with the job's lock held";
    EXPECT_FALSE(ForeignLockHolder::IsFree(lockFile)) << "held until the run ends";
    EXPECT_FALSE(JobKinds::CanPause(apps)) << "the engine's answer, not the job's flag";
    ASSERT_TRUE(engine->Finished);
    engine->Finished = nullptr; // the run's end lets the lock go
    EXPECT_TRUE(ForeignLockHolder::IsFree(lockFile));

    apps.JobStatus = jsNone;
    EXPECT_TRUE(runner->RemoveBackups(apps));
    EXPECT_EQ(engine->Calls.last(), QStringLiteral("remove Apps"));
}

TEST_F(JobKindRegistryTest, AnotherProcessHoldingTheJobKeepsItsEngineIdle)
{
    auto engine = std::make_shared<RecordingEngine>();
    JobKindEntry entry;
    entry.Engine = engine;
    JobKinds::Register(jkFilesAndFolders, entry);
    TJob &docs = AddJob(QStringLiteral("Docs"));
    ForeignLockHolder other;
    ASSERT_TRUE(other.Hold(JobLock::LockFilePath(Folders::DataFolder(), QStringLiteral("Docs"))));
    std::unique_ptr<JobRunner> runner = CreateEngineJobRunner();

    ASSERT_TRUE(docs.SetWaiting());
    EXPECT_EQ(runner->StartBackup(docs), BackupStart::Locked);
    EXPECT_TRUE(engine->Calls.isEmpty());
    EXPECT_EQ(docs.JobStatus.load(), jsNone);
}

} // namespace
