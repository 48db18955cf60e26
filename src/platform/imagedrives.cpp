#include "platform/imagedrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/statvfs.h>

namespace {
QString decodeField(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int v = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

// udev writes blanks and slashes of a label as \x20, \x2f.
QString unescapeHex(const QByteArray &name)
{
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            bool ok = false;
            const int v = name.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(name[i]);
    }
    return QString::fromUtf8(out);
}

// The labels udev publishes: /dev/disk/by-label/<label> -> the device.
QString labelOf(const QString &device)
{
    const QString real = QFileInfo(device).canonicalFilePath();
    if (real.isEmpty())
        return QString();
    const QDir byLabel(QStringLiteral("/dev/disk/by-label"));
    for (const QFileInfo &link : byLabel.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (link.canonicalFilePath() == real)
            return unescapeHex(QFile::encodeName(link.fileName()));
    }
    return QString();
}
} // namespace

namespace ImageDrives {

bool IsPseudoFileSystem(const QString &type)
{
    static const QSet<QString> pseudo = {
        QStringLiteral("proc"),       QStringLiteral("sysfs"),     QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),     QStringLiteral("tmpfs"),     QStringLiteral("ramfs"),
        QStringLiteral("cgroup"),     QStringLiteral("cgroup2"),   QStringLiteral("securityfs"),
        QStringLiteral("pstore"),     QStringLiteral("bpf"),       QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),    QStringLiteral("configfs"),  QStringLiteral("fusectl"),
        QStringLiteral("mqueue"),     QStringLiteral("hugetlbfs"), QStringLiteral("autofs"),
        QStringLiteral("binfmt_misc"), QStringLiteral("nsfs"),     QStringLiteral("efivarfs"),
        QStringLiteral("rpc_pipefs"), QStringLiteral("selinuxfs"), QStringLiteral("fuse.gvfsd-fuse"),
        QStringLiteral("fuse.portal"), QStringLiteral("squashfs"), QStringLiteral("nfsd"),
    };
    return pseudo.contains(type);
}

QList<ImageDrive> List()
{
    QList<ImageDrive> drives;
    QFile f(QStringLiteral("/proc/self/mounts"));
    if (!f.open(QIODevice::ReadOnly))
        return drives;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3)
            continue;
        ImageDrive d;
        const QString device = decodeField(fields[0]);
        d.mountPoint = decodeField(fields[1]);
        d.fileSystem = decodeField(fields[2]);
        if (IsPseudoFileSystem(d.fileSystem))
            continue;
        struct statvfs vfs {};
        if (::statvfs(QFile::encodeName(d.mountPoint).constData(), &vfs) != 0 || vfs.f_blocks == 0)
            continue;
        d.sizeBytes = qint64(vfs.f_blocks) * qint64(vfs.f_frsize);
        if (device.startsWith(QLatin1String("/dev/")))
            d.label = labelOf(device);
        // A later mount on the same point hides the earlier one.
        for (qsizetype i = 0; i < drives.size(); ++i) {
            if (drives[i].mountPoint == d.mountPoint) {
                drives.removeAt(i);
                break;
            }
        }
        drives.append(d);
    }
    return drives;
}

} // namespace ImageDrives
