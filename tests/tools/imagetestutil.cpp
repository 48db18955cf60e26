#include "tools/imagetestutil.h"

#include "support/testenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <vector>

int RunProgram(const QString &program, const QStringList &args, QString *output, const QByteArray &input,
               const QStringList &extraEnvironment)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!extraEnvironment.isEmpty()) {
        QStringList env = QProcess::systemEnvironment();
        env << extraEnvironment;
        p.setEnvironment(env);
    }
    p.start(program, args);
    if (!p.waitForStarted(-1))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

LoopFileSystem::LoopFileSystem(const QString &scratch, const QString &mountPoint, int mib) : m_mountPoint(mountPoint)
{
    QDir().mkpath(scratch);
    QDir().mkpath(mountPoint);
    m_image = scratch + QStringLiteral("/") + QFileInfo(mountPoint).fileName() + QStringLiteral(".ext4");
    QString out;
    if (RunProgram(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("%1M").arg(mib), m_image}, &out) != 0
        || RunProgram(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), m_image}, &out) != 0) {
        m_error = QStringLiteral("mkfs.ext4: ") + out;
        return;
    }
    if (RunProgram(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), m_image, mountPoint}, &out) != 0) {
        m_error = QStringLiteral("mount -o loop (needs root and loop devices): ") + out;
        return;
    }
    m_mounted = true;
}

LoopFileSystem::~LoopFileSystem()
{
    if (m_mounted && RunProgram(QStringLiteral("umount"), {m_mountPoint}) != 0)
        RunProgram(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
    QFile::remove(m_image);
}

namespace {
bool sh(const QString &script, QString *error)
{
    QString out;
    if (RunProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-ec"), script}, &out) == 0)
        return true;
    *error = script + QStringLiteral(": ") + out;
    return false;
}
} // namespace

bool PopulateTree(const QString &root, QString *error)
{
    const QString r = root;
    static const char *const kScript = R"SH(
mkdir -p '%1'
cd '%1'
mkdir -p docs/deep/er music empty
printf 'hello\n' > docs/a.txt
head -c 300000 /dev/urandom > docs/deep/er/random.bin
seq 1 200000 > music/list.txt
printf 'second\n' > 'docs/with blank.txt'
printf 'x' > "$(printf 'docs/line\nbreak')"
printf 'y' > "$(printf 'docs/bad\377\376name')"
ln docs/a.txt docs/hard1.txt
ln docs/a.txt music/hard2.txt
truncate -s 64M sparse.img
printf 'data in the middle' | dd of=sparse.img bs=1M seek=16 conv=notrunc status=none
setfattr -n user.colour -v blue docs/a.txt
setfattr -n user.empty docs/deep
setfacl -m u:nobody:rw,g:daemon:r music/list.txt
setfacl -d -m u:nobody:rx docs/deep
ln -s ../docs/a.txt music/link-to-a
ln -s /nowhere/at/all dangling
mkfifo pipe
mknod null-device c 1 3
chown -h nobody:nogroup music/list.txt music/link-to-a
chown 1234:4321 docs/deep/er
chmod 0640 docs/with\ blank.txt
chmod 4755 music
chmod 0700 empty
touch -h -d '2001-02-03 04:05:06' music/link-to-a
touch -d '2010-01-01 10:00:00' docs/a.txt docs/deep/er/random.bin
touch -d '2011-05-05 05:05:05' docs/deep/er docs/deep empty
)SH";
    const QString script = QString::fromUtf8(kScript).arg(r);
    return sh(script, error);
}

namespace {
std::string hexOf(const QByteArray &b)
{
    return b.toHex().toStdString();
}

std::string xattrsOf(const std::string &path)
{
    char names[65536];
    const ssize_t n = ::llistxattr(path.c_str(), names, sizeof names);
    if (n <= 0)
        return std::string();
    std::vector<std::string> list;
    for (ssize_t i = 0; i < n; i += ssize_t(std::strlen(names + i)) + 1)
        list.emplace_back(names + i);
    std::sort(list.begin(), list.end());
    std::string out;
    for (const std::string &name : list) {
        char value[65536];
        const ssize_t v = ::lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
        out += " " + name + "=" + (v >= 0 ? hexOf(QByteArray(value, int(v))) : std::string("?"));
    }
    return out;
}

void walk(const std::string &root, const std::string &rel, std::map<std::string, std::string> &out,
          std::map<std::pair<dev_t, ino_t>, std::string> &seen, bool skipTimesOfRoot)
{
    const std::string path = rel.empty() ? root : root + "/" + rel;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        out[rel] = "unreadable";
        return;
    }
    std::string line = "mode=" + std::to_string(st.st_mode) + " uid=" + std::to_string(st.st_uid)
                       + " gid=" + std::to_string(st.st_gid);
    if (!(rel.empty() && skipTimesOfRoot))
        line += " mtime=" + std::to_string(st.st_mtim.tv_sec);
    if (S_ISREG(st.st_mode)) {
        const auto key = std::make_pair(st.st_dev, st.st_ino);
        if (st.st_nlink > 1 && seen.count(key)) {
            out[rel] = line + " hardlink-of=" + seen[key];
            return;
        }
        seen[key] = rel;
        QFile f(QString::fromStdString(path));
        QCryptographicHash h(QCryptographicHash::Sha256);
        if (f.open(QIODevice::ReadOnly))
            h.addData(&f);
        line += " size=" + std::to_string(st.st_size) + " sha256=" + hexOf(h.result()) + " links=" + std::to_string(st.st_nlink);
    } else if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        line += " target=" + std::string(target, n > 0 ? size_t(n) : 0);
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        line += " rdev=" + std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev));
    }
    line += xattrsOf(path);
    out[rel] = line;
    if (S_ISDIR(st.st_mode)) {
        DIR *d = ::opendir(path.c_str());
        if (!d)
            return;
        std::vector<std::string> names;
        while (dirent *e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        ::closedir(d);
        std::sort(names.begin(), names.end());
        for (const std::string &n : names)
            walk(root, rel.empty() ? n : rel + "/" + n, out, seen, skipTimesOfRoot);
    }
}
} // namespace

std::map<std::string, std::string> TreeSnapshot(const QString &root, bool skipTimesOfRoot)
{
    std::map<std::string, std::string> out;
    std::map<std::pair<dev_t, ino_t>, std::string> seen;
    walk(QFile::encodeName(root).toStdString(), std::string(), out, seen, skipTimesOfRoot);
    return out;
}

std::string SnapshotDifferences(const std::map<std::string, std::string> &expected,
                                const std::map<std::string, std::string> &actual)
{
    std::string diff;
    for (const auto &[name, line] : expected) {
        const auto it = actual.find(name);
        if (it == actual.end())
            diff += "missing: " + name + "\n";
        else if (it->second != line)
            diff += "differs: " + name + "\n  expected " + line + "\n  actual   " + it->second + "\n";
    }
    for (const auto &[name, line] : actual) {
        if (!expected.count(name))
            diff += "extra: " + name + "\n";
    }
    return diff;
}

long long AllocatedBytes(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (long long)st.st_blocks * 512 : -1;
}

QString ToolPath()
{
    return TestEnv::BinDir() + QStringLiteral("/wbadmin");
}
