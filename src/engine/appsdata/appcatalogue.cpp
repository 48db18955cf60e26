#include "engine/appsdata/appcatalogue.h"

#include "engine/appsdata/appregistry.h"
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

namespace {
// The catalogue and the launcher folders are written by a load on any
// thread (the wizard, a backup that finds it missing) and read by all.
QMutex g_mutex;
QList<TAppData> g_catalogue;
bool g_loaded = false;
QString g_folderOverride;
QString g_steam;
QString g_ubisoft;

QString home()
{
    return qEnvironmentVariable("HOME");
}

// An environment variable, or the XDG default of a base folder when unset.
QString variableValue(const QString &name)
{
    // Catalogue variables are written in capitals; the name as written wins.
    for (const QString &n : {name, name.toUpper()}) {
        const QString value = qEnvironmentVariable(n.toLocal8Bit().constData());
        if (!value.isEmpty())
            return value;
    }
    static const struct {
        const char *name;
        const char *below;
    } xdgDefaults[] = {{"XDG_CONFIG_HOME", "/.config"},
                       {"XDG_DATA_HOME", "/.local/share"},
                       {"XDG_CACHE_HOME", "/.cache"},
                       {"XDG_STATE_HOME", "/.local/state"}};
    for (const auto &d : xdgDefaults) {
        if (name.toUpper() == QLatin1String(d.name))
            return home().isEmpty() ? QString() : home() + QLatin1String(d.below);
    }
    return QString();
}

// Replaces the first "%NAME%" (any letter case) in `entry` with `value`.
QString replaceFirstVariable(const QString &entry, const QString &name, const QString &value)
{
    const QString variable = QLatin1Char('%') + name + QLatin1Char('%');
    QString out = entry;
    const qsizetype at = out.indexOf(variable, 0, Qt::CaseInsensitive);
    if (at >= 0)
        out.replace(at, variable.size(), value);
    return out;
}

// "%VAR%/rest" below the first user folder of `base`/`inner` that holds it.
QString expandUserFolder(const QString &entry, const QString &name, const QString &base, const QString &inner)
{
    QString rest = entry;
    rest.remove(QLatin1Char('%') + name + QStringLiteral("%/"), Qt::CaseInsensitive);
    const QString users = base + QLatin1Char('/') + inner;
    // Sorted by name: the file system's own order differs between systems.
    const QStringList folders = QDir(users).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &user : folders) {
        const QString path = users + QLatin1Char('/') + user + QLatin1Char('/') + rest;
        if (QFileInfo(path).isDir())
            return path;
    }
    return QString();
}
} // namespace

QStringList CatalogueTextLines(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decoder(bytes.mid(2));
    } else {
        text = QString::fromUtf8(bytes);
    }
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

void ParseCatalogueLines(const QStringList &lines, const QString &category, QList<TAppData> &into)
{
    bool opening = true;
    for (const QString &line : lines) {
        if (opening) {
            TAppData app;
            app.AppName = line;
            app.Category = category;
            into.append(app);
            opening = false;
        } else if (line.isEmpty()) {
            opening = true;
        } else if (line.startsWith(QLatin1String("HKEY_"))) {
            into.last().RegistryPaths.append(line);
        } else {
            into.last().Folders.append(line);
        }
    }
}

QString AppCatalogueFolder()
{
    QMutexLocker lock(&g_mutex);
    if (!g_folderOverride.isEmpty())
        return g_folderOverride;
    return Folders::ShippedFile(QStringLiteral("AppDataBackupPaths"));
}

void SetAppCatalogueFolder(const QString &folder)
{
    QMutexLocker lock(&g_mutex);
    g_folderOverride = folder;
    g_catalogue.clear();
    g_loaded = false;
}

void ForgetAppCatalogue()
{
    SetAppCatalogueFolder(QString());
}

bool LoadAppCatalogue()
{
    DetectLauncherFolders();
    const QString folder = AppCatalogueFolder();
    QList<TAppData> catalogue;
    bool ok = true;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.adp")},
                                                           QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &info : files) {
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly)) {
            ok = false;
            break;
        }
        ParseCatalogueLines(CatalogueTextLines(f.readAll()), info.completeBaseName(), catalogue);
    }
    QMutexLocker lock(&g_mutex);
    g_catalogue = catalogue;
    g_loaded = ok && !g_catalogue.isEmpty();
    return g_loaded;
}

