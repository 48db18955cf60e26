// quorvane-cli on an application-data job of the shipped catalogue: the
// catalogue listing, create --apps, backup, an in-place restore of the
// chosen application and the removal, with its settings key on the private
// session bus.
#include "clitestfixture.h"
#include "platform/dconf.h"

#include <QFileInfo>

namespace {

class CliAppsDataTest : public CliTest {
protected:
    // The settings service of the private bus keeps its database below the
    // test process's configuration folder: the programs read it there too.
    QStringList Env() const { return {QStringLiteral("XDG_CONFIG_HOME=") + qEnvironmentVariable("XDG_CONFIG_HOME")}; }
    QString Gedit() const { return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/gedit"); }
    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(CliAppsDataTest, CreateBackupRestoreInPlaceAndRemove)
{
    QDir(Gedit()).removeRecursively();
    Write(Gedit() + QStringLiteral("/accels"), "backed up");
    ASSERT_TRUE(Dconf::Load(QStringLiteral("/org/gnome/gedit/"), "[preferences/editor]\ntabs-size=uint32 4\n").ok);

    CliResult r = Cli({QStringLiteral("apps")}, Env());
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_TRUE(r.OutLines().contains(QStringLiteral("Development\tgedit\tpresent"))) << r;
    EXPECT_TRUE(r.OutLines().contains(QStringLiteral("Browsers\tFirefox\tnot present"))) << r;

    const QString dest = Dir(QStringLiteral("dest"));
    const struct {
        const char *what;
        QStringList args;
        int exitCode;
        const char *err;
    } refused[] = {
        {"an application the catalogue lacks", {"create", "Bad", "--apps", "No Such App", "--to", dest}, 64,
         "The catalogue has no application \"No Such App\""},
        {"files options", {"create", "Bad", "--apps", "gedit", "--to", dest, "--type", "full"}, 64,
         "takes no --source, backup type"},
        {"no application", {"create", "Bad", "--apps", " , ", "--to", dest}, 64, "--apps"},
    };
    for (const auto &c : refused) {
        r = Cli(c.args, Env());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << r;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << c.what << r;
    }

    r = Cli({QStringLiteral("create"), QStringLiteral("Ed"), QStringLiteral("--apps"), QStringLiteral("gedit"),
             QStringLiteral("--to"), dest},
            Env());
    ASSERT_EQ(r.exitCode, 0) << r;
    r = Cli({QStringLiteral("backup"), QStringLiteral("Ed")}, Env());
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(Read(dest + QStringLiteral("/Ed/gedit/0/gedit/accels")), "backed up");
    EXPECT_TRUE(Read(dest + QStringLiteral("/Ed/gedit/0.rgh")).contains("tabs-size=uint32 4"));

    // The user's settings change; the restore brings the backed-up ones back.
    Write(Gedit() + QStringLiteral("/accels"), "changed");
    ASSERT_TRUE(Dconf::Load(QStringLiteral("/org/gnome/gedit/"), "[preferences/editor]\ntabs-size=uint32 8\n").ok);
    r = Cli({QStringLiteral("restore"), QStringLiteral("Ed"), QStringLiteral("--latest"), QStringLiteral("--to"),
             Dir(QStringLiteral("out"))},
            Env());
    EXPECT_EQ(r.exitCode, 64) << "applications are restored in place" << r;
    r = Cli({QStringLiteral("restore"), QStringLiteral("Ed"), QStringLiteral("--apps"), QStringLiteral("Firefox")}, Env());
    EXPECT_EQ(r.exitCode, 64) << r;
    EXPECT_TRUE(r.err.contains(QStringLiteral("The backup holds no application \"Firefox\""))) << r;
    EXPECT_EQ(Read(Gedit() + QStringLiteral("/accels")), "changed") << "nothing restored yet";

    r = Cli({QStringLiteral("restore"), QStringLiteral("Ed"), QStringLiteral("--apps"), QStringLiteral("gedit")}, Env());
    EXPECT_EQ(r.exitCode, 1) << "a restore always ends with its renaming warning" << r;
    EXPECT_EQ(Read(Gedit() + QStringLiteral("/accels")), "backed up");
    EXPECT_EQ(Dconf::Read(QStringLiteral("/org/gnome/gedit/preferences/editor/tabs-size")).output.trimmed(),
              QStringLiteral("uint32 4"));
    const QStringList aside =
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).entryList({QStringLiteral("gedit - RENAMED ON *")}, QDir::Dirs);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(Read(qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/') + aside.first() + QStringLiteral("/accels")),
              "changed");

    r = Cli({QStringLiteral("remove"), QStringLiteral("Ed")}, Env());
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/Ed")));
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/Ed.qvj")));
    Dconf::Reset(QStringLiteral("/org/gnome/"));
}

} // namespace
