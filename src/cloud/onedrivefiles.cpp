// TOneDrive: listings, folders, deletion, renames, moves and copies with
// their monitors, links, thumbnails and downloads.
#include "cloud/cloudjson.h"
#include "cloud/clouderrors.h"
#include "cloud/onedrive.h"
#include "cloud/percentencoding.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>
#include <QJsonArray>
#include <QThread>

int TOneDrive::ListItems(TODFileInfo *&info, const QString &firstPath)
{
    info = nullptr;
    TODFileInfoList *list = FFindCache.NewList();
    QString next = firstPath;
    QStringList seen;
    while (!next.isEmpty()) {
        const QJsonObject reply = ApiObject("GET", next);
        const QJsonValue value = reply.value(QLatin1String("value"));
        if (value.isArray()) {
            for (const QJsonValue &v : value.toArray())
                TODFileInfo::FromJSON(v.toObject(), *list);
        } else {
            TODFileInfo::FromJSON(reply, *list);
        }
        next = reply.value(QLatin1String("@odata.nextLink")).toString();
        if (next.isEmpty())
            break;
        if (seen.contains(next))
            throw QvError(QStringLiteral("OneDrive repeated a page of the listing"));
        seen << next;
    }
    CloudFindCache<TODFileInfo>::Sort(*list, [](const TODFileInfo &r) { return r.FIsDir; },
                                      [](const TODFileInfo &r) { return r.FTitle; });
    return CloudFindCache<TODFileInfo>::First(*list, info);
}

int TOneDrive::FindFirst(TODFileInfo *&info, const QString &folderID, const QString &driveID)
{
    return ListItems(info, FolderPath(folderID, driveID) + QStringLiteral("/children"));
}

int TOneDrive::FindFirst(TODFileInfo *&info, TODFileInfo *folderInfo)
{
    return FindFirst(info, folderInfo ? folderInfo->FID : QString(), folderInfo ? folderInfo->FDriveID : QString());
}

int TOneDrive::FindFirstSharedWithMe(TODFileInfo *&info)
{
    return ListItems(info, QStringLiteral("/me/drive/sharedWithMe"));
}

int TOneDrive::FindByText(TODFileInfo *&info, const QString &searchText, const QString &driveID)
{
    // OData doubles a quote inside a string literal.
    QString text = searchText;
    text.replace(QLatin1String("'"), QLatin1String("''"));
    return ListItems(info, RootPath(driveID) + QStringLiteral("/search(q='") + QString::fromLatin1(PercentEncode(text))
                               + QStringLiteral("')"));
}

int TOneDrive::FindByID(TODFileInfo *&info, const QString &itemID, const QString &driveID)
{
    return ListItems(info, ItemPath(itemID, driveID));
}

int TOneDrive::FindNext(TODFileInfo *&info)
{
    return FFindCache.FindNext(info);
}

void TOneDrive::FindClose(TODFileInfo *info)
{
    FFindCache.FindClose(info);
}

void TOneDrive::ClearFindCache()
{
    FFindCache.Clear();
}

TODFileInfo *TOneDrive::CreateFolder(const QString &newFolderName, const QString &parentID, const QString &driveID)
{
    ValidateItemName(newFolderName);
    const QJsonObject body{{QStringLiteral("name"), newFolderName},
                           {QStringLiteral("folder"), QJsonObject()},
                           {QStringLiteral("@microsoft.graph.conflictBehavior"), QStringLiteral("fail")}};
    const QJsonObject reply =
        ApiObject("POST", FolderPath(parentID, driveID) + QStringLiteral("/children"), &body, {200, 201});
    return TODFileInfo::FromJSON(reply, *FFindCache.NewList());
}

TODFileInfo *TOneDrive::CreateFolder(const QString &newFolderName, TODFileInfo *parentInfo)
{
    return CreateFolder(newFolderName, parentInfo ? parentInfo->FID : QString(),
                        parentInfo ? parentInfo->FDriveID : QString());
}

void TOneDrive::Delete(TODFileInfo *obj)
{
    Delete(obj->FID, obj->FDriveID);
}

void TOneDrive::Delete(const QString &id, const QString &driveID)
{
    Api("DELETE", ItemPath(id, driveID), nullptr, {200, 204});
}

void TOneDrive::Rename(TODFileInfo *obj, const QString &newName)
{
    ValidateItemName(newName);
    const QJsonObject body{{QStringLiteral("name"), newName}};
    obj->ParseJSON(ApiObject("PATCH", ItemPath(obj->FID, obj->FDriveID), &body));
}

