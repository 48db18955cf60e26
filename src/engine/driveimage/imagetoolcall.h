#pragma once
// The image tool's command lines for a drive-image job. Each is an argument
// list (no shell sits between the program and the tool, so nothing is
// quoted), plus what the tool reads on its standard input: the network
// password, which never appears among the arguments.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TJob_DriveImage;

struct ImageToolCall {
    QStringList arguments;
    QByteArray standardInput;
};

// The drive part of a source entry: its mount point ("/", "/home").
QString DrivePart(const QString &entry);
// The include list: the drive part of every entry, in list order, joined
// by "," without blanks.
QString IncludeList(const QStringList &sourceDrives);

// `target` is the job's folder at the destination (local path or smb://).
ImageToolCall BackupCall(const TJob_DriveImage &job, const QString &target);
// "delete backup" keeping `keep` versions ("0" removes them all).
ImageToolCall KeepVersionsCall(const TJob_DriveImage &job, const QString &target, const QString &keep);
ImageToolCall VersionsCall(const TJob_DriveImage &job, const QString &target);
ImageToolCall RecoveryCall(const TJob_DriveImage &job, const QString &target, const QString &versionId,
                           const QString &folder);
ImageToolCall StopCall();
