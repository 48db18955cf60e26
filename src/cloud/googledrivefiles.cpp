// TGoogleDrive: listings and queries, folders, renames, moves, copies,
// removal, permissions and shared drives.
#include "cloud/cloudjson.h"
#include "cloud/clouderrors.h"
#include "cloud/googledrive.h"
#include "cloud/percentencoding.h"
#include "cloud/rfc3339.h"

#include <QJsonArray>
#include <QUrl>

namespace {

// The fields every call that returns items asks for.
const char kFields[] = "size,id,name,mimeType,modifiedTime,capabilities/canDownload,capabilities/canEdit,webViewLink,"
                       "sharedWithMeTime,shared,writersCanShare,ownedByMe,exportLinks,driveId,"
                       "owners(displayName,emailAddress)";

QString Fields()
{
    return QLatin1String(kFields);
}

QString WithoutControls(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c.unicode() >= 32)
            out += c;
    }
    return out;
}

// A literal of the query language: quotes and backslashes escaped.
QString QueryLiteral(const QString &text)
{
    QString out = WithoutControls(text);
    out.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    out.replace(QLatin1String("'"), QLatin1String("\\'"));
    return out;
}

QString Id(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace

QString TGoogleDrive::FileUrl(const QString &id) const
{
    return FApiUrl + QStringLiteral("/drive/v3/files/") + Id(id) + QStringLiteral("?supportsAllDrives=true");
}

int TGoogleDrive::ListFiles(TGDFileInfo *&info, const QString &parentID, const QString &query)
{
    info = nullptr;
    const QString base = FApiUrl
                         + QStringLiteral("/drive/v3/files?supportsAllDrives=true&includeItemsFromAllDrives=true"
                                          "&fields=nextPageToken,files(")
                         + Fields() + QStringLiteral(")&pageSize=1000");
    const QString q = QStringLiteral("&q=") + QString::fromLatin1(PercentEncode(query, SpaceEncoding::Plus));
    TGDFileInfoList *list = FFindCache.NewList();
    QString pageToken;
    QStringList seenTokens;
    for (;;) {
        const QString url = pageToken.isEmpty()
                                ? base + q
                                : base + QStringLiteral("&pageToken=") + QString::fromLatin1(PercentEncode(pageToken)) + q;
        const QJsonObject reply = ApiObject("GET", url);
        for (const QJsonValue &v : reply.value(QLatin1String("files")).toArray()) {
            TGDFileInfo *record = TGDFileInfo::FromJSON(v.toObject(), FApiUrl, *list);
            record->FParentID = parentID;
        }
        pageToken = reply.value(QLatin1String("nextPageToken")).toString();
        if (pageToken.isEmpty())
            break;
        // A service that hands out a token twice would keep us here forever.
        if (seenTokens.contains(pageToken))
            throw QvError(QStringLiteral("Google Drive repeated a page of the listing"));
        seenTokens << pageToken;
    }
    CloudFindCache<TGDFileInfo>::Sort(*list, [](const TGDFileInfo &r) { return r.IsDir(); },
                                      [](const TGDFileInfo &r) { return r.FTitle; });
    return CloudFindCache<TGDFileInfo>::First(*list, info);
}

int TGoogleDrive::FindFirst(TGDFileInfo *&info, const QString &folderID)
{
    const QString folder = folderID.isEmpty() ? GetRootFolderID() : folderID;
    return ListFiles(info, folder,
                     QStringLiteral("'") + QueryLiteral(folder) + QStringLiteral("' in parents and trashed=false"));
}

int TGoogleDrive::FindByName(TGDFileInfo *&info, const QString &fileName, const QString &additionalQueryParams)
{
    QString query;
    if (!fileName.trimmed().isEmpty())
        query = QStringLiteral("name='") + QueryLiteral(fileName) + QLatin1Char('\'');
    if (!additionalQueryParams.trimmed().isEmpty())
        query = query.isEmpty() ? additionalQueryParams : query + QStringLiteral(" and ") + additionalQueryParams;
    return ListFiles(info, QString(), query);
}

int TGoogleDrive::FindFirstSharedWithMe(TGDFileInfo *&info)
{
    return ListFiles(info, QString(), QStringLiteral("sharedWithMe=true"));
}

int TGoogleDrive::FindNext(TGDFileInfo *&info)
{
    return FFindCache.FindNext(info);
}

void TGoogleDrive::FindClose(TGDFileInfo *info)
{
    FFindCache.FindClose(info);
}

void TGoogleDrive::ClearFindCache()
{
    FFindCache.Clear();
}

TGDFileInfo *TGoogleDrive::CreateFolder(const QString &newFolderName, const QString &parentID, const QDateTime &modifiedDate)
{
    QJsonObject body{{QStringLiteral("name"), WithoutControls(newFolderName)},
                     {QStringLiteral("mimeType"), TGDFileInfo::FolderMimeType()},
                     {QStringLiteral("parents"), QJsonArray{parentID.isEmpty() ? GetRootFolderID() : parentID}}};
    if (modifiedDate.isValid())
        body.insert(QStringLiteral("modifiedTime"), Rfc3339::Write(modifiedDate, true));
    const QJsonObject reply = ApiObject(
        "POST", FApiUrl + QStringLiteral("/drive/v3/files?supportsAllDrives=true&fields=") + Fields(), &body);
    TGDFileInfo *record = TGDFileInfo::FromJSON(reply, FApiUrl, *FFindCache.NewList());
    record->FParentID = parentID;
    return record;
}

void TGoogleDrive::RefreshRecord(TGDFileInfo *record)
{
    const QString parent = record->FParentID;
    record->ParseJSON(ApiObject("GET", FileUrl(record->FID) + QStringLiteral("&fields=") + Fields()), FApiUrl);
    record->FParentID = parent;
}

void TGoogleDrive::Remove(TGDFileInfo *obj, bool toTrash)
{
    if (obj->FSharedWithMe && !obj->FParentID.isEmpty()) {
        const QJsonObject none;
        Api("PATCH", FileUrl(obj->FID) + QStringLiteral("&removeParents=") + Id(obj->FParentID), &none);
    } else if (toTrash) {
        const QJsonObject trashed{{QStringLiteral("trashed"), true}};
        Api("PATCH", FileUrl(obj->FID), &trashed);
    } else {
        Api("DELETE", FileUrl(obj->FID), nullptr, {200, 204});
    }
}

void TGoogleDrive::Rename(TGDFileInfo *obj, const QString &newName)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QJsonObject body{{QStringLiteral("name"), WithoutControls(newName)},
                           {QStringLiteral("modifiedTime"), Rfc3339::Write(now, true)}};
    Api("PATCH", FileUrl(obj->FID), &body);
    obj->FTitle = WithoutControls(newName);
    obj->FModified = now;
}

