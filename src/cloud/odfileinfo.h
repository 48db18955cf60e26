#pragma once
// One OneDrive item as a listing or an operation returned it. Records live
// in their client's find cache (findcache.h) and are never freed by callers.
#include "cloud/findcache.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

class TODFileInfo {
public:
    // Clears the id, local id, size, title, time and flags, then reads the
    // item's members in order ("size", "parentReference", "id", "name",
    // "folder", "shared", "lastModifiedDateTime", "fileSystemInfo"), and
    // those of its "remoteItem" after them: a shared item is addressed in
    // its owner's drive and keeps the id of the local reference in LocalID.
    void ParseJSON(const QJsonObject &item);
    static TODFileInfo *FromJSON(const QJsonObject &item, CloudResultList<TODFileInfo> &list);

    const QString &ID() const { return FID; }
    const QString &LocalID() const { return FLocalID; }
    const QString &DriveID() const { return FDriveID; }
    const QString &Title() const { return FTitle; }
    qint64 Size() const { return FSize; }
    // Local time.
    const QDateTime &Modified() const { return FModified; }
    const QDateTime &FileSystemCreated() const { return FFileSystemCreated; }
    const QDateTime &FileSystemModified() const { return FFileSystemModified; }
    bool IsFolder() const { return FIsDir; }
    bool IsDir() const { return FIsDir; }
    bool IsShared() const { return FIsShared; }
    // The drive that holds the item: its drive id, else the part of its id
    // before "!", else "me".
    QString DriveOfItem() const;

    QString FID;
    QString FLocalID;
    QString FDriveID;
    QString FTitle;
    qint64 FSize = 0;
    QDateTime FModified;
    QDateTime FFileSystemCreated;
    QDateTime FFileSystemModified;
    bool FIsDir = false;
    bool FIsShared = false;
    QString FJSONText;
    CloudResultList<TODFileInfo> *FList = nullptr;

private:
    void ParseMembers(const QJsonObject &item);
};

using TODFileInfoList = CloudResultList<TODFileInfo>;
