#pragma once
// What the drive-image tests share: ext4 file systems made in image files
// and loop-mounted for one test, a tree with every kind of entry the images
// must keep, and a snapshot of a tree's metadata to compare a restore with
// its source.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <string>

class LoopFileSystem {
public:
    // Makes an ext4 file system of `mib` MiB in a file below `scratch` and
    // mounts it at `mountPoint` (created). error() says why when it fails.
    LoopFileSystem(const QString &scratch, const QString &mountPoint, int mib = 64);
    ~LoopFileSystem(); // unmounts
    LoopFileSystem(const LoopFileSystem &) = delete;
    LoopFileSystem &operator=(const LoopFileSystem &) = delete;

    bool ok() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_mountPoint; }

private:
    QString m_image;
    QString m_mountPoint;
    bool m_mounted = false;
    QString m_error;
};

// Runs `program` with `args`; its exit code, -1 when it could not start.
// `output` receives standard output and standard error together.
int RunProgram(const QString &program, const QStringList &args, QString *output = nullptr,
               const QByteArray &input = QByteArray(), const QStringList &extraEnvironment = {});

// Fills `root` with: ordinary files of several sizes, modes, owners and
// times; a file with two extra hard links; a sparse file of 64 MiB with
// data at 16 MiB; user extended attributes; an ACL on a file and a default
// ACL on a folder; a symbolic link; a FIFO; a character device node; a
// name with a blank, a line break and bytes that are not UTF-8. False with
// `error` on a failure.
bool PopulateTree(const QString &root, QString *error);

// One line per entry below `root` (relative name -> type, mode, owner,
// group, size, modification time, content digest, link target, device
// numbers, extended attributes with the ACLs among them, and for a second
// hard link the name of the first). `skipTimesOfRoot` leaves out the
// root folder's own time (a restore into an existing folder may touch it).
std::map<std::string, std::string> TreeSnapshot(const QString &root, bool skipTimesOfRoot = true);
// The differences of two snapshots, readable; empty when equal.
std::string SnapshotDifferences(const std::map<std::string, std::string> &expected,
                                const std::map<std::string, std::string> &actual);

// Bytes allocated for a file (to tell that a sparse file stayed sparse).
long long AllocatedBytes(const QString &path);

// The image tool of the build.
QString ToolPath();
