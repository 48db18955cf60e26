// The window stays responsive while a job copies a file: the worker
// reports its progress without waiting for the window, and the window's
// event loop goes on serving timers and repaints during the copy. The copy
// of the source file holds at a gate in the middle (half done) until the
// test has seen the window serve it, so the check needs neither a large
// file nor a copy slow enough.
#include "app/applicationcore.h"
#include "app/compositionroot.h"
#include "app/coreservices.h"
#include "app/jobrunner.h"
#include "options/options.h"
#include "base/appstate.h"
#include "base/datetime.h"
#include "base/events.h"
#include "engine/common/jobworker.h"
#include "gui/shell/jobslistmodel.h"
#include "gui/shell/mainwindow.h"
#include "jobs/jobkinds.h"
#include "platform/folders.h"
#include "storage/storageconnector.h"
#include "storage/storagesession.h"
#include "support/testenv.h"
#include "support/windowstate.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// Where the held copy waits: the worker reaches it, the test opens it.
class Gate {
public:
    void Reach()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_reached = true;
        m_changed.wait(lock, [this] { return m_open; });
    }
    bool Reached()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reached;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_open = false;
};

// The local destination as its connector opens it, except that the copy
// of one file reports half its progress and holds at the gate before it
// copies for real.
class GatedCopySession : public StorageSession {
public:
    GatedCopySession(std::unique_ptr<StorageSession> inner, QString heldFile, Gate &gate)
        : m_inner(std::move(inner)), m_heldFile(std::move(heldFile)), m_gate(gate)
    {
    }

    QString ShownPath(const QString &remotePath) const override { return m_inner->ShownPath(remotePath); }
    void PrepareAttempt(FileOperationContext &ctx) override { m_inner->PrepareAttempt(ctx); }
    TOperationResult Perform(FileOperationContext &ctx, TFileOperationType op, const QString &localPath,
                             const QString &remotePath) override
    {
        if (op == atCopyFromLocalToRemoteFile && localPath == m_heldFile) {
            ctx.Progress(50);
            m_gate.Reach();
        }
        return m_inner->Perform(ctx, op, localPath, remotePath);
    }
    std::optional<bool> FolderExists(const QString &remotePath) override { return m_inner->FolderExists(remotePath); }
    void AttemptFailed(FileOperationContext &ctx) override { m_inner->AttemptFailed(ctx); }
    void OperationFinished(FileOperationContext &ctx, bool cancelled) override
    {
        m_inner->OperationFinished(ctx, cancelled);
    }
    void Disconnect() override { m_inner->Disconnect(); }

private:
    std::unique_ptr<StorageSession> m_inner;
    const QString m_heldFile;
    Gate &m_gate;
};

// The local connector, handing out gated sessions.
class GatedConnector : public StorageConnector {
public:
    GatedConnector(std::shared_ptr<StorageConnector> real, QString heldFile, Gate &gate)
        : m_real(std::move(real)), m_heldFile(std::move(heldFile)), m_gate(gate)
    {
    }
    ConnectorCapabilities Capabilities() const override { return m_real->Capabilities(); }
    StorageConnection Connect(StorageHost &host) override
    {
        StorageConnection c = m_real->Connect(host);
        if (c.session)
            c.session = std::make_unique<GatedCopySession>(std::move(c.session), m_heldFile, m_gate);
        return c;
    }

private:
    std::shared_ptr<StorageConnector> m_real;
    const QString m_heldFile;
    Gate &m_gate;
};

class Responsiveness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        RegisterBuiltInParts();
        Folders::SetDataFolderOverride(m_dir.filePath(QStringLiteral("data")));
        for (const char *d : {"data", "logs", "temp", "src", "dest"})
            QDir().mkpath(m_dir.filePath(QLatin1String(d)));
        Options().Logging.PathForLogFiles = m_dir.filePath(QStringLiteral("logs"));
        Options().General.PathForTempFiles = m_dir.filePath(QStringLiteral("temp"));
    }
    QString Path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    // Holds the copy of `file` at `gate` (the guard puts the real
    // connector back).
    void HoldCopyOf(const QString &file, Gate &gate)
    {
        RegisterStorageConnector(dtLocalOrExternalDrive,
                                 std::make_shared<GatedConnector>(FindStorageConnector(dtLocalOrExternalDrive), file, gate));
    }

    WindowStateGuard m_state;
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/qvresp-XXXXXX")};
};
} // namespace

TEST_F(Responsiveness, WindowKeepsServingItsEventsWhileAJobCopiesAFile)
{
    const QString held = Path("src") + QStringLiteral("/held.bin");
    const QByteArray content = QByteArray("held in the middle of its copy ").repeated(1000);
    {
        QFile f(held);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(content), content.size());
    }
    Gate gate;
    HoldCopyOf(held, gate);

    CoreServices services;
    services.Runner = CreateEngineJobRunner(); // the real files engine
    ApplicationCore core(services);
    auto &job = static_cast<TJob_FilesAndFolders &>(
        *core.Jobs().Add(std::make_unique<TJob_FilesAndFolders>(QStringLiteral("Held"))));
    job.Settings.Sources.List = {Path("src") + QStringLiteral("/*")};
    job.Settings.Backup.BackupType = btFull;
    job.DestinationSettings.DestinationType = dtLocalOrExternalDrive;
    job.DestinationSettings.LocalOrExternalDrive.Disk = Path("dest");
    job.DestinationSettings.LocalOrExternalDrive.Subfolder = QStringLiteral("/");
    job.SetDerivedFields();

    TfrmMainQuorvane window(core);
    window.SetFirstShowHandler([] {});
    window.show();

    // What the window's event loop did while the job ran.
    int timerTicksWhileRunning = 0;
    int repaintsMidCopy = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (job.JobStatus.load() == jsRunning)
            ++timerTicksWhileRunning;
    });
    QObject::connect(window.JobsModel(), &JobsListModel::JobsRepaintRequested, [&] {
        const int percent = job.CurrentFileOperationProgress.load();
        if (job.JobStatus.load() == jsRunning && job.CurrentFileOperationType.load() == atCopyFromLocalToRemoteFile &&
            percent > 0 && percent < 100)
            ++repaintsMidCopy;
    });
    timer.start();

    window.SelectRow(0);
    window.ActionBackup->trigger();
    ASSERT_EQ(job.JobStatus.load(), jsWaiting);
    core.tick(); // starts the worker
    // The copy holds until the window has served a repaint of it and its
    // own timer has fired meanwhile (the time limit only ends a broken run).
    const bool served = QTest::qWaitFor(
        [&] { return gate.Reached() && repaintsMidCopy > 0 && timerTicksWhileRunning > 0; }, 60000);
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return job.JobStatus.load() == jsNone && !JobWorker::IsRunning(job); },
                                60000));
    timer.stop();
    EXPECT_TRUE(gate.Reached()) << "the copy never reached the gate";
    EXPECT_TRUE(served) << "repaints mid-copy: " << repaintsMidCopy << ", timer ticks: " << timerTicksWhileRunning;

    EXPECT_FALSE(job.LastJobResult.Cancelled) << job.RunLogSnapshot().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(job.LastJobResult.ErrorsCount, 0);
    // The copy arrived.
    bool copied = false;
    QDirIterator it(Path("dest"), {QStringLiteral("held.bin")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        copied = (f.open(QIODevice::ReadOnly) && f.readAll() == content) || copied;
    }
    EXPECT_TRUE(copied);
    EXPECT_GT(window.JobsModel()->ServedRepaints(), 0);
}