void TGoogleDrive::SetModifiedDate(TGDFileInfo *obj, const QDateTime &newDate)
{
    const QJsonObject body{{QStringLiteral("modifiedTime"), Rfc3339::Write(newDate, true)}};
    Api("PATCH", FileUrl(obj->FID), &body);
    obj->FModified = newDate;
}

void TGoogleDrive::Move(TGDFileInfo *obj, const QString &parentID)
{
    const QJsonObject none;
    QString url = FileUrl(obj->FID);
    if (!obj->FParentID.isEmpty())
        url += QStringLiteral("&removeParents=") + Id(obj->FParentID);
    Api("PATCH", url + QStringLiteral("&addParents=") + Id(parentID), &none);
    obj->FParentID = parentID;
}

TGDFileInfo *TGoogleDrive::Copy(TGDFileInfo *obj, const QString &parentID)
{
    const QJsonObject body{{QStringLiteral("parents"), QJsonArray{parentID}}};
    const QJsonObject reply = ApiObject("POST",
                                        FApiUrl + QStringLiteral("/drive/v3/files/") + Id(obj->FID)
                                            + QStringLiteral("/copy?supportsAllDrives=true&fields=") + Fields(),
                                        &body);
    TGDFileInfo *record = TGDFileInfo::FromJSON(reply, FApiUrl, *FFindCache.NewList());
    record->FParentID = parentID;
    return record;
}