QJsonObject TOneDrive::RelocationBody(const QString &parentID, const QString &driveID, bool copy)
{
    QString parent = parentID;
    if (parent.isEmpty())
        parent = (!copy || !driveID.isEmpty()) ? QStringLiteral("root") : GetRootFolderID();
    const QString drive = driveID.isEmpty() ? GetDriveID() : driveID;
    return QJsonObject{{QStringLiteral("parentReference"),
                        QJsonObject{{QStringLiteral("driveId"), drive}, {QStringLiteral("id"), parent}}}};
}

// Waits for an asynchronous copy or move: the monitor URL answers its
// "status" until the service is done, then the item is read.
QJsonObject TOneDrive::FollowMonitor(const CloudReply &first, const QString &driveID)
{
    const QString monitor = QString::fromUtf8(first.Header("location"));
    QJsonObject state = first.Body.isEmpty() ? QJsonObject() : CloudJson::ReadObject(first.Body, QStringLiteral("the copy"));
    if (monitor.isEmpty() && state.contains(QLatin1String("id")))
        return state; // done at once: the reply is the item
    if (monitor.isEmpty())
        throw QvError(QStringLiteral("OneDrive named no monitor for the operation"));
    for (int polls = 0;; ++polls) {
        const QString status = state.value(QLatin1String("status")).toString();
        if (status == QLatin1String("failed"))
            throw QvError(QStringLiteral("Failed"));
        const QString resource = state.value(QLatin1String("resourceId")).toString();
        if (status == QLatin1String("completed") && !resource.isEmpty()) {
            const QString drive = driveID.isEmpty() ? GetDriveID() : driveID;
            return ApiObject("GET", QStringLiteral("/drives/") + QString::fromLatin1(PercentEncode(drive))
                                        + QStringLiteral("/items/") + QString::fromLatin1(PercentEncode(resource)));
        }
        if (polls > 0)
            QThread::msleep(250);
        CloudRequest r;
        r.Method = "GET";
        r.Url = monitor;
        r.FollowRedirects = false;
        const CloudReply reply = FHTTP.Send(r);
        CloudHttp::RaiseForStatus(reply, {200, 202, 303});
        state = reply.Body.isEmpty() ? QJsonObject() : CloudJson::ReadObject(reply.Body, QStringLiteral("the monitor"));
    }
}

void TOneDrive::Move(TODFileInfo *obj, const QString &parentID, const QString &driveID)
{
    const QJsonObject body = RelocationBody(parentID, driveID, false);
    const CloudReply reply =
        Api("PATCH", ItemPath(obj->FID, obj->FDriveID), &body, {200, 202}, {"Prefer: respond-async"});
    obj->ParseJSON(reply.Status == 200 ? CloudJson::ReadObject(reply.Body, QStringLiteral("the move"))
                                       : FollowMonitor(reply, driveID));
}

void TOneDrive::Move(TODFileInfo *obj, TODFileInfo *parentInfo)
{
    Move(obj, parentInfo ? parentInfo->FID : QString(), parentInfo ? parentInfo->FDriveID : QString());
}

TODFileInfo *TOneDrive::Copy(TODFileInfo *obj, const QString &parentID, const QString &driveID)
{
    const QJsonObject body = RelocationBody(parentID, driveID, true);
    const CloudReply reply = Api("POST", ItemPath(obj->FID, obj->FDriveID) + QStringLiteral("/copy"), &body,
                                 {200, 201, 202}, {"Prefer: respond-async"});
    return TODFileInfo::FromJSON(FollowMonitor(reply, driveID), *FFindCache.NewList());
}

TODFileInfo *TOneDrive::Copy(TODFileInfo *obj, TODFileInfo *parentInfo)
{
    return Copy(obj, parentInfo ? parentInfo->FID : QString(), parentInfo ? parentInfo->FDriveID : QString());
}

QString TOneDrive::Share(TODFileInfo *obj, bool fullAccess)
{
    const QJsonObject body{{QStringLiteral("type"), fullAccess ? QStringLiteral("edit") : QStringLiteral("view")},
                           {QStringLiteral("scope"), QStringLiteral("anonymous")}};
    const QJsonObject reply =
        ApiObject("POST", ItemPath(obj->FID, obj->FDriveID) + QStringLiteral("/createLink"), &body, {200, 201});
    return reply.value(QLatin1String("link")).toObject().value(QLatin1String("webUrl")).toString();
}

