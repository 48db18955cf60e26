// Settings keys on the private session bus's dconf database: existence,
// values, save, rename and load, and the error lines of a failed save.
#include "engine/appsdata/appregistry.h"
#include "jobs/jobkinds.h"
#include "platform/dconf.h"
#include "support/processstate.h"
#include "support/testenv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("HKEY_CURRENT_USER\\org\\quorvane\\reg\\app");
const QString kFolder = QStringLiteral("/org/quorvane/reg/app/");

QString dump(const QString &folder)
{
    const Dconf::Result r = Dconf::Dump(folder);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    return r.output;
}

class RegistryTest : public ::testing::Test {
protected:
    ProcessStateGuard m_state;
    QTemporaryDir m_dir;
    TJob_AppsData m_job{QStringLiteral("Job")};
    void SetUp() override
    {
        Dconf::Reset(QStringLiteral("/org/quorvane/reg/"));
        ASSERT_TRUE(Dconf::Load(kFolder, "[/]\nname='gedit'\n\n[sub]\nsize=12\n").ok);
    }
    void TearDown() override
    {
        Dconf::Reset(QStringLiteral("/org/quorvane/reg/"));
        qunsetenv("QV_DCONF");
    }
    qint32 Errors() const
    {
        qint32 e = 0, w = 0;
        m_job.RunLogCounts(e, w);
        return e;
    }
    QString LastLine() const { return m_job.RunLogSnapshot().value(m_job.RunLogSnapshot().size() - 1); }
};

TEST_F(RegistryTest, KeyPathsMapToDconfFolders)
{
    const struct {
        QString key;
        QString folder;
    } cases[] = {
        {QStringLiteral("HKEY_CURRENT_USER\\org\\gnome\\gedit"), QStringLiteral("/org/gnome/gedit/")},
        {QStringLiteral("HKEY_LOCAL_MACHINE\\org\\gnome\\desktop"), QStringLiteral("/org/gnome/desktop/")},
        {QStringLiteral("HKEY_USERS\\org\\gnome"), QString()},
        {QStringLiteral("HKEY_CLASSES_ROOT\\org\\gnome"), QString()},
        {QStringLiteral("hkey_current_user\\org\\gnome"), QString()},
        {QStringLiteral("HKEY_CURRENT_USER"), QString()},
        {QStringLiteral("HKEY_CURRENT_USERX\\org"), QString()},
        {QStringLiteral("HKEY_CURRENT_USER\\org\\\\gnome"), QString()},
        {QStringLiteral("HKEY_CURRENT_USER\\org/x"), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DconfFolderOfKey(c.key), c.folder) << c.key.toStdString();
}

TEST_F(RegistryTest, ExistenceAndValues)
{
    EXPECT_TRUE(RegistryKeyExists(kKey));
    EXPECT_TRUE(RegistryKeyExists(kKey + QStringLiteral("\\sub")));
    EXPECT_FALSE(RegistryKeyExists(kKey + QStringLiteral("\\none")));
    EXPECT_FALSE(RegistryKeyExists(QStringLiteral("HKEY_CLASSES_ROOT\\org\\quorvane\\reg\\app")));
    EXPECT_EQ(ReadRegistryPathString(kKey + QStringLiteral("\\name")), QStringLiteral("gedit"));
    EXPECT_EQ(ReadRegistryPathString(kKey + QStringLiteral("\\sub\\size")), QString()) << "not text";
    EXPECT_EQ(ReadRegistryPathString(kKey + QStringLiteral("\\missing")), QString());
    const struct {
        const char *variant;
        const char *text;
    } literals[] = {{"'plain'", "plain"}, {"'it\\'s'", "it's"}, {"\"dq\"", "dq"}, {"@s 'typed'", "typed"},
                    {"'a\\\\b'", "a\\b"}, {"5", ""},           {"['a']", ""}};
    for (const auto &l : literals)
        EXPECT_EQ(Dconf::StringOfVariant(QString::fromUtf8(l.variant)), QString::fromUtf8(l.text)) << l.variant;
}

TEST_F(RegistryTest, SaveRenameAndLoadKeepEveryValue)
{
    const QString hive = m_dir.path() + QStringLiteral("/0.rgh");
    ASSERT_TRUE(SaveRegKey(m_job, kKey, hive));
    const QString saved = QString::fromUtf8(TestEnv::ReadFile(hive));
    EXPECT_TRUE(saved.contains(QStringLiteral("name='gedit'"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("size=12"))) << saved.toStdString();

    // The user changes the settings; the rename keeps them under the new name.
    ASSERT_TRUE(Dconf::Load(kFolder, "[/]\nname='changed'\nextra=true\n").ok);
    const QString before = dump(kFolder);
    const QString leaf = QStringLiteral("app - RENAMED ON 2024-05-01 14;30;00");
    ASSERT_TRUE(RenameRegKey(m_job, kKey, leaf));
    EXPECT_FALSE(RegistryKeyExists(kKey));
    EXPECT_EQ(dump(QStringLiteral("/org/quorvane/reg/") + leaf + QLatin1Char('/')), before);

    // Loaded back: exactly the saved values, nothing of the changed ones.
    ASSERT_TRUE(RestoreRegKey(m_job, kKey, hive));
    EXPECT_EQ(dump(kFolder), saved);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(RegistryTest, FailedSavesAreCountedWithTheirCodes)
{
    const QString hive = m_dir.path() + QStringLiteral("/0.rgh");
    const struct {
        const char *what;
        const char *program;
        QString key;
        QString line;
    } cases[] = {
        {"dconf cannot be started", "/nonexistent/dconf", kKey, QStringLiteral("Unable to save the registry key. [E1]")},
        {"the dump fails", "/bin/false", kKey, QStringLiteral("Unable to save the registry key. [E2]")},
        {"another root", "", QStringLiteral("HKEY_CLASSES_ROOT\\x"), QStringLiteral("SaveRegKey1 HKEY_CLASSES_ROOT\\x")},
    };
    int expectedErrors = 0;
    for (const auto &c : cases) {
        if (*c.program)
            qputenv("QV_DCONF", c.program);
        else
            qunsetenv("QV_DCONF");
        EXPECT_FALSE(SaveRegKey(m_job, c.key, hive)) << c.what;
        EXPECT_EQ(Errors(), ++expectedErrors) << c.what;
        EXPECT_TRUE(LastLine().endsWith(QStringLiteral("ERROR: ") + c.line)) << c.what << ": " << LastLine().toStdString();
        EXPECT_FALSE(QFile::exists(hive)) << c.what;
    }
    qunsetenv("QV_DCONF");
    // A failed rename or load is reported by its caller: logged, not counted.
    EXPECT_FALSE(RenameRegKey(m_job, QStringLiteral("HKEY_CLASSES_ROOT\\x"), QStringLiteral("y")));
    EXPECT_FALSE(RestoreRegKey(m_job, QStringLiteral("HKEY_LOCAL_MACHINE\\org\\x"), hive));
    EXPECT_EQ(Errors(), expectedErrors);
    EXPECT_TRUE(RegistryKeyExists(kKey)) << "nothing was changed";
}

} // namespace
