// The layer order of src/: the rules on a table of includes, and every
// #include of the source tree against them.
#include "layers/layerrules.h"
#include "support/testenv.h"

#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <vector>

using namespace Layers;

namespace {

// ---- the rules ----

TEST(LayerRules, EveryFileBelongsToTheUnitOfItsFolder)
{
    const struct {
        const char *path;
        const char *unit;
    } cases[] = {
        {"base/datetime.h", "base"},
        {"jobs/jobrename.cpp", "jobs"},
        {"storage/localfs/localcopy.cpp", "storage"},
        {"engine/common/jobworker.h", "engine/common"},
        {"engine/files/backuprun.cpp", "engine/files"},
        {"gui/shell/mainwindow.cpp", "gui/shell"},
        {"cli/climain.cpp", "cli"},
        {"engine/backuprun.cpp", ""}, // the engine is made of subfolders
        {"gui/window.cpp", ""},
        {"gui/unknown/window.cpp", ""},
        {"misc/helper.h", ""},
        {"main.cpp", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnitOf(QString::fromLatin1(c.path)), QString::fromLatin1(c.unit)) << c.path;
}

TEST(LayerRules, AUnitIncludesOnlyItselfAndTheUnitsBelowIt)
{
    const struct {
        const char *from;
        const char *to;
        bool allowed;
    } cases[] = {
        {"base", "base", true},
        {"platform", "base", true},
        {"base", "platform", false},
        {"options", "platform", true},
        {"platform", "options", false},
        {"jobs", "options", true},
        {"options", "jobs", false},
        {"jobs", "storage", false}, // the job model below every destination
        {"jobs", "zip", false},
        {"storage", "jobs", true},
        {"storage", "zip", true},
        {"storage", "net", true},
        {"zip", "storage", false},
        {"net", "storage", false},
        {"cloud", "net", true}, // the cloud clients speak HTTPS through the libcurl glue
        {"net", "cloud", false},
        {"cloud", "storage", false},
        {"engine/common", "storage", true},
        {"engine/common", "engine/files", false},
        {"engine/files", "engine/common", true},
        {"engine/files", "engine/driveimage", false},
        {"engine/appsdata", "engine/files", false},
        {"storage", "engine/common", false},
        {"notify", "engine/files", true},
        {"engine/files", "notify", false},
        {"app", "notify", true},
        {"notify", "app", false},
        {"cli", "app", true},
        {"gui/common", "app", true},
        {"app", "cli", false},
        {"app", "gui/common", false},
        {"cli", "gui/common", false},
        {"gui/shell", "cli", false},
        {"gui/common", "cli", false},
        {"gui/tools", "gui/common", true},
        {"gui/common", "gui/tools", false},
        {"gui/notify", "gui/tools", true},
        {"gui/editing", "gui/notify", true},
        {"gui/notify", "gui/editing", false},
        {"gui/shell", "gui/editing", true},
        {"gui/editing", "gui/shell", false},
        {"jobs", "", false}, // a folder in no layer
    };
    for (const auto &c : cases) {
        const std::optional<QString> why = UpwardInclude(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        EXPECT_EQ(!why.has_value(), c.allowed) << c.from << " -> " << c.to << ": "
                                               << why.value_or(QString()).toStdString();
    }
}

TEST(LayerRules, OperatingSystemHeadersAreToldFromTheLanguagesAndLibraries)
{
    for (const char *os : {"unistd.h", "fcntl.h", "sys/stat.h", "sys/ioctl.h", "linux/fs.h", "dirent.h", "pwd.h",
                           "dlfcn.h", "malloc.h", "netdb.h", "sched.h", "arpa/inet.h", "netinet/in.h"})
        EXPECT_TRUE(IsOsHeader(QString::fromLatin1(os))) << os;
    for (const char *other : {"cstdio", "stdio.h", "cerrno", "csignal", "filesystem", "zlib.h", "curl/curl.h",
                              "libsmbclient.h", "openssl/err.h", "zip.h", "QFile", "gtest/gtest.h"})
        EXPECT_FALSE(IsOsHeader(QString::fromLatin1(other))) << other;
}

QString WidgetsHeaders()
{
    return QLibraryInfo::path(QLibraryInfo::HeadersPath) + QStringLiteral("/QtWidgets");
}

TEST(LayerRules, WidgetsHeadersAreKnownByQtsOwnList)
{
    ASSERT_TRUE(QFileInfo(WidgetsHeaders() + QStringLiteral("/QWidget")).isFile())
        << "no Qt Widgets headers in " << WidgetsHeaders().toStdString();
    for (const char *widgets : {"QWidget", "QApplication", "QDialog", "QMessageBox", "QtWidgets", "QtWidgets/QWidget"})
        EXPECT_TRUE(IsWidgetsHeader(QString::fromLatin1(widgets), WidgetsHeaders())) << widgets;
    for (const char *core : {"QString", "QObject", "QCoreApplication", "QtCore/QString", "QNetworkReply", "QImage"})
        EXPECT_FALSE(IsWidgetsHeader(QString::fromLatin1(core), WidgetsHeaders())) << core;
}

// ---- the source tree ----

struct Include {
    QString file;  // below src/
    int line = 0;
    QString text;  // as written, with its quotes or brackets
    QString name;  // between them
    bool angled = false;
};

std::vector<Include> ReadIncludes()
{
    std::vector<Include> includes;
    const QString src = TestEnv::SourceDir() + QStringLiteral("/src");
    static const QRegularExpression kInclude(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    QDirIterator it(src, {QStringLiteral("*.h"), QStringLiteral("*.hpp"), QStringLiteral("*.cpp"),
                          QStringLiteral("*.c"), QStringLiteral("*.h.in")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString relative = path.mid(src.size() + 1);
        int number = 0;
        for (const QByteArray &raw : f.readAll().split('\n')) {
            ++number;
            const QString line = QString::fromUtf8(raw);
            const QRegularExpressionMatch m = kInclude.match(line);
            if (!m.hasMatch())
                continue;
            includes.push_back({relative, number, line.trimmed(), m.captured(2),
                                m.captured(1) == QLatin1String("<")});
        }
    }
    return includes;
}

std::string Where(const Include &i)
{
    return ("src/" + i.file + QLatin1Char(':') + QString::number(i.line) + QStringLiteral(": ") + i.text)
        .toStdString();
}

std::string Report(const std::vector<std::string> &problems)
{
    std::string out;
    for (const std::string &p : problems)
        out += "\n  " + p;
    return out;
}

TEST(SourceTree, HoldsItsIncludes)
{
    EXPECT_GT(ReadIncludes().size(), 100u) << "the source tree is not found below "
                                           << TestEnv::SourceDir().toStdString();
}

TEST(SourceTree, NoFileIncludesALayerAboveItsOwn)
{
    const QString src = TestEnv::SourceDir() + QStringLiteral("/src");
    std::vector<std::string> problems;
    for (const Include &i : ReadIncludes()) {
        if (i.angled)
            continue;
        const QString from = UnitOf(i.file);
        // A name with a folder is written from src/; one without is beside
        // the including file.
        QString target = i.name.contains(QLatin1Char('/'))
                             ? i.name
                             : i.file.left(i.file.lastIndexOf(QLatin1Char('/')) + 1) + i.name;
        const QString first = target.section(QLatin1Char('/'), 0, 0);
        if (!QFileInfo(src + QLatin1Char('/') + first).isDir())
            continue; // not a file of ours (a library's header in quotes)
        const std::optional<QString> why = UpwardInclude(from.isEmpty() ? i.file : from, UnitOf(target));
        if (why)
            problems.push_back(Where(i) + "  (" + why->toStdString() + ")");
    }
    EXPECT_TRUE(problems.empty()) << "includes against the layer order base < platform < options < jobs < "
                                     "storage, zip, net, cloud < engine < notify < app < cli, gui:"
                                  << Report(problems);
}

TEST(SourceTree, OnlyTheWindowsIncludeQtWidgets)
{
    std::vector<std::string> problems;
    for (const Include &i : ReadIncludes()) {
        if (i.angled && !i.file.startsWith(QLatin1String("gui/")) && IsWidgetsHeader(i.name, WidgetsHeaders()))
            problems.push_back(Where(i));
    }
    EXPECT_TRUE(problems.empty()) << "Qt Widgets outside src/gui:" << Report(problems);
}

TEST(SourceTree, OnlyThePlatformLayerIncludesOperatingSystemHeaders)
{
    std::vector<std::string> problems;
    for (const Include &i : ReadIncludes()) {
        if (i.angled && !i.file.startsWith(QLatin1String("platform/")) && IsOsHeader(i.name))
            problems.push_back(Where(i));
    }
    EXPECT_TRUE(problems.empty()) << "operating-system headers outside src/platform:" << Report(problems);
}

} // namespace