TODThumbnailInfoArr TOneDrive::GetThumbnailInfo(const QString &id, const QString &driveID)
{
    TODThumbnailInfoArr result;
    const QJsonObject reply = ApiObject("GET", ItemPath(id, driveID) + QStringLiteral("/thumbnails"));
    static const QPair<const char *, TODThumbSize> sizes[] = {{"large", tsLarge}, {"medium", tsMedium}, {"small", tsSmall}};
    for (const QJsonValue &set : reply.value(QLatin1String("value")).toArray()) {
        for (const auto &[name, size] : sizes) {
            const QJsonObject t = set.toObject().value(QLatin1String(name)).toObject();
            if (t.isEmpty())
                continue;
            TODThumbnailInfo info;
            info.Size = size;
            info.Width = t.value(QLatin1String("width")).toInt();
            info.Height = t.value(QLatin1String("height")).toInt();
            info.URL = t.value(QLatin1String("url")).toString();
            result.append(info);
        }
    }
    return result;
}

namespace {
void Empty(QIODevice *stream)
{
    if (auto *file = qobject_cast<QFileDevice *>(stream))
        file->resize(0);
    else if (auto *buffer = qobject_cast<QBuffer *>(stream))
        buffer->buffer().clear();
    stream->seek(0);
}
} // namespace

void TOneDrive::GetThumbnail(const TODThumbnailInfo &thumbnail, QIODevice *stream)
{
    if (!stream)
        throw QvError(QStringLiteral("Download: Stream is nil"));
    Empty(stream);
    FUserCancelled = false;
    CloudRequest r;
    r.Method = "GET";
    r.Url = thumbnail.URL;
    r.Headers = {"Accept: image/jpeg"};
    r.Sink = stream;
    r.OnDownload = DownloadProgress();
    CloudHttp::RaiseForStatus(FHTTP.Send(r), {200});
}

void TOneDrive::Download(TODFileInfo *dFile, QIODevice *stream, qint64 rangeStart, qint64 rangeEnd)
{
    if (!stream)
        throw QvError(QStringLiteral("Download: Stream is nil"));
    DownloadFrom(ItemPath(dFile->FID, dFile->FDriveID) + QStringLiteral("/content"), stream, rangeStart, rangeEnd);
}

void TOneDrive::Download(const QString &id, QIODevice *stream, qint64 rangeStart, qint64 rangeEnd, const QString &driveID)
{
    if (!stream)
        throw QvError(QStringLiteral("Download: Stream is nil"));
    DownloadFrom(ItemPath(id, driveID) + QStringLiteral("/content"), stream, rangeStart, rangeEnd);
}

void TOneDrive::DownloadFrom(const QString &contentPath, QIODevice *stream, qint64 rangeStart, qint64 rangeEnd)
{
    const bool ranged = rangeStart != 0 || rangeEnd != 0;
    QByteArray range;
    if (ranged) {
        range = "Range: bytes=" + QByteArray::number(qMax<qint64>(0, rangeStart)) + '-';
        if (rangeEnd > 0)
            range += QByteArray::number(rangeEnd);
    }
    FUserCancelled = false;
    try {
        QString location;
        Renewing([&] {
            Empty(stream);
            CloudRequest r;
            r.Method = "GET";
            r.Url = FGraphUrl + QStringLiteral("/v1.0") + contentPath;
            r.Headers = {"Authorization: Bearer " + FAccessToken.toLatin1()};
            if (ranged)
                r.Headers << range;
            r.FollowRedirects = false;
            r.Sink = stream;
            r.OnDownload = DownloadProgress();
            const CloudReply reply = FHTTP.Send(r);
            if (reply.Status == 302 || reply.Status == 307) {
                location = QString::fromUtf8(reply.Header("location"));
                return;
            }
            CloudHttp::RaiseForStatus(reply, {200, 206});
            if (ranged && reply.Status != 206)
                throw QvError(QStringLiteral("OneDrive sent the whole file instead of the range asked for"));
        });
        if (location.isEmpty())
            return;
        // The redirection's target is pre-authorized: no token goes there.
        Empty(stream);
        CloudRequest r;
        r.Method = "GET";
        r.Url = location;
        if (ranged)
            r.Headers << range;
        r.Sink = stream;
        r.OnDownload = DownloadProgress();
        const CloudReply reply = FHTTP.Send(r);
        CloudHttp::RaiseForStatus(reply, {200, 206});
        if (ranged && reply.Status != 206)
            throw QvError(QStringLiteral("OneDrive sent the whole file instead of the range asked for"));
    } catch (const CloudCancelledError &) {
        throw;
    } catch (const CloudThrottleError &) {
        throw;
    } catch (const QvError &) {
        if (FUserCancelled)
            throw CloudCancelledError();
        throw;
    }
}
