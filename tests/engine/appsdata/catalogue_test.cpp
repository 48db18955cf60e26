// The catalogue grammar, the expansion of entry variables, masks, the
// presence test and the shipped catalogue files.
#include "engine/appsdata/appcatalogue.h"
#include "engine/appsdata/appregistry.h"
#include "platform/dconf.h"
#include "support/processstate.h"
#include "support/testenv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QString home()
{
    return qEnvironmentVariable("HOME");
}

// Sets (or, with a null value, unsets) an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char *name, const QString &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    ~EnvVar()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

void makeDir(const QString &path)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

TEST(AppCatalogueGrammar, LinesBecomeApplicationsAsWritten)
{
    const struct {
        const char *what;
        QStringList lines;
        // "name|folders;..|keys;.." per application
        QStringList expected;
    } cases[] = {
        {"two applications separated by one empty line",
         {"Example Browser", "%HOME%/.example", "HKEY_CURRENT_USER\\org\\example", "", "Other", "%HOME%/o/*.ini"},
         {"Example Browser|%HOME%/.example|HKEY_CURRENT_USER\\org\\example", "Other|%HOME%/o/*.ini|"}},
        {"a second empty line opens a nameless application that owns the next lines",
         {"A", "/a", "", "", "/b", "", "C"},
         {"A|/a|", "|/b|", "C||"}},
        {"an empty first line opens a nameless application",
         {"", "/x"},
         {"|/x|"}},
        {"a lower-case root is a folder entry",
         {"A", "hkey_current_user\\org\\a", "HKEY_CURRENT_USER\\org\\a"},
         {"A|hkey_current_user\\org\\a|HKEY_CURRENT_USER\\org\\a"}},
        {"lines keep their blanks",
         {" Spaced ", " /p "},
         {" Spaced | /p |"}},
    };
    for (const auto &c : cases) {
        QList<TAppData> apps;
        ParseCatalogueLines(c.lines, QStringLiteral("Cat"), apps);
        QStringList got;
        for (const TAppData &a : apps) {
            EXPECT_EQ(a.Category, QStringLiteral("Cat")) << c.what;
            got.append(a.AppName + QLatin1Char('|') + a.Folders.join(QLatin1Char(';')) + QLatin1Char('|')
                       + a.RegistryPaths.join(QLatin1Char(';')));
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(AppCatalogueGrammar, TextEncodingsAndLineEnds)
{
    const QStringList expected = {QStringLiteral("Äpp"), QStringLiteral("/ä"), QString(), QStringLiteral("B")};
    const QString text = expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QByteArray utf16le("\xFF\xFE");
    for (QChar c : text) {
        utf16le.append(char(c.unicode() & 0xFF));
        utf16le.append(char(c.unicode() >> 8));
    }
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 without mark, CR LF", text.toUtf8()},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16 LE with mark", utf16le},
        {"LF only, no final line break", expected.join(QLatin1Char('\n')).toUtf8()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CatalogueTextLines(c.bytes), expected) << c.what;
}

class AppCatalogueTest : public ::testing::Test {
protected:
    ProcessStateGuard m_state;
    QTemporaryDir m_dir;
    void TearDown() override
    {
        ForgetAppCatalogue();
        DetectLauncherFolders();
    }
    QString Dir() const { return m_dir.path(); }
};

TEST_F(AppCatalogueTest, LoadsEveryFileByCategoryAndFailsWhenEmpty)
{
    const QString folder = Dir() + QStringLiteral("/AppDataBackupPaths");
    makeDir(folder);
    SetAppCatalogueFolder(folder);
    EXPECT_FALSE(LoadAppCatalogue()) << "no catalogue file: nothing to load";
    EXPECT_FALSE(AppCatalogueLoaded());
    TestEnv::WriteFile(folder + QStringLiteral("/Browsers.adp"), "B1\n/b1\n\nB2\n/b2\n");
    TestEnv::WriteFile(folder + QStringLiteral("/Editors.adp"), "\xEF\xBB\xBF" "E1\r\n/e1\r\n");
    TestEnv::WriteFile(folder + QStringLiteral("/notes.txt"), "N\n/n\n");
    EXPECT_TRUE(LoadAppCatalogue());
    EXPECT_TRUE(AppCatalogueLoaded());
    const QList<TAppData> apps = AppCatalogue();
    ASSERT_EQ(apps.size(), 3);
    EXPECT_EQ(apps[0].AppName, QStringLiteral("B1"));
    EXPECT_EQ(apps[0].Category, QStringLiteral("Browsers"));
    EXPECT_EQ(apps[2].AppName, QStringLiteral("E1"));
    EXPECT_EQ(apps[2].Category, QStringLiteral("Editors"));
    EXPECT_EQ(apps[2].Folders, QStringList{QStringLiteral("/e1")});
    ASSERT_NE(FindApp(apps, QStringLiteral("B2")), nullptr);
    EXPECT_EQ(FindApp(apps, QStringLiteral("b2")), nullptr) << "names match exactly";
}

TEST_F(AppCatalogueTest, ExpandsEveryVariableRule)
{
    // Steam with two user folders that both hold the game's folder.
    const QString steam = home() + QStringLiteral("/.local/share/Steam");
    makeDir(steam + QStringLiteral("/userdata/111/G/remote"));
    makeDir(steam + QStringLiteral("/userdata/222/G/remote"));
    makeDir(steam + QStringLiteral("/userdata/222/H/remote"));
    EnvVar xdgData("XDG_DATA_HOME", QString());
    EnvVar xdgCache("XDG_CACHE_HOME", QString());
    EnvVar custom("QV_APP_TEST_DIR", QStringLiteral("/opt/appdir"));
    EnvVar unset("QV_APP_TEST_UNSET", QString());
    DetectLauncherFolders();
    ASSERT_EQ(SteamInstallPath(), QDir(steam).canonicalPath());

    ASSERT_TRUE(Dconf::Load(QStringLiteral("/org/quorvane/test/"), "[/]\ndatadir='/srv/data'\n").ok);

    const QString s = SteamInstallPath();
    const struct {
        const char *what;
        QString entry;
        QString expected;
    } cases[] = {
        {"no variable: unchanged", QStringLiteral("/etc/app.conf"), QStringLiteral("/etc/app.conf")},
        {"HOME", QStringLiteral("%HOME%/.gitconfig"), home() + QStringLiteral("/.gitconfig")},
        {"letter case of the variable is ignored", QStringLiteral("%home%/x"), home() + QStringLiteral("/x")},
        {"an environment variable", QStringLiteral("%QV_APP_TEST_DIR%/a"), QStringLiteral("/opt/appdir/a")},
        {"an unset variable", QStringLiteral("%QV_APP_TEST_UNSET%/a"), QString()},
        {"XDG_CONFIG_HOME set: its value", QStringLiteral("%XDG_CONFIG_HOME%/gedit"),
         qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/gedit")},
        {"XDG_CACHE_HOME unset: its default", QStringLiteral("%XDG_CACHE_HOME%/x"), home() + QStringLiteral("/.cache/x")},
        {"XDG_DATA_HOME unset: its default", QStringLiteral("%XDG_DATA_HOME%/x"),
         home() + QStringLiteral("/.local/share/x")},
        {"only the first variable is expanded", QStringLiteral("%HOME%/%HOME%"), home() + QStringLiteral("/%HOME%")},
        {"a variable not at the start stays", QStringLiteral("/a/%HOME%"), QStringLiteral("/a/%HOME%")},
        {"no closing percent sign", QStringLiteral("%HOME/x"), QString()},
        {"SAVED_GAMES is never present", QStringLiteral("%SAVED_GAMES%/Game"), QString()},
        {"STEAM", QStringLiteral("%STEAM%/config/loginusers.vdf"), s + QStringLiteral("/config/loginusers.vdf")},
        {"STEAM_CLOUD: the first user folder that holds it", QStringLiteral("%STEAM_CLOUD%/G/remote"),
         s + QStringLiteral("/userdata/111/G/remote")},
        {"STEAM_CLOUD: a later user folder when the first lacks it", QStringLiteral("%steam_cloud%/H/remote"),
         s + QStringLiteral("/userdata/222/H/remote")},
        {"STEAM_CLOUD: no user folder holds it", QStringLiteral("%STEAM_CLOUD%/Z/remote"), QString()},
        {"UPLAY without the launcher: an unset variable", QStringLiteral("%UPLAY%/1/x"), QString()},
        {"REGISTRY: the value's text with the rest",
         QStringLiteral("%REGISTRY%/Profiles|HKEY_CURRENT_USER\\org\\quorvane\\test\\datadir"),
         QStringLiteral("/srv/data/Profiles")},
        {"REGISTRY: a missing value", QStringLiteral("%REGISTRY%/P|HKEY_CURRENT_USER\\org\\quorvane\\test\\none"),
         QString()},
        {"REGISTRY: no value path", QStringLiteral("%REGISTRY%/P"), QString()},
        {"REGISTRY: a value under another root",
         QStringLiteral("%REGISTRY%/P|HKEY_CLASSES_ROOT\\org\\quorvane\\test\\datadir"), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandAppPath(c.entry), c.expected) << c.what;

    // Without Steam, its variables name nothing.
    QDir(steam).removeRecursively();
    DetectLauncherFolders();
    EXPECT_EQ(SteamInstallPath(), QString());
    EXPECT_EQ(ExpandAppPath(QStringLiteral("%STEAM%/config")), QString());
    EXPECT_EQ(ExpandAppPath(QStringLiteral("%STEAM_CLOUD%/G/remote")), QString());
    Dconf::Reset(QStringLiteral("/org/quorvane/test/"));
}

TEST(AppCatalogueMasks, ExtensionIsComparedWithoutLetterCase)
{
    const struct {
        const char *pattern;
        const char *name;
        bool selected;
    } cases[] = {
        {"*.ini", "a.INI", true},    {"*.ini", "a.ini", true},      {"*.INI", "settings.ini", true},
        {"*.ini", "a.ini.bak", false}, {"*.ini", "ini", false},     {"*.ini", "a.inix", false},
        {"*.*", "a.txt", false},     {"*.*", "a", false},           {"*.conf", ".conf", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskSelects(QString::fromLatin1(c.pattern), QString::fromLatin1(c.name)), c.selected)
            << c.pattern << " " << c.name;
    QString folder, pattern;
    SplitMask(QStringLiteral("/home/u/.config/app/*.ini"), folder, pattern);
    EXPECT_EQ(folder, QStringLiteral("/home/u/.config/app"));
    EXPECT_EQ(pattern, QStringLiteral("*.ini"));
}

TEST_F(AppCatalogueTest, PresenceNeedsAFolderOrAKey)
{
    makeDir(Dir() + QStringLiteral("/present"));
    TestEnv::WriteFile(Dir() + QStringLiteral("/file.conf"), "x");
    ASSERT_TRUE(Dconf::Load(QStringLiteral("/org/quorvane/presence/"), "[/]\nk=1\n").ok);
    const struct {
        const char *what;
        QStringList folders;
        QStringList keys;
        bool present;
    } cases[] = {
        {"an existing folder", {Dir() + QStringLiteral("/missing"), Dir() + QStringLiteral("/present")}, {}, true},
        {"a file alone", {Dir() + QStringLiteral("/file.conf")}, {}, false},
        {"a mask alone", {Dir() + QStringLiteral("/*.conf")}, {}, false},
        {"an existing key", {}, {QStringLiteral("HKEY_CURRENT_USER\\org\\quorvane\\presence")}, true},
        {"a missing key", {}, {QStringLiteral("HKEY_CURRENT_USER\\org\\quorvane\\absent")}, false},
        {"a key under another root", {}, {QStringLiteral("HKEY_CLASSES_ROOT\\org\\quorvane\\presence")}, false},
        {"a key under HKEY_USERS", {}, {QStringLiteral("HKEY_USERS\\org\\quorvane\\presence")}, false},
        {"a variable that does not expand", {QStringLiteral("%SAVED_GAMES%/x")}, {}, false},
    };
    for (const auto &c : cases) {
        TAppData app;
        app.AppName = QString::fromLatin1(c.what);
        app.Folders = c.folders;
        app.RegistryPaths = c.keys;
        EXPECT_EQ(IsAppPresent(app), c.present) << c.what;
    }
    Dconf::Reset(QStringLiteral("/org/quorvane/presence/"));
}

// Every shipped catalogue file: the grammar holds, the entries are Linux
// paths with this system's variables, the keys name dconf folders.
TEST(ShippedCatalogue, EveryFileIsAValidLinuxCatalogue)
{
    const QString folder = TestEnv::SourceDir() + QStringLiteral("/data/AppDataBackupPaths");
    QDirIterator it(folder, {QStringLiteral("*.adp")}, QDir::Files);
    static const QRegularExpression variable(QStringLiteral("^%([A-Z_]+)%"));
    const QStringList knownVariables = {QStringLiteral("HOME"),          QStringLiteral("XDG_CONFIG_HOME"),
                                        QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CACHE_HOME"),
                                        QStringLiteral("XDG_STATE_HOME"), QStringLiteral("STEAM"),
                                        QStringLiteral("STEAM_CLOUD")};
    QList<TAppData> all;
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = f.readAll();
        const QStringList lines = CatalogueTextLines(bytes);
        const std::string where = path.toStdString();
        ASSERT_FALSE(lines.isEmpty()) << where;
        EXPECT_FALSE(lines.first().isEmpty()) << where << ": the first line names an application";
        for (qsizetype i = 1; i < lines.size(); ++i)
            EXPECT_FALSE(lines[i].isEmpty() && lines[i - 1].isEmpty()) << where << ": two empty lines at " << i + 1;
        EXPECT_FALSE(lines.last().isEmpty()) << where << ": ends with an empty line";
        QList<TAppData> apps;
        ParseCatalogueLines(lines, QFileInfo(path).completeBaseName(), apps);
        for (const TAppData &app : apps) {
            const std::string name = where + ": " + app.AppName.toStdString();
            EXPECT_FALSE(app.AppName.trimmed().isEmpty()) << name;
            EXPECT_FALSE(app.AppName.contains(QLatin1Char('/'))) << name << ": a name is a folder name";
            EXPECT_FALSE(app.Folders.isEmpty() && app.RegistryPaths.isEmpty()) << name << ": no entry";
            for (const QString &entry : app.Folders) {
                const std::string e = name + ": " + entry.toStdString();
                EXPECT_FALSE(entry.contains(QLatin1Char('\\'))) << e << ": backslash path";
                EXPECT_FALSE(entry.contains(QLatin1Char(':'))) << e << ": drive or Windows path";
                EXPECT_FALSE(entry.startsWith(QLatin1String("hkey_"), Qt::CaseInsensitive)) << e;
                const QRegularExpressionMatch m = variable.match(entry);
                ASSERT_TRUE(m.hasMatch() || entry.startsWith(QLatin1Char('/'))) << e << ": neither variable nor root";
                if (m.hasMatch()) {
                    EXPECT_TRUE(knownVariables.contains(m.captured(1))) << e << ": unknown variable";
                }
                EXPECT_EQ(entry.trimmed(), entry) << e << ": blanks at an end";
                EXPECT_FALSE(entry.contains(QStringLiteral("//"))) << e;
                if (entry.contains(QLatin1Char('*'))) {
                    EXPECT_TRUE(entry.contains(QStringLiteral("/*.")) && entry.count(QLatin1Char('*')) == 1
                                && !entry.endsWith(QStringLiteral("*.*")))
                        << e << ": a mask is <folder>/*.ext";
                }
            }
            for (const QString &key : app.RegistryPaths) {
                const std::string k = name + ": " + key.toStdString();
                EXPECT_TRUE(key.startsWith(QLatin1String("HKEY_CURRENT_USER\\"))) << k << ": user keys only";
                EXPECT_FALSE(DconfFolderOfKey(key).isEmpty()) << k << ": names no dconf folder";
            }
            all.append(app);
        }
    }
    EXPECT_GE(files, 5);
    EXPECT_GE(all.size(), 40);
    QStringList names;
    for (const TAppData &a : all) {
        EXPECT_FALSE(names.contains(a.AppName)) << "two applications named " << a.AppName.toStdString();
        names.append(a.AppName);
    }
}

} // namespace
