// The image tool against real file systems: ext4 images mounted through
// loop devices, a local folder and the test Samba share as targets, and
// bsdtar as the independent reader of the images it writes.
#include "servers/samba_server.h"
#include "support/stopatopen.h"
#include "support/testenv.h"
#include "tools/imagetestutil.h"
#include "tools/wbadmin/versionstore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>

namespace {

QString host()
{
    return QString::fromStdString(VersionStore::HostName());
}

int tool(const QStringList &args, QString *out, const QByteArray &input = {}, const QStringList &env = {})
{
    return RunProgram(ToolPath(), args, out, input, env);
}

QStringList versionIds(const QString &output)
{
    QStringList ids;
    const QRegularExpression re(QStringLiteral("^Version identifier: (\\S+)$"), QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(output); it.hasNext();)
        ids << it.next().captured(1);
    return ids;
}

QString imageFile(const QString &targetFolder, const QString &id, int volume)
{
    return QStringLiteral("%1/QuorvaneImages/%2/%3/volume-%4.tar.zst").arg(targetFolder, host(), id).arg(volume);
}

class WbadminTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_scratch = m_dir.path();
        m_target = m_scratch + QStringLiteral("/target");
        ASSERT_TRUE(QDir().mkpath(m_target));
    }
    // Qt cannot remove names that are not UTF-8 (the trees hold some).
    void TearDown() override { RunProgram(QStringLiteral("rm"), {QStringLiteral("-rf"), m_scratch}); }
    QString path(const QString &name) const { return m_scratch + QLatin1Char('/') + name; }

    QTemporaryDir m_dir{TestEnv::Root() + QStringLiteral("/wbadmin-XXXXXX")};
    QString m_scratch;
    QString m_target;
};

TEST_F(WbadminTest, TwoFileSystemsAreImagedWholeAndOnlyTheirOwn)
{
    LoopFileSystem one(path(QStringLiteral("images")), path(QStringLiteral("one")));
    LoopFileSystem two(path(QStringLiteral("images")), path(QStringLiteral("two")));
    ASSERT_TRUE(one.ok()) << one.error().toStdString();
    ASSERT_TRUE(two.ok()) << two.error().toStdString();
    QString error;
    ASSERT_TRUE(PopulateTree(one.path(), &error)) << error.toStdString();
    ASSERT_TRUE(PopulateTree(two.path(), &error)) << error.toStdString();
    // Another file system mounted inside the first stays out of its image.
    ASSERT_TRUE(QDir().mkpath(one.path() + QStringLiteral("/nested")));
    auto expectedOne = TreeSnapshot(one.path());
    const auto expectedTwo = TreeSnapshot(two.path());
    LoopFileSystem nested(path(QStringLiteral("images")), one.path() + QStringLiteral("/nested"), 16);
    ASSERT_TRUE(nested.ok()) << nested.error().toStdString();
    TestEnv::WriteFile(nested.path() + QStringLiteral("/inner.txt"), "not part of one");

    QString out;
    ASSERT_EQ(tool({QStringLiteral("start"), QStringLiteral("backup"), QStringLiteral("-backupTarget:") + m_target,
                    QStringLiteral("-include:%1,%2").arg(one.path(), two.path()), QStringLiteral("-allCritical"),
                    QStringLiteral("-quiet")},
                   &out),
              0)
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral(", copied (")) && out.contains(QStringLiteral("%)."))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("ERROR"))) << out.toStdString();
    const QStringList ids = versionIds(out);
    ASSERT_EQ(ids.size(), 1) << out.toStdString();

    struct Volume {
        int number;
        QString name;
        std::map<std::string, std::string> expected;
    };
    expectedOne.erase("nested");
    for (const Volume &v : {Volume{1, QStringLiteral("one"), expectedOne}, Volume{2, QStringLiteral("two"), expectedTwo}}) {
        SCOPED_TRACE(v.name.toStdString());
        const QString image = imageFile(m_target, ids[0], v.number);
        QString listing;
        ASSERT_EQ(RunProgram(QStringLiteral("bsdtar"), {QStringLiteral("-tvf"), image}, &listing), 0) << listing.toStdString();
        // Three names of one file: its data once, two links to it.
        EXPECT_EQ(listing.count(QRegularExpression(QStringLiteral("\\nh\\S* .* (docs/a\\.txt|docs/hard1\\.txt|music/hard2\\.txt) "
                                                                  "link to (docs/a\\.txt|docs/hard1\\.txt|music/hard2\\.txt)\\n"))),
                  2)
            << listing.toStdString();
        EXPECT_TRUE(listing.contains(QStringLiteral("music/link-to-a -> ../docs/a.txt"))) << listing.toStdString();
        EXPECT_TRUE(listing.contains(QRegularExpression(QStringLiteral("\\ncrw\\S* .* 1,3 .* null-device"))))
            << listing.toStdString();
        EXPECT_TRUE(listing.contains(QRegularExpression(QStringLiteral("\\np\\S* .* pipe\\n")))) << listing.toStdString();
        EXPECT_FALSE(listing.contains(QStringLiteral("inner.txt"))) << listing.toStdString();

        // bsdtar restores the image as root would from a live system.
        const QString extracted = path(QStringLiteral("bsdtar-") + v.name);
        QDir().mkpath(extracted);
        QString x;
        ASSERT_EQ(RunProgram(QStringLiteral("bsdtar"), {QStringLiteral("-xpf"), image, QStringLiteral("-C"), extracted}, &x), 0)
            << x.toStdString();
        auto actual = TreeSnapshot(extracted);
        actual.erase("nested");
        EXPECT_EQ(SnapshotDifferences(v.expected, actual), "");
        EXPECT_LT(AllocatedBytes(extracted + QStringLiteral("/sparse.img")), 4 * 1024 * 1024);
    }

    // The tool's own recovery puts each volume where it was mounted.
    const QString restored = path(QStringLiteral("restored"));
    ASSERT_EQ(tool({QStringLiteral("start"), QStringLiteral("recovery"), QStringLiteral("-version:") + ids[0],
                    QStringLiteral("-backupTarget:") + m_target, QStringLiteral("-recoveryTarget:") + restored},
                   &out),
              0)
        << out.toStdString();
    auto actualOne = TreeSnapshot(restored + one.path());
    actualOne.erase("nested");
    EXPECT_EQ(SnapshotDifferences(expectedOne, actualOne), "");
    EXPECT_EQ(SnapshotDifferences(expectedTwo, TreeSnapshot(restored + two.path())), "");
    EXPECT_LT(AllocatedBytes(restored + two.path() + QStringLiteral("/sparse.img")), 4 * 1024 * 1024);
}

