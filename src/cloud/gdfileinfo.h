#pragma once
// One Google Drive file or folder as a listing or an operation returned it.
// Records live in their client's find cache (findcache.h) and are never
// freed by callers.
#include "cloud/findcache.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

class TGDFileInfo {
public:
    static QString FolderMimeType() { return QStringLiteral("application/vnd.google-apps.folder"); }

    // Resets every member the item's JSON fills, then reads them from one
    // file resource ("id", "name", "size", "mimeType", "modifiedTime",
    // "capabilities", "webViewLink", "sharedWithMeTime", "shared",
    // "writersCanShare", "ownedByMe", "exportLinks", "driveId"). The parent
    // and the permission id are left as they are. `apiUrl` is the base of
    // the download address.
    void ParseJSON(const QJsonObject &file, const QString &apiUrl);
    // A new record parsed from `file`, appended to `list`.
    static TGDFileInfo *FromJSON(const QJsonObject &file, const QString &apiUrl, CloudResultList<TGDFileInfo> &list);

    const QString &ID() const { return FID; }
    const QString &Title() const { return FTitle; }
    qint64 Size() const { return FSize; }
    const QString &MIMEType() const { return FMIMEType; }
    // Local time.
    const QDateTime &Modified() const { return FModified; }
    const QString &ParentID() const { return FParentID; }
    const QString &DriveID() const { return FDriveID; }
    const QString &AlternateLink() const { return FAlternateLink; }
    bool ReadOnly() const { return FReadOnly; }
    bool SharedWithMe() const { return FSharedWithMe; }
    bool Shared() const { return FShared; }
    bool IsDir() const { return FMIMEType == FolderMimeType(); }
    bool IsDownloadable() const { return !FDownloadURL.isEmpty(); }
    bool ShareableByMe() const { return FIsOwner || (FIsWriter && FWritersCanShare); }
    int ExportFormatsCount() const { return int(FExportLinks.size()); }
    QString GetExportFormat(int index) const;
    // "." + the "exportFormat" query parameter of the link, or empty.
    QString GetExportExtension(int index) const;

    QString FID;
    QString FTitle;
    qint64 FSize = 0;
    QString FMIMEType = QStringLiteral("application/octet-stream");
    QDateTime FModified;
    QString FDownloadURL;
    bool FReadOnly = true;
    bool FIsWriter = false;
    QString FAlternateLink;
    bool FSharedWithMe = false;
    bool FShared = false;
    bool FWritersCanShare = false;
    bool FIsOwner = false;
    // MIME type and URL of each export link, in the reply's order.
    QList<QPair<QString, QString>> FExportLinks;
    QString FDriveID;
    QString FParentID;
    QString FJSONText;
    QString FSharedPermissionID;
    CloudResultList<TGDFileInfo> *FList = nullptr;
};

using TGDFileInfoList = CloudResultList<TGDFileInfo>;