QList<TAppData> AppCatalogue()
{
    QMutexLocker lock(&g_mutex);
    return g_catalogue;
}

bool AppCatalogueLoaded()
{
    QMutexLocker lock(&g_mutex);
    return g_loaded;
}

bool EnsureAppCatalogue()
{
    // Two threads may ask at once; the second load finds the first's result.
    static QMutex loadMutex;
    QMutexLocker lock(&loadMutex);
    return AppCatalogueLoaded() || LoadAppCatalogue();
}

const TAppData *FindApp(const QList<TAppData> &catalogue, const QString &name)
{
    for (const TAppData &app : catalogue) {
        if (app.AppName == name)
            return &app;
    }
    return nullptr;
}

void DetectLauncherFolders()
{
    QString steam;
    const QString h = home();
    if (!h.isEmpty()) {
        const QString candidates[] = {h + QStringLiteral("/.steam/root"),
                                      variableValue(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Steam")};
        for (const QString &c : candidates) {
            const QFileInfo info(c);
            if (info.isDir()) {
                steam = info.canonicalFilePath();
                break;
            }
        }
    }
    QMutexLocker lock(&g_mutex);
    g_steam = steam;
    g_ubisoft.clear();
}

QString SteamInstallPath()
{
    QMutexLocker lock(&g_mutex);
    return g_steam;
}

QString UbisoftLauncherDir()
{
    QMutexLocker lock(&g_mutex);
    return g_ubisoft;
}

QString ExpandAppPath(const QString &entry)
{
    if (!entry.startsWith(QLatin1Char('%')))
        return entry;
    const qsizetype close = entry.indexOf(QLatin1Char('%'), 1);
    const QString name = close < 0 ? QString() : entry.mid(1, close - 1);
    const QString upper = name.toUpper();
    const QString steam = SteamInstallPath();
    const QString ubisoft = UbisoftLauncherDir();
    if (upper == QLatin1String("STEAM_CLOUD") && !steam.isEmpty())
        return expandUserFolder(entry, QStringLiteral("STEAM_CLOUD"), steam, QStringLiteral("userdata"));
    if (upper == QLatin1String("STEAM"))
        return steam.isEmpty() ? QString() : replaceFirstVariable(entry, name, steam);
    if (upper == QLatin1String("UPLAY") && !ubisoft.isEmpty())
        return expandUserFolder(entry, QStringLiteral("UPLAY"), ubisoft, QStringLiteral("savegames"));
    if (upper == QLatin1String("SAVED_GAMES"))
        return QString();
    if (upper == QLatin1String("REGISTRY")) {
        const qsizetype bar = entry.indexOf(QLatin1Char('|'));
        if (bar < 0)
            return QString();
        const QString value = ReadRegistryPathString(entry.mid(bar + 1));
        if (value.isEmpty())
            return QString();
        QString out = replaceFirstVariable(entry, name, value);
        return out.left(out.indexOf(QLatin1Char('|')));
    }
    if (name.isEmpty())
        return QString();
    const QString value = variableValue(name);
    return value.isEmpty() ? QString() : replaceFirstVariable(entry, name, value);
}

AppEntryForm FormOfExpandedEntry(const QString &path)
{
    if (path.isEmpty())
        return AppEntryForm::Missing;
    const QFileInfo info(path);
    if (info.isDir())
        return AppEntryForm::Folder;
    if (path.contains(QStringLiteral("*.")))
        return AppEntryForm::Mask;
    return info.exists() ? AppEntryForm::File : AppEntryForm::Missing;
}

void SplitMask(const QString &path, QString &folder, QString &pattern)
{
    const qsizetype at = path.indexOf(QStringLiteral("*."));
    folder = path.left(at);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    pattern = path.mid(at);
}

bool MaskSelects(const QString &pattern, const QString &fileName)
{
    if (pattern == QLatin1String("*.*"))
        return false;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot);
    return (QLatin1Char('*') + extension).compare(pattern, Qt::CaseInsensitive) == 0;
}

bool IsAppPresent(const TAppData &app)
{
    for (const QString &entry : app.Folders) {
        const QString path = ExpandAppPath(entry);
        if (!path.isEmpty() && QFileInfo(path).isDir())
            return true;
    }
    for (const QString &key : app.RegistryPaths) {
        if (RegistryKeyExists(key))
            return true;
    }
    return false;
}
