// Application-data backups and restores end to end, on the destination kind
// the program runs against: a private HOME with one application's folder,
// file and mask entries and a settings key on the private bus.
#include "app/compositionroot.h"
#include "base/appstate.h"
#include "base/datetime.h"
#include "base/events.h"
#include "base/textfile.h"
#include "engine/appsdata/appcatalogue.h"
#include "engine/appsdata/appsbackuprun.h"
#include "engine/appsdata/appsremove.h"
#include "engine/appsdata/appsrestorerun.h"
#include "engine/common/jobworker.h"
#include "jobs/jobkinds.h"
#include "options/options.h"
#include "platform/dconf.h"
#include "platform/folders.h"
#include "support/permissionchecks.h"
#include "support/processstate.h"
#include "support/testdestination.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <functional>
#include <fstream>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kApp = QStringLiteral("TestApp");
const QString kKeyFolder = QStringLiteral("/org/quorvane/e2e/testapp/");

class AppsRunTest : public ::testing::TestWithParam<std::string> {
protected:
    ProcessStateGuard m_state;
    QTemporaryDir m_dir;
    std::unique_ptr<TestDestination> m_dest = MakeTestDestination(GetParam());
    std::unique_ptr<TJob_AppsData> m_job;
    QByteArray m_oldHome = qgetenv("HOME");
    QDateTime m_stamp = QDateTime(QDate(2024, 5, 1), QTime(14, 30, 0));
    int m_mtime = 0;

    QString Home() const { return m_dir.path() + QStringLiteral("/home"); }
    QString Config() const { return Home() + QStringLiteral("/.config/testapp"); }
    QString Share() const { return Home() + QStringLiteral("/.local/share/testapp"); }
    QString AppDest() const { return m_dest->FilesFolder() + QStringLiteral("/Job/") + kApp; }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_dest);
        ProcessStateGuard::Reset();
        RegisterBuiltInParts();
        for (const char *d : {"/data", "/logs", "/tmp", "/home", "/catalogue"})
            ASSERT_TRUE(QDir().mkpath(m_dir.path() + QLatin1String(d)));
        qputenv("HOME", Home().toUtf8());
        Folders::SetDataFolderOverride(m_dir.path() + QStringLiteral("/data"));
        Options().Logging.PathForLogFiles = m_dir.path() + QStringLiteral("/logs");
        Options().General.PathForTempFiles = m_dir.path() + QStringLiteral("/tmp");
        Options().Processing.IfDestinationNotAvailable_Retry_Times = 1;
        Options().Processing.IfDestinationNotAvailable_Wait_Sec = 0;
        Clock::SetOverride([t = m_stamp] { return t; });
        TestEnv::WriteFile(m_dir.path() + QStringLiteral("/catalogue/Tests.adp"),
                           "Other\n%HOME%/.other\n\n"
                           "TestApp\n%HOME%/.config/testapp\n%HOME%/.testapprc\n%HOME%/.local/share/testapp/*.ini\n"
                           "%SAVED_GAMES%/TestApp\nHKEY_CURRENT_USER\\org\\quorvane\\e2e\\testapp\n"
                           "HKEY_CURRENT_USER\\org\\quorvane\\e2e\\gone\n");
        SetAppCatalogueFolder(m_dir.path() + QStringLiteral("/catalogue"));
        Dconf::Reset(QStringLiteral("/org/quorvane/e2e/"));
        QString error;
        ASSERT_TRUE(m_dest->SetUp(m_dir.path(), &error)) << error.toStdString();
        m_job = std::make_unique<TJob_AppsData>(QStringLiteral("Job"));
        m_dest->Apply(m_job->DestinationSettings);
        m_job->AppNames = {kApp, QStringLiteral("Not In The Catalogue")};
    }

    void TearDown() override
    {
        if (m_job) {
            m_job->Cancel();
            JobWorker::WaitForRunToEnd(*m_job, 120000);
        }
        Dconf::Reset(QStringLiteral("/org/quorvane/e2e/"));
        ForgetAppCatalogue();
        qputenv("HOME", m_oldHome);
    }

    void Write(const QString &path, const QByteArray &data)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(data), data.size());
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2023, 1, 1), QTime(8, 0)).addSecs(++m_mtime),
                                  QFileDevice::FileModificationTime));
    }
    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // A state list, sorted (the walk follows the file system's order).
    QStringList List(const QString &relative)
    {
        try {
            QStringList lines = ReadTextLines(AppDest() + QLatin1Char('/') + relative);
            lines.sort();
            return lines;
        } catch (...) {
            return {QStringLiteral("<unreadable>")};
        }
    }

    void NextStamp()
    {
        m_stamp = m_stamp.addSecs(3600);
        Clock::SetOverride([t = m_stamp] { return t; });
    }
    QString RunBackup()
    {
        NextStamp();
        PendingEvents::TakeAll();
        EXPECT_TRUE(Backup(*m_job));
        EXPECT_TRUE(JobWorker::WaitForRunToEnd(*m_job, 120000));
        EXPECT_EQ(m_job->JobStatus.load(), jsNone);
        return m_job->RunLogSnapshot().join(QLatin1Char('\n'));
    }
    QString RunRestore(const QStringList &apps, bool sameSecond = false)
    {
        if (!sameSecond)
            NextStamp();
        EXPECT_TRUE(BeginRestore(*m_job));
        const RestorePointList list = ReadRestorePoints(*m_job);
        EXPECT_TRUE(list.ok) << list.error.toStdString();
        EXPECT_TRUE(list.itemsInPlace);
        QStringList names;
        for (const RestorePoint &p : list.points)
            names.append(p.folderName);
        EXPECT_EQ(names, m_job->AppNames);
        EXPECT_TRUE(StartRestore(*m_job, apps));
        EXPECT_TRUE(JobWorker::WaitForRunToEnd(*m_job, 120000));
        EXPECT_EQ(m_job->JobStatus.load(), jsNone);
        return m_job->RunLogSnapshot().join(QLatin1Char('\n'));
    }
    qint32 Errors() const
    {
        qint32 e = 0, w = 0;
        m_job->RunLogCounts(e, w);
        return e;
    }
    void MakeSource()
    {
        Write(Config() + QStringLiteral("/a.txt"), "a1");
        Write(Config() + QStringLiteral("/sub/b.txt"), "b1");
        Write(Home() + QStringLiteral("/.testapprc"), "rc1");
        Write(Share() + QStringLiteral("/x.ini"), "x1");
        Write(Share() + QStringLiteral("/y.INI"), "y1");
        Write(Share() + QStringLiteral("/z.txt"), "not selected");
        ASSERT_TRUE(Dconf::Load(kKeyFolder, "[/]\ntheme='dark'\n").ok);
    }
};

