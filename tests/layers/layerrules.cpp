#include "layers/layerrules.h"

#include <QFileInfo>
#include <QStringList>

namespace Layers {

namespace {

struct Unit {
    const char *name;
    int rank;          // a unit includes only units of a lower rank
    const char *side;  // units of two different sides never include each other
};

const Unit kUnits[] = {
    {"base", 0, ""},
    {"platform", 1, ""},
    {"options", 2, ""},
    {"jobs", 3, ""},
    {"storage", 4, ""},
    {"zip", 4, ""},
    {"net", 4, ""},
    {"cloud", 4, ""},
    {"engine/common", 5, ""},
    {"engine/files", 6, ""},
    {"engine/driveimage", 6, ""},
    {"engine/appsdata", 6, ""},
    {"notify", 7, ""},
    {"app", 8, ""},
    {"cli", 9, "cli"},
    {"gui/common", 9, "gui"},
    {"gui/tools", 10, "gui"},
    {"gui/notify", 11, "gui"},
    {"gui/ftp", 11, "gui"},
    {"gui/editing", 12, "gui"},
    {"gui/shell", 13, "gui"},
};

// Peers that may include one another in this one direction.
const char *const kPeerIncludes[][2] = {
    {"storage", "zip"},
    {"storage", "net"},
    // The cloud destinations are connectors over the cloud clients.
    {"storage", "cloud"},
    {"cloud", "net"},
};

const Unit *Find(const QString &name)
{
    for (const Unit &u : kUnits) {
        if (name == QLatin1String(u.name))
            return &u;
    }
    return nullptr;
}

} // namespace

QString UnitOf(const QString &pathBelowSrc)
{
    const QStringList parts = pathBelowSrc.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return QString();
    // engine and gui are made of subfolders; a file directly in them lies
    // in no layer.
    const bool twoLevels = parts[0] == QLatin1String("engine") || parts[0] == QLatin1String("gui");
    if (twoLevels && parts.size() < 3)
        return QString();
    const QString name = twoLevels ? parts[0] + QLatin1Char('/') + parts[1] : parts[0];
    return Find(name) ? name : QString();
}

std::optional<QString> UpwardInclude(const QString &from, const QString &to)
{
    if (from == to)
        return std::nullopt;
    const Unit *f = Find(from);
    const Unit *t = Find(to);
    if (!f)
        return from + QStringLiteral(" lies in no layer");
    if (!t)
        return to + QStringLiteral(" lies in no layer");
    for (const auto &peer : kPeerIncludes) {
        if (from == QLatin1String(peer[0]) && to == QLatin1String(peer[1]))
            return std::nullopt;
    }
    if (*f->side && *t->side && qstrcmp(f->side, t->side) != 0)
        return from + QStringLiteral(" and ") + to + QStringLiteral(" are side by side");
    if (t->rank == f->rank)
        return from + QStringLiteral(" and ") + to + QStringLiteral(" are peers");
    if (t->rank > f->rank)
        return to + QStringLiteral(" lies above ") + from;
    return std::nullopt;
}

bool IsOsHeader(const QString &header)
{
    static const QStringList kFolders = {
        QStringLiteral("sys/"),   QStringLiteral("linux/"), QStringLiteral("asm/"),     QStringLiteral("bits/"),
        QStringLiteral("arpa/"),  QStringLiteral("net/"),   QStringLiteral("netinet/"), QStringLiteral("gnu/"),
        QStringLiteral("scsi/"),  QStringLiteral("mtd/"),   QStringLiteral("security/"), QStringLiteral("systemd/"),
    };
    static const QStringList kHeaders = {
        QStringLiteral("unistd.h"),   QStringLiteral("fcntl.h"),    QStringLiteral("dirent.h"),
        QStringLiteral("pwd.h"),      QStringLiteral("grp.h"),      QStringLiteral("dlfcn.h"),
        QStringLiteral("netdb.h"),    QStringLiteral("sched.h"),    QStringLiteral("poll.h"),
        QStringLiteral("termios.h"),  QStringLiteral("spawn.h"),    QStringLiteral("pthread.h"),
        QStringLiteral("semaphore.h"), QStringLiteral("utime.h"),   QStringLiteral("mntent.h"),
        QStringLiteral("syslog.h"),   QStringLiteral("ifaddrs.h"),  QStringLiteral("execinfo.h"),
        QStringLiteral("link.h"),     QStringLiteral("elf.h"),      QStringLiteral("mqueue.h"),
        QStringLiteral("glob.h"),     QStringLiteral("fnmatch.h"),  QStringLiteral("wordexp.h"),
        QStringLiteral("malloc.h"),   QStringLiteral("features.h"), QStringLiteral("endian.h"),
        QStringLiteral("byteswap.h"), QStringLiteral("err.h"),      QStringLiteral("error.h"),
        QStringLiteral("paths.h"),    QStringLiteral("shadow.h"),   QStringLiteral("utmp.h"),
        QStringLiteral("utmpx.h"),    QStringLiteral("ftw.h"),      QStringLiteral("libgen.h"),
        QStringLiteral("aio.h"),      QStringLiteral("strings.h"),  QStringLiteral("sysexits.h"),
        QStringLiteral("windows.h"),  QStringLiteral("io.h"),       QStringLiteral("direct.h"),
    };
    if (kHeaders.contains(header))
        return true;
    for (const QString &folder : kFolders) {
        if (header.startsWith(folder))
            return true;
    }
    return false;
}

bool IsWidgetsHeader(const QString &header, const QString &widgetsHeaders)
{
    if (header == QLatin1String("QtWidgets") || header.startsWith(QLatin1String("QtWidgets/")))
        return true;
    // <QWidget>, <QDialog>, ...: the names Qt installs among the Widgets headers.
    return !header.contains(QLatin1Char('/')) && header.startsWith(QLatin1Char('Q'))
           && QFileInfo(widgetsHeaders + QLatin1Char('/') + header).isFile();
}

} // namespace Layers