bool TGoogleDrive::IsSharedToAnyOne(TGDFileInfo *obj)
{
    obj->FSharedPermissionID.clear();
    const QJsonObject reply = ApiObject("GET", FApiUrl + QStringLiteral("/drive/v3/files/") + Id(obj->FID)
                                                   + QStringLiteral("/permissions?supportsAllDrives=true"));
    for (const QJsonValue &v : reply.value(QLatin1String("permissions")).toArray()) {
        const QJsonObject p = v.toObject();
        if (p.value(QLatin1String("type")).toString() == QLatin1String("anyone")) {
            obj->FSharedPermissionID = p.value(QLatin1String("id")).toString();
            return true;
        }
    }
    return false;
}

QString TGoogleDrive::ShareToAnyOne(TGDFileInfo *obj, bool fullAccess)
{
    const QJsonObject body{{QStringLiteral("type"), QStringLiteral("anyone")},
                           {QStringLiteral("allowFileDiscovery"), false},
                           {QStringLiteral("role"), fullAccess ? QStringLiteral("writer") : QStringLiteral("reader")}};
    const QJsonObject reply = ApiObject("POST",
                                        FApiUrl + QStringLiteral("/drive/v3/files/") + Id(obj->FID)
                                            + QStringLiteral("/permissions?supportsAllDrives=true"),
                                        &body);
    obj->FSharedPermissionID = reply.value(QLatin1String("id")).toString();
    obj->FShared = true;
    return obj->FAlternateLink.isEmpty() ? obj->FDownloadURL : obj->FAlternateLink;
}

void TGoogleDrive::Unshare(TGDFileInfo *obj)
{
    if (obj->FSharedPermissionID.isEmpty() && !IsSharedToAnyOne(obj))
        return;
    Api("DELETE",
        FApiUrl + QStringLiteral("/drive/v3/files/") + Id(obj->FID) + QStringLiteral("/permissions/")
            + Id(obj->FSharedPermissionID) + QStringLiteral("?supportsAllDrives=true"),
        nullptr, {200, 204});
    obj->FSharedPermissionID.clear();
}

QString TGoogleDrive::OwnerField(TGDFileInfo *obj, const QString &field)
{
    const QJsonObject reply =
        ApiObject("GET", FApiUrl + QStringLiteral("/drive/v3/files/") + Id(obj->FID)
                             + QStringLiteral("/permissions?supportsAllDrives=true&fields=permissions(role,") + field
                             + QLatin1Char(')'));
    QString organizer;
    for (const QJsonValue &v : reply.value(QLatin1String("permissions")).toArray()) {
        const QJsonObject p = v.toObject();
        const QString role = p.value(QLatin1String("role")).toString();
        if (role == QLatin1String("owner"))
            return p.value(field).toString();
        if (role == QLatin1String("organizer") && organizer.isEmpty())
            organizer = p.value(field).toString();
    }
    return organizer;
}

QString TGoogleDrive::GetOwnerDisplayName(TGDFileInfo *obj)
{
    return OwnerField(obj, QStringLiteral("displayName"));
}

QString TGoogleDrive::GetOwnerEMail(TGDFileInfo *obj)
{
    return OwnerField(obj, QStringLiteral("emailAddress"));
}

void TGoogleDrive::LoadDrives()
{
    FSharedDrives.clear();
    const QString base = FApiUrl + QStringLiteral("/drive/v3/drives?fields=nextPageToken,drives(id,name)&pageSize=100");
    QString token;
    QStringList seen;
    for (;;) {
        const QJsonObject reply = ApiObject(
            "GET", token.isEmpty() ? base : base + QStringLiteral("&pageToken=") + QString::fromLatin1(PercentEncode(token)));
        for (const QJsonValue &v : reply.value(QLatin1String("drives")).toArray()) {
            const QJsonObject d = v.toObject();
            FSharedDrives.append({d.value(QLatin1String("id")).toString(), d.value(QLatin1String("name")).toString()});
        }
        token = reply.value(QLatin1String("nextPageToken")).toString();
        if (token.isEmpty() || seen.contains(token))
            break;
        seen << token;
    }
}