TEST_P(AppsRunTest, BackupChangeBackupAndRestoreInPlace)
{
    MakeSource();
    QString log = RunBackup();
    EXPECT_TRUE(log.contains(QStringLiteral("Backup job \"Job\" is finished. Files copied: 5."))) << log.toStdString();
    EXPECT_EQ(Errors(), 0) << log.toStdString();
    EXPECT_EQ(Read(AppDest() + QStringLiteral("/0/testapp/sub/b.txt")), "b1");
    EXPECT_EQ(Read(AppDest() + QStringLiteral("/1/.testapprc")), "rc1");
    EXPECT_EQ(Read(AppDest() + QStringLiteral("/2/y.INI")), "y1");
    EXPECT_FALSE(QFile::exists(AppDest() + QStringLiteral("/2/z.txt")));
    EXPECT_EQ(List(QStringLiteral("0/_rf.qvl")), (QStringList{"testapp/a.txt", "testapp/sub/b.txt"}));
    EXPECT_EQ(List(QStringLiteral("0/_rd.qvl")), (QStringList{"testapp", "testapp/sub"}));
    EXPECT_EQ(List(QStringLiteral("0/_rft.qvl")).size(), 2);
    EXPECT_TRUE(Read(AppDest() + QStringLiteral("/0.rgh")).contains("theme='dark'"));
    EXPECT_FALSE(QFile::exists(AppDest() + QStringLiteral("/1.rgh"))) << "a missing key has no copy";
    EXPECT_TRUE(QFile::exists(m_dest->FilesFolder() + QStringLiteral("/Job.qvj")));
    EXPECT_FALSE(QFile::exists(m_dest->FilesFolder() + QStringLiteral("/Job/_startflag.qvl")));
    EXPECT_TRUE(QFileInfo(m_dest->FilesFolder() + QStringLiteral("/Job/Not In The Catalogue")).isDir());

    // Changed, added and deleted at the source.
    Write(Config() + QStringLiteral("/a.txt"), "a2");
    Write(Config() + QStringLiteral("/c.txt"), "c2");
    QDir(Config() + QStringLiteral("/sub")).removeRecursively();
    QFile::remove(Share() + QStringLiteral("/y.INI"));
    ASSERT_TRUE(Dconf::Load(kKeyFolder, "[/]\ntheme='light'\n").ok);
    log = RunBackup();
    EXPECT_TRUE(log.contains(QStringLiteral("Files copied: 2."))) << log.toStdString();
    EXPECT_EQ(Read(AppDest() + QStringLiteral("/0/testapp/a.txt")), "a2");
    EXPECT_FALSE(QFileInfo::exists(AppDest() + QStringLiteral("/0/testapp/sub"))) << "deleted at the source";
    EXPECT_FALSE(QFile::exists(AppDest() + QStringLiteral("/2/y.INI")));
    EXPECT_EQ(List(QStringLiteral("0/_rd.qvl")), QStringList{"testapp"});
    EXPECT_TRUE(Read(AppDest() + QStringLiteral("/0.rgh")).contains("theme='light'"));

    // Nothing changed: nothing copied.
    log = RunBackup();
    EXPECT_TRUE(log.contains(QStringLiteral("Backup job \"Job\" is finished. Files copied: 0.\n")) ||
                log.contains(QStringLiteral("Backup job \"Job\" is finished. Files copied: 0.")))
        << log.toStdString();

    // The user changes everything again, then restores the backup.
    Write(Config() + QStringLiteral("/a.txt"), "a3");
    Write(Config() + QStringLiteral("/local-only.txt"), "mine");
    Write(Home() + QStringLiteral("/.testapprc"), "rc3");
    Write(Share() + QStringLiteral("/x.ini"), "x3");
    ASSERT_TRUE(Dconf::Load(kKeyFolder, "[/]\ntheme='changed'\n").ok);
    log = RunRestore({kApp});
    EXPECT_EQ(Errors(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Restore job \"Job\" is finished with warnings."))) << log.toStdString();

    const QString suffix = QStringLiteral(" - RENAMED ON ") + m_stamp.toString(QStringLiteral("yyyy-MM-dd hh;mm;ss"));
    // As backed up.
    EXPECT_EQ(Read(Config() + QStringLiteral("/a.txt")), "a2");
    EXPECT_EQ(Read(Config() + QStringLiteral("/c.txt")), "c2");
    EXPECT_FALSE(QFile::exists(Config() + QStringLiteral("/local-only.txt")));
    EXPECT_EQ(Read(Home() + QStringLiteral("/.testapprc")), "rc1");
    EXPECT_EQ(Read(Share() + QStringLiteral("/x.ini")), "x1");
    EXPECT_EQ(Dconf::Read(kKeyFolder + QStringLiteral("theme")).output.trimmed(), QStringLiteral("'light'"));
    // Nothing lost: the present data moved aside.
    EXPECT_EQ(Read(Config() + suffix + QStringLiteral("/a.txt")), "a3");
    EXPECT_EQ(Read(Config() + suffix + QStringLiteral("/local-only.txt")), "mine");
    EXPECT_EQ(Read(Home() + QStringLiteral("/.testapprc") + suffix), "rc3");
    EXPECT_EQ(Read(Share() + QStringLiteral("/x.ini") + suffix), "x3");
    EXPECT_EQ(Read(Share() + QStringLiteral("/z.txt")), "not selected");
    EXPECT_EQ(Dconf::Read(QStringLiteral("/org/quorvane/e2e/testapp") + suffix + QStringLiteral("/theme")).output.trimmed(),
              QStringLiteral("'changed'"));

    // A second restore in the same second cannot move the data aside again:
    // it stops with an error instead of overwriting the moved data.
    log = RunRestore({kApp}, true);
    EXPECT_GE(Errors(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: Unable to rename the directory. ") + Config())) << log.toStdString();
    EXPECT_EQ(Read(Config() + suffix + QStringLiteral("/a.txt")), "a3");
}

TEST_P(AppsRunTest, AnUnreadableFolderKeepsItsCopy)
{
    PermissionChecks permissions;
    ASSERT_TRUE(permissions.Active());
    MakeSource();
    RunBackup();
    ASSERT_EQ(Errors(), 0);
    const QString sub = Config() + QStringLiteral("/sub");
    ASSERT_TRUE(QFile::setPermissions(sub, QFileDevice::Permissions()));
    QFile::remove(Share() + QStringLiteral("/x.ini"));
    const QString log = RunBackup();
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_GE(Errors(), 1) << log.toStdString();
    EXPECT_EQ(Read(AppDest() + QStringLiteral("/0/testapp/sub/b.txt")), "b1") << log.toStdString();
    EXPECT_EQ(List(QStringLiteral("0/_rf.qvl")), (QStringList{"testapp/a.txt", "testapp/sub/b.txt"}));
    EXPECT_EQ(List(QStringLiteral("0/_rd.qvl")), (QStringList{"testapp", "testapp/sub"}));
    // A file that was read and found gone is removed.
    EXPECT_FALSE(QFile::exists(AppDest() + QStringLiteral("/2/x.ini")));
}

TEST_P(AppsRunTest, AnUnfinishedBackupIsNotRestoredAndIsRedoneWhole)
{
    MakeSource();
    RunBackup();
    // A run that stopped midway leaves its flag.
    TestEnv::WriteFile(m_dest->FilesFolder() + QStringLiteral("/Job/_startflag.qvl"), "");
    ASSERT_TRUE(BeginRestore(*m_job));
    const RestorePointList list = ReadRestorePoints(*m_job);
    EXPECT_FALSE(list.ok);
    EXPECT_TRUE(list.error.contains(QStringLiteral("Last backup job was cancelled"))) << list.error.toStdString();
    EXPECT_EQ(m_job->JobStatus.load(), jsNone);
    EXPECT_TRUE(m_job->LastJobResult.Cancelled);
    EXPECT_EQ(Read(Config() + QStringLiteral("/a.txt")), "a1") << "nothing restored";

    const QString log = RunBackup();
    EXPECT_TRUE(log.contains(QStringLiteral("We have to remove the previous backup."))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Files copied: 5."))) << log.toStdString();
    EXPECT_FALSE(QFile::exists(m_dest->FilesFolder() + QStringLiteral("/Job/_startflag.qvl")));
}

TEST_P(AppsRunTest, AnApplicationAddedAfterTheFirstBackupIsBackedUpWhole)
{
    MakeSource();
    Write(Home() + QStringLiteral("/.other/o.txt"), "o1");
    m_job->AppNames = {QStringLiteral("Other")};
    RunBackup();
    ASSERT_EQ(Errors(), 0);
    EXPECT_EQ(Read(m_dest->FilesFolder() + QStringLiteral("/Job/Other/0/.other/o.txt")), "o1");
    m_job->AppNames = {QStringLiteral("Other"), kApp};
    const QString log = RunBackup();
    EXPECT_EQ(Errors(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Files copied: 5."))) << log.toStdString();
    EXPECT_EQ(Read(AppDest() + QStringLiteral("/0/testapp/sub/b.txt")), "b1");
    EXPECT_EQ(Read(AppDest() + QStringLiteral("/1/.testapprc")), "rc1");
    EXPECT_EQ(Read(AppDest() + QStringLiteral("/2/x.ini")), "x1");
}

TEST_P(AppsRunTest, ChangesAreFoundByTimeAndHiddenFilesOnlyInFoldersAreSkipped)
{
    MakeSource();
    Write(Config() + QStringLiteral("/.hidden"), "h1");
    // The run's own temporary folder inside a backed-up folder stays out.
    Options().General.PathForTempFiles = Config() + QStringLiteral("/tmp");
    Options().Processing.SkipHiddenSystemFiles = true;
    QString log = RunBackup();
    ASSERT_EQ(Errors(), 0) << log.toStdString();
    EXPECT_FALSE(QFile::exists(AppDest() + QStringLiteral("/0/testapp/.hidden"))) << "hidden in a folder entry";
    EXPECT_EQ(Read(AppDest() + QStringLiteral("/1/.testapprc")), "rc1") << "a hidden file entry is still copied";
    EXPECT_FALSE(QFileInfo::exists(AppDest() + QStringLiteral("/0/testapp/tmp")));
    EXPECT_EQ(List(QStringLiteral("0/_rd.qvl")), (QStringList{"testapp", "testapp/sub"}));

    const QString a = Config() + QStringLiteral("/a.txt");
    const QString b = Config() + QStringLiteral("/sub/b.txt");
    const QDateTime aTime = QFileInfo(a).lastModified();
    const QDateTime bTime = QFileInfo(b).lastModified();
    {
        // a: the same content, one millisecond later; b: new content, the same time.
        QFile fa(a);
        ASSERT_TRUE(fa.open(QIODevice::ReadWrite));
        ASSERT_TRUE(fa.setFileTime(aTime.addMSecs(1), QFileDevice::FileModificationTime));
        QFile fb(b);
        ASSERT_TRUE(fb.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fb.write("b2");
        fb.flush();
        ASSERT_TRUE(fb.setFileTime(bTime, QFileDevice::FileModificationTime));
    }
    TestEnv::WriteFile(AppDest() + QStringLiteral("/0/testapp/a.txt"), "spoiled copy");
    log = RunBackup();
    EXPECT_TRUE(log.contains(QStringLiteral("Files copied: 1."))) << log.toStdString();
    EXPECT_EQ(Read(AppDest() + QStringLiteral("/0/testapp/a.txt")), "a1") << "copied again for its new time";
    EXPECT_EQ(Read(AppDest() + QStringLiteral("/0/testapp/sub/b.txt")), "b1") << "same time: not copied";
}

TEST_P(AppsRunTest, SettingsKeysFollowTheDatabase)
{
    MakeSource();
    RunBackup();
    ASSERT_TRUE(QFile::exists(AppDest() + QStringLiteral("/0.rgh")));
    // The key is gone on this computer: its copy goes too.
    ASSERT_TRUE(Dconf::Reset(kKeyFolder).ok);
    RunBackup();
    EXPECT_EQ(Errors(), 0);
    EXPECT_FALSE(QFile::exists(AppDest() + QStringLiteral("/0.rgh")));

    // Back up the key again, then restore onto a computer without it: the
    // key is made and loaded, nothing renamed.
    ASSERT_TRUE(Dconf::Load(kKeyFolder, "[/]\ntheme='dark'\n").ok);
    RunBackup();
    ASSERT_TRUE(Dconf::Reset(kKeyFolder).ok);
    const QString log = RunRestore({kApp});
    EXPECT_EQ(Errors(), 0) << log.toStdString();
    EXPECT_EQ(Dconf::Read(kKeyFolder + QStringLiteral("theme")).output.trimmed(), QStringLiteral("'dark'"));
    EXPECT_FALSE(log.contains(QStringLiteral("Renaming the registry key:"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Restoring the registry key: HKEY_CURRENT_USER\\org\\quorvane\\e2e\\testapp")))
        << log.toStdString();
}

TEST_P(AppsRunTest, RestoreOntoAComputerWithoutTheApplicationsFolders)
{
    MakeSource();
    RunBackup();
    QDir(Config()).removeRecursively();
    QDir(Share()).removeRecursively();
    QFile::remove(Home() + QStringLiteral("/.testapprc"));
    const QString log = RunRestore({kApp});
    EXPECT_EQ(Errors(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("WARNING: The source does not exist: ") + Config())) << log.toStdString();
    EXPECT_EQ(Read(Config() + QStringLiteral("/sub/b.txt")), "b1");
    EXPECT_EQ(Read(Home() + QStringLiteral("/.testapprc")), "rc1");
    EXPECT_EQ(Read(Share() + QStringLiteral("/x.ini")), "x1") << "the mask's folder is made";
    EXPECT_EQ(Read(Share() + QStringLiteral("/y.INI")), "y1");
    EXPECT_TRUE(log.contains(QStringLiteral("Restore job \"Job\" is finished with warnings."))) << log.toStdString();
}

// Names as the file system holds them (any bytes but "/" and NUL) come back
// byte for byte, in folder and mask entries alike.
TEST_P(AppsRunTest, EveryFileNameIsBackedUpAndRestored)
{
    namespace fs = std::filesystem;
    MakeSource();
    const QByteArray names[] = {"line\nfeed.txt", "carriage\rreturn", "caf\xE9.txt", "\xFF\xFE two bytes",
                                "colon: star* ask?.txt", "sub\nfolder \xE9/inner\x1B.txt"};
    const fs::path config(Config().toStdString());
    const fs::path share(Share().toStdString());
    const auto writeRaw = [](const fs::path &path, const QByteArray &data) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(data.constData(), data.size());
    };
    for (const QByteArray &name : names)
        writeRaw(config / name.toStdString(), "content of " + name);
    writeRaw(share / "caf\xE9.INI", "latin ini");
    // The tree without what a restore moved aside.
    const auto rawTree = [](const fs::path &root) {
        std::map<std::string, std::string> tree;
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(root)) {
            if (e.path().filename().string().find(" - RENAMED ON ") != std::string::npos)
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            tree[e.path().lexically_relative(root).string()] =
                e.is_directory() ? "<dir>" : std::string(std::istreambuf_iterator<char>(in), {});
        }
        return tree;
    };
    const auto configBefore = rawTree(config);
    const auto shareBefore = rawTree(share);

    QString log = RunBackup();
    ASSERT_EQ(Errors(), 0) << log.toStdString();
    fs::remove_all(config);
    fs::remove(share / "caf\xE9.INI");
    log = RunRestore({kApp});
    EXPECT_EQ(Errors(), 0) << log.toStdString();
    EXPECT_EQ(rawTree(config), configBefore);
    EXPECT_EQ(rawTree(share), shareBefore);
    // Qt cannot name bytes that are not UTF-8: the test's folders go here.
    fs::remove_all(fs::path(Home().toStdString()));
    fs::remove_all(fs::path(m_dest->FilesFolder().toStdString()));
}

TEST_P(AppsRunTest, ARunThatCannotStartWritesNothing)
{
    MakeSource();
    const struct {
        const char *what;
        std::function<void()> arrange;
        const char *event;
    } cases[] = {
        {"no catalogue",
         [this] {
             QDir().mkpath(m_dir.path() + QStringLiteral("/empty"));
             SetAppCatalogueFolder(m_dir.path() + QStringLiteral("/empty"));
         },
         "\"Job\" backup is cancelled: Loading supported application data."},
        {"no destination", [this] { m_dest->ApplyUnreachable(m_job->DestinationSettings); },
         "\"Job\" backup is cancelled:"},
    };
    for (const auto &c : cases) {
        SetUp();
        MakeSource();
        c.arrange();
        RunBackup();
        const QStringList events = PendingEvents::TakeAll();
        EXPECT_TRUE(m_job->LastJobResult.Cancelled) << c.what;
        EXPECT_TRUE(events.join(QLatin1Char('\n')).contains(QString::fromUtf8(c.event)))
            << c.what << ": " << events.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(m_dest->FilesFolder() + QStringLiteral("/Job.qvj"))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(AppDest())) << c.what;
        TearDown();
    }
}

TEST_P(AppsRunTest, RemoveDeletesTheBackup)
{
    MakeSource();
    RunBackup();
    ASSERT_TRUE(QFileInfo(AppDest()).isDir());
    EXPECT_TRUE(Remove(*m_job));
    EXPECT_FALSE(QFileInfo::exists(m_dest->FilesFolder() + QStringLiteral("/Job")));
    EXPECT_FALSE(QFileInfo::exists(m_dest->FilesFolder() + QStringLiteral("/Job.qvj")));
}

INSTANTIATE_TEST_SUITE_P(Destination, AppsRunTest, ::testing::Values(SelectedTestDestinationKind()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

} // namespace