TEST_F(WbadminTest, VersionsAreKeptAndDeletedOldestFirst)
{
    const QString source = path(QStringLiteral("source"));
    TestEnv::WriteFile(source + QStringLiteral("/file.txt"), "content");
    QString out;
    QStringList made;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(tool({QStringLiteral("start"), QStringLiteral("backup"), QStringLiteral("-backupTarget:") + m_target,
                        QStringLiteral("-include:") + source, QStringLiteral("-quiet")},
                       &out),
                  0)
            << out.toStdString();
        made << versionIds(out);
    }
    ASSERT_EQ(made.size(), 3);
    ASSERT_EQ(QSet<QString>(made.begin(), made.end()).size(), 3) << "every version has an id of its own";
    const QStringList versions = {QStringLiteral("get"), QStringLiteral("versions"), QStringLiteral("-backupTarget:") + m_target};
    ASSERT_EQ(tool(versions, &out), 0);
    EXPECT_EQ(versionIds(out), made);

    struct Case {
        const char *keep;
        int exitCode;
        QStringList remaining;
    };
    const Case cases[] = {
        {"x", 64, made},
        {"-1", 64, made},
        {"2", 0, made.mid(1)},
        {"2", 0, made.mid(1)},
        {"0", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keep);
        EXPECT_EQ(tool({QStringLiteral("delete"), QStringLiteral("backup"), QStringLiteral("-backupTarget:") + m_target,
                        QStringLiteral("-keepVersions:") + QLatin1String(c.keep), QStringLiteral("-quiet")},
                       &out),
                  c.exitCode)
            << out.toStdString();
        ASSERT_EQ(tool(versions, &out), 0);
        EXPECT_EQ(versionIds(out), c.remaining);
    }
    EXPECT_FALSE(QFileInfo::exists(m_target + QStringLiteral("/QuorvaneImages"))) << "nothing of the tool is left";

    // A job that never ran has no folder yet: no versions, nothing to delete.
    const QString never = QStringLiteral("-backupTarget:") + path(QStringLiteral("never-made"));
    EXPECT_EQ(tool({QStringLiteral("get"), QStringLiteral("versions"), never}, &out), 0) << out.toStdString();
    EXPECT_TRUE(versionIds(out).isEmpty());
    EXPECT_FALSE(out.contains(QStringLiteral("ERROR"))) << out.toStdString();
    EXPECT_EQ(tool({QStringLiteral("delete"), QStringLiteral("backup"), never, QStringLiteral("-keepVersions:0")}, &out), 0)
        << out.toStdString();
    // A backup still needs its target.
    EXPECT_EQ(tool({QStringLiteral("start"), QStringLiteral("backup"), never, QStringLiteral("-include:") + source}, &out), 2);
    EXPECT_TRUE(out.contains(QStringLiteral("ERROR The backup storage location does not exist"))) << out.toStdString();
}

