#pragma once
// One Dropbox file or folder as a listing, a search or an operation
// returned it. Records live in their client's find cache (findcache.h) and
// are never freed by callers.
#include "cloud/findcache.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

class TDFileInfo {
public:
    // Resets the size, path, kind flags, revision and times, then reads the
    // members it knows from one metadata object (".tag", "name", "id",
    // "size", "path_lower", "rev", "server_modified", "client_modified").
    void ParseJSON(const QJsonObject &metadata);
    // A new record parsed from `metadata`, appended to `list`.
    static TDFileInfo *FromJSON(const QJsonObject &metadata, CloudResultList<TDFileInfo> &list);

    const QString &ID() const { return FID; }
    const QString &Name() const { return FName; }
    // The lower-case full path ("path_lower"); Dropbox addresses by path.
    const QString &Path() const { return FPath; }
    qint64 Size() const { return FSize; }
    bool IsDir() const { return FIsDir; }
    bool IsDeleted() const { return FIsDeleted; }
    const QString &Revision() const { return FRevision; }
    // UTC, as the service sent them.
    const QDateTime &ServerModified() const { return FModified; }
    const QDateTime &ClientModified() const { return FClientModified; }
    // The last component of Path(), by which listings are sorted.
    QString SortName() const;

    QString FID;
    QString FName;
    QString FPath;
    qint64 FSize = 0;
    QDateTime FModified;
    QDateTime FClientModified;
    bool FIsDir = false;
    bool FIsDeleted = false;
    QString FRevision;
    CloudResultList<TDFileInfo> *FList = nullptr;
};

using TDFileInfoList = CloudResultList<TDFileInfo>;