TEST_F(WbadminTest, StopJobEndsARunningBackupWithoutAVersion)
{
    const QString source = path(QStringLiteral("source"));
    TestEnv::WriteFile(source + QStringLiteral("/a.txt"), QByteArray(100000, 'a'));
    TestEnv::WriteFile(source + QStringLiteral("/stop-here.bin"), QByteArray(100000, 'b'));
    QString out;
    EXPECT_EQ(tool({QStringLiteral("stop"), QStringLiteral("job"), QStringLiteral("-quiet")}, &out), 2);
    EXPECT_TRUE(out.contains(QStringLiteral("There is no backup or recovery operation in progress."))) << out.toStdString();

    QProcess running;
    running.setProcessChannelMode(QProcess::MergedChannels);
    QStringList env = QProcess::systemEnvironment();
    env << StopAtOpen::Environment(QStringLiteral("stop-here"));
    running.setEnvironment(env);
    running.start(ToolPath(), {QStringLiteral("start"), QStringLiteral("backup"), QStringLiteral("-backupTarget:") + m_target,
                               QStringLiteral("-include:") + source, QStringLiteral("-quiet")});
    ASSERT_TRUE(running.waitForStarted());
    ASSERT_TRUE(StopAtOpen::WaitUntilStopped(running.processId()));

    // While it runs, a second operation is refused and the first is listed nowhere.
    EXPECT_EQ(tool({QStringLiteral("start"), QStringLiteral("backup"), QStringLiteral("-backupTarget:") + m_target,
                    QStringLiteral("-include:") + source},
                   &out),
              4);
    EXPECT_TRUE(out.contains(QStringLiteral("Another backup or recovery operation is in progress."))) << out.toStdString();
    EXPECT_EQ(tool({QStringLiteral("get"), QStringLiteral("versions"), QStringLiteral("-backupTarget:") + m_target}, &out), 0);
    EXPECT_TRUE(versionIds(out).isEmpty()) << out.toStdString();

    EXPECT_EQ(tool({QStringLiteral("stop"), QStringLiteral("job"), QStringLiteral("-quiet")}, &out), 0) << out.toStdString();
    ::kill(pid_t(running.processId()), SIGCONT);
    ASSERT_TRUE(running.waitForFinished(60000));
    const QString ran = QString::fromUtf8(running.readAll());
    EXPECT_EQ(running.exitCode(), 3) << ran.toStdString();
    EXPECT_TRUE(ran.contains(QStringLiteral("The backup operation was stopped."))) << ran.toStdString();
    EXPECT_TRUE(QDir(m_target + QStringLiteral("/QuorvaneImages/") + host()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << "the unfinished version is removed";
}

TEST_F(WbadminTest, WithoutRootTheToolSaysAccessDeniedOrReportsWhatItCannotRead)
{
    // A tree that the user nobody can reach, with one file it cannot read.
    QTemporaryDir open(QStringLiteral("/tmp/qv-wbadmin-XXXXXX"));
    ASSERT_TRUE(open.isValid());
    QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::WriteOther);
    const QString source = open.path() + QStringLiteral("/source");
    TestEnv::WriteFile(source + QStringLiteral("/readable.txt"), "everyone");
    TestEnv::WriteFile(source + QStringLiteral("/secret.txt"), "root only");
    QFile::setPermissions(source + QStringLiteral("/secret.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString target = open.path() + QStringLiteral("/target");
    QDir().mkpath(target);
    QFile::setPermissions(target, QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther
                                      | QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QStringList asNobody = {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                  QStringLiteral("--clear-groups"), ToolPath(), QStringLiteral("start"),
                                  QStringLiteral("backup"), QStringLiteral("-backupTarget:") + target,
                                  QStringLiteral("-include:") + source};
    const QStringList tmp = {QStringLiteral("TMPDIR=") + open.path()};

    QString out;
    EXPECT_EQ(RunProgram(QStringLiteral("setpriv"), asNobody, &out, {}, tmp), 5) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Access denied. You must be a member"))) << out.toStdString();

    EXPECT_EQ(RunProgram(QStringLiteral("setpriv"), asNobody, &out, {}, tmp + QStringList{QStringLiteral("WBADMIN_UNPRIVILEGED=1")}), 1)
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("ERROR The file could not be read: ") + source + QStringLiteral("/secret.txt")))
        << out.toStdString();
    const QStringList ids = versionIds(out);
    ASSERT_EQ(ids.size(), 1) << "the rest of the volume is a version: " << out.toStdString();
    QString listing;
    ASSERT_EQ(RunProgram(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), imageFile(target, ids[0], 1)}, &listing), 0);
    EXPECT_TRUE(listing.contains(QStringLiteral("readable.txt")));
    EXPECT_FALSE(listing.contains(QStringLiteral("secret.txt"))) << "no empty stand-in for the unreadable file";
}

TEST_F(WbadminTest, APasswordOnTheCommandLineIsRefused)
{
    QString out;
    EXPECT_EQ(tool({QStringLiteral("get"), QStringLiteral("versions"), QStringLiteral("-backupTarget:\\\\127.0.0.1\\backup"),
                    QStringLiteral("-user:someone"), QStringLiteral("-password:visible")},
                   &out),
              2);
    EXPECT_TRUE(out.contains(QStringLiteral("ERROR A password is not taken on the command line"))) << out.toStdString();
}

TEST_F(WbadminTest, AShareIsATargetWithThePasswordFromStandardInputOrTheEnvironment)
{
    SambaServer &smb = SambaServer::Shared();
    QString error;
    ASSERT_TRUE(smb.start(&error)) << error.toStdString();
    // Two volumes, as for a local target.
    LoopFileSystem one(path(QStringLiteral("images")), path(QStringLiteral("one")));
    LoopFileSystem two(path(QStringLiteral("images")), path(QStringLiteral("two")));
    ASSERT_TRUE(one.ok()) << one.error().toStdString();
    ASSERT_TRUE(two.ok()) << two.error().toStdString();
    QString populateError;
    ASSERT_TRUE(PopulateTree(one.path(), &populateError)) << populateError.toStdString();
    ASSERT_TRUE(PopulateTree(two.path(), &populateError)) << populateError.toStdString();
    const QString source = one.path();
    const auto expected = TreeSnapshot(one.path());
    const auto expectedTwo = TreeSnapshot(two.path());
    const QString shareTarget = QStringLiteral("-backupTarget:") + smb.uncPath();
    const QString user = QStringLiteral("-user:") + smb.user();

    struct Case {
        const char *how;
        QStringList passwordArgs;
        QByteArray input;
        QStringList env;
    };
    const Case cases[] = {
        {"standard input", {QStringLiteral("-password:-")}, smb.password().toUtf8() + '\n', {}},
        {"environment", {}, {}, {QStringLiteral("WBADMIN_PASSWORD=") + smb.password()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        QString out;
        ASSERT_EQ(tool(QStringList{QStringLiteral("start"), QStringLiteral("backup"), shareTarget, user} + c.passwordArgs
                           + QStringList{QStringLiteral("-include:") + one.path() + QLatin1Char(',') + two.path(),
                                         QStringLiteral("-quiet")},
                       &out, c.input, c.env),
                  0)
            << out.toStdString() << smb.log().toStdString();
        const QStringList ids = versionIds(out);
        ASSERT_EQ(ids.size(), 1);
        // The share's own folder holds an image bsdtar reads.
        QString listing;
        EXPECT_EQ(RunProgram(QStringLiteral("bsdtar"), {QStringLiteral("-tvf"), imageFile(smb.shareDir(), ids[0], 1)}, &listing), 0)
            << listing.toStdString();
        EXPECT_EQ(listing.count(QStringLiteral(" link to ")), 2) << listing.toStdString();

        const QString restored = path(QStringLiteral("restored-") + QString::fromLatin1(c.how).split(QLatin1Char(' ')).first());
        ASSERT_EQ(tool(QStringList{QStringLiteral("start"), QStringLiteral("recovery"), QStringLiteral("-version:") + ids[0],
                                   shareTarget, user}
                           + c.passwordArgs + QStringList{QStringLiteral("-recoveryTarget:") + restored},
                       &out, c.input, c.env),
                  0)
            << out.toStdString();
        EXPECT_EQ(SnapshotDifferences(expected, TreeSnapshot(restored + source)), "");
        EXPECT_EQ(SnapshotDifferences(expectedTwo, TreeSnapshot(restored + two.path())), "");
        QString second;
        EXPECT_EQ(RunProgram(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), imageFile(smb.shareDir(), ids[0], 2)}, &second), 0);
        EXPECT_TRUE(second.contains(QStringLiteral("music/list.txt"))) << second.toStdString();
    }

    QString out;
    EXPECT_EQ(tool({QStringLiteral("get"), QStringLiteral("versions"), shareTarget, user, QStringLiteral("-password:-")}, &out,
                   QByteArray("wrong\n")),
              2);
    EXPECT_TRUE(out.contains(QStringLiteral("ERROR "))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("wrong"))) << "the password is never shown";
    RunProgram(QStringLiteral("rm"), {QStringLiteral("-rf"), smb.shareDir() + QStringLiteral("/QuorvaneImages")});
}

} // namespace
