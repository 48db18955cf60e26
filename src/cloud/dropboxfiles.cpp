// TDropbox: listings, metadata operations, batches, links, changes, the
// account and downloads.
#include "cloud/cloudjson.h"
#include "cloud/clouderrors.h"
#include "cloud/dropbox.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString LastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FolderPart(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString WithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QJsonObject Metadata(const QJsonObject &reply)
{
    return reply.value(QLatin1String("metadata")).toObject();
}

} // namespace

TDFileInfo *TDropbox::NewRecord(const QJsonObject &metadata)
{
    return TDFileInfo::FromJSON(metadata, *FFindCache.NewList());
}

int TDropbox::ListPages(TDFileInfo *&info, const QString &first, const QJsonObject &args, const QString &next,
                        const char *entriesKey)
{
    info = nullptr;
    TDFileInfoList *list = FFindCache.NewList();
    QJsonObject reply = RpcObject(first, args);
    for (;;) {
        for (const QJsonValue &entry : reply.value(QLatin1String(entriesKey)).toArray()) {
            QJsonObject item = entry.toObject();
            // A search match holds its metadata one or two levels down.
            while (item.value(QLatin1String("metadata")).isObject())
                item = item.value(QLatin1String("metadata")).toObject();
            TDFileInfo::FromJSON(item, *list);
        }
        if (!reply.value(QLatin1String("has_more")).toBool())
            break;
        const QString cursor = reply.value(QLatin1String("cursor")).toString();
        if (cursor.isEmpty())
            throw QvError(QStringLiteral("The reply of %1 has more entries but no cursor").arg(next));
        reply = RpcObject(next, QJsonObject{{QStringLiteral("cursor"), cursor}});
    }
    CloudFindCache<TDFileInfo>::Sort(*list, [](const TDFileInfo &r) { return r.FIsDir; },
                                     [](const TDFileInfo &r) { return r.SortName(); });
    return CloudFindCache<TDFileInfo>::First(*list, info);
}

int TDropbox::FindFirst(TDFileInfo *&info, const QString &path)
{
    QString p = path;
    if (p == QLatin1String("/"))
        p.clear();
    else if (!p.isEmpty() && !p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return ListPages(info, QStringLiteral("/files/list_folder"), QJsonObject{{QStringLiteral("path"), p}},
                     QStringLiteral("/files/list_folder/continue"), "entries");
}

int TDropbox::FindByText(TDFileInfo *&info, const QString &searchText)
{
    return ListPages(info, QStringLiteral("/files/search_v2"), QJsonObject{{QStringLiteral("query"), searchText}},
                     QStringLiteral("/files/search/continue_v2"), "matches");
}

int TDropbox::FindNext(TDFileInfo *&info)
{
    return FFindCache.FindNext(info);
}

void TDropbox::FindClose(TDFileInfo *info)
{
    FFindCache.FindClose(info);
}

void TDropbox::ClearFindCache()
{
    FFindCache.Clear();
}

TDFileInfo *TDropbox::GetByPathName(const QString &pathName)
{
    return NewRecord(RpcObject(QStringLiteral("/files/get_metadata"),
                               QJsonObject{{QStringLiteral("path"), pathName},
                                           {QStringLiteral("include_media_info"), false}}));
}

TDFileInfo *TDropbox::CreateFolder(const QString &path)
{
    // create_folder_v2 answers {"metadata": {...}} without a ".tag".
    TDFileInfo *record =
        NewRecord(Metadata(RpcObject(QStringLiteral("/files/create_folder_v2"), QJsonObject{{QStringLiteral("path"), path}})));
    record->FIsDir = true;
    return record;
}

void TDropbox::Delete(TDFileInfo *obj)
{
    obj->ParseJSON(Metadata(RpcObject(QStringLiteral("/files/delete_v2"), QJsonObject{{QStringLiteral("path"), obj->FPath}})));
    obj->FIsDeleted = true;
}

TDFileInfo *TDropbox::DeleteByPathName(const QString &pathName)
{
    TDFileInfo *record =
        NewRecord(Metadata(RpcObject(QStringLiteral("/files/delete_v2"), QJsonObject{{QStringLiteral("path"), pathName}})));
    record->FIsDeleted = true;
    return record;
}

TDFileInfo *TDropbox::Relocate(const char *command, const QString &from, const QString &to)
{
    return NewRecord(Metadata(RpcObject(QLatin1String(command),
                                        QJsonObject{{QStringLiteral("from_path"), from}, {QStringLiteral("to_path"), to}})));
}

void TDropbox::Rename(TDFileInfo *obj, const QString &newName)
{
    obj->ParseJSON(Metadata(RpcObject(QStringLiteral("/files/move_v2"),
                                      QJsonObject{{QStringLiteral("from_path"), obj->FPath},
                                                  {QStringLiteral("to_path"), FolderPart(obj->FPath) + newName}})));
}

TDFileInfo *TDropbox::RenameByPathName(const QString &pathName, const QString &newName)
{
    return Relocate("/files/move_v2", pathName, FolderPart(pathName) + LastComponent(newName));
}

void TDropbox::Move(TDFileInfo *obj, const QString &folderPath)
{
    obj->ParseJSON(Metadata(RpcObject(QStringLiteral("/files/move_v2"),
                                      QJsonObject{{QStringLiteral("from_path"), obj->FPath},
                                                  {QStringLiteral("to_path"), WithSlash(folderPath) + LastComponent(obj->FPath)}})));
}

TDFileInfo *TDropbox::MoveByPathName(const QString &pathName, const QString &folderPath)
{
    return Relocate("/files/move_v2", pathName, WithSlash(folderPath) + LastComponent(pathName));
}

void TDropbox::Copy(TDFileInfo *obj, const QString &folderPath)
{
    obj->ParseJSON(Metadata(RpcObject(QStringLiteral("/files/copy_v2"),
                                      QJsonObject{{QStringLiteral("from_path"), obj->FPath},
                                                  {QStringLiteral("to_path"), WithSlash(folderPath) + LastComponent(obj->FPath)}})));
}

TDFileInfo *TDropbox::CopyByPathName(const QString &pathName, const QString &folderPath)
{
    return Relocate("/files/copy_v2", pathName, WithSlash(folderPath) + LastComponent(pathName));
}

// The launch or check reply of a batch: "async_job_id" (no list yet),
// "in_progress" (no list), "complete" (a list of the entries' records),
// anything else an empty list. Entries carry their record as "metadata",
// as the "success" member, or inline with the tag "success".
TDFileInfoList *TDropbox::BatchResult(const QJsonObject &reply, QString *jobID, bool deleted)
{
    const QString tag = reply.value(QLatin1String(".tag")).toString();
    if (tag == QLatin1String("async_job_id")) {
        if (jobID)
            *jobID = reply.value(QLatin1String("async_job_id")).toString();
        return nullptr;
    }
    if (tag == QLatin1String("in_progress"))
        return nullptr;
    TDFileInfoList *list = FFindCache.NewList();
    if (tag != QLatin1String("complete"))
        return list;
    for (const QJsonValue &v : reply.value(QLatin1String("entries")).toArray()) {
        const QJsonObject entry = v.toObject();
        const QString entryTag = entry.value(QLatin1String(".tag")).toString();
        QJsonObject metadata;
        if (entry.value(QLatin1String("metadata")).isObject())
            metadata = entry.value(QLatin1String("metadata")).toObject();
        else if (entryTag == QLatin1String("success") && entry.value(QLatin1String("success")).isObject())
            metadata = entry.value(QLatin1String("success")).toObject();
        else if (entryTag == QLatin1String("success"))
            metadata = entry;
        else
            continue; // a failed entry has no record
        TDFileInfo *record = TDFileInfo::FromJSON(metadata, *list);
        if (deleted)
            record->FIsDeleted = true;
    }
    return list;
}

namespace {
QJsonArray Relocations(const QList<TDRelocationPath> &paths)
{
    QJsonArray entries;
    for (const TDRelocationPath &p : paths)
        entries.append(QJsonObject{{QStringLiteral("from_path"), p.FromPath}, {QStringLiteral("to_path"), p.ToPath}});
    return entries;
}

QJsonObject ParseBatchReply(const QByteArray &body, const QString &command)
{
    return CloudJson::ReadObject(body, command);
}
} // namespace

// The batch calls raise the HTTP status error as it stands (no 409 summary).
TDFileInfoList *TDropbox::MoveBatch(const QList<TDRelocationPath> &paths, QString &jobID, bool allowSharedFolder,
                                    bool autoRename, bool allowOwnershipTransfer)
{
    // move_batch_v2 always moves shared folders; the flag has no member there.
    Q_UNUSED(allowSharedFolder);
    const QJsonObject args{{QStringLiteral("entries"), Relocations(paths)},
                           {QStringLiteral("autorename"), autoRename},
                           {QStringLiteral("allow_ownership_transfer"), allowOwnershipTransfer}};
    const QString command = QStringLiteral("/files/move_batch_v2");
    return BatchResult(ParseBatchReply(Rpc(command, CloudJson::Write(args)), command), &jobID, false);
}

TDFileInfoList *TDropbox::MoveBatchCheck(const QString &jobID)
{
    const QString command = QStringLiteral("/files/move_batch/check_v2");
    return BatchResult(ParseBatchReply(Rpc(command, CloudJson::Write({{QStringLiteral("async_job_id"), jobID}})), command),
                       nullptr, false);
}

TDFileInfoList *TDropbox::CopyBatch(const QList<TDRelocationPath> &paths, QString &jobID, bool allowSharedFolder,
                                    bool autoRename, bool allowOwnershipTransfer)
{
    // copy_batch_v2 takes neither flag: shared folders are always copied,
    // and an ownership transfer does not apply to copies.
    Q_UNUSED(allowSharedFolder);
    Q_UNUSED(allowOwnershipTransfer);
    const QJsonObject args{{QStringLiteral("entries"), Relocations(paths)}, {QStringLiteral("autorename"), autoRename}};
    const QString command = QStringLiteral("/files/copy_batch_v2");
    return BatchResult(ParseBatchReply(Rpc(command, CloudJson::Write(args)), command), &jobID, false);
}

TDFileInfoList *TDropbox::CopyBatchCheck(const QString &jobID)
{
    const QString command = QStringLiteral("/files/copy_batch/check_v2");
    return BatchResult(ParseBatchReply(Rpc(command, CloudJson::Write({{QStringLiteral("async_job_id"), jobID}})), command),
                       nullptr, false);
}

TDFileInfoList *TDropbox::DeleteBatch(const QStringList &paths, QString &jobID)
{
    QJsonArray entries;
    for (const QString &p : paths)
        entries.append(QJsonObject{{QStringLiteral("path"), p}});
    const QString command = QStringLiteral("/files/delete_batch");
    return BatchResult(ParseBatchReply(Rpc(command, CloudJson::Write({{QStringLiteral("entries"), entries}})), command),
                       &jobID, true);
}

TDFileInfoList *TDropbox::DeleteBatchCheck(const QString &jobID)
{
    const QString command = QStringLiteral("/files/delete_batch/check");
    return BatchResult(ParseBatchReply(Rpc(command, CloudJson::Write({{QStringLiteral("async_job_id"), jobID}})), command),
                       nullptr, true);
}

QString TDropbox::Share(TDFileInfo *dFile, bool shortURL)
{
    // Shortened links are gone from the service; the link it makes is the
    // one there is.
    Q_UNUSED(shortURL);
    const QJsonObject reply = RpcObject(QStringLiteral("/sharing/create_shared_link_with_settings"),
                                        QJsonObject{{QStringLiteral("path"), dFile->FPath}});
    return reply.value(QLatin1String("url")).toString();
}

QString TDropbox::GetDelta(const QString &cursor)
{
    FDeltaList.Items.clear();
    QString current = cursor;
    QByteArray previous;
    if (current.isEmpty()) {
        const QByteArray body = Rpc(QStringLiteral("/files/list_folder/get_latest_cursor"),
                                    CloudJson::Write({{QStringLiteral("path"), QString()},
                                                      {QStringLiteral("recursive"), true},
                                                      {QStringLiteral("include_deleted"), true}}));
        return CloudJson::ReadObject(body, QStringLiteral("get_latest_cursor")).value(QLatin1String("cursor")).toString();
    }
    for (;;) {
        const QByteArray body =
            Rpc(QStringLiteral("/files/list_folder/continue"), CloudJson::Write({{QStringLiteral("cursor"), current}}));
        // A service that sends the same page again would keep us here forever.
        if (body == previous)
            break;
        previous = body;
        const QJsonObject reply = CloudJson::ReadObject(body, QStringLiteral("list_folder/continue"));
        for (const QJsonValue &entry : reply.value(QLatin1String("entries")).toArray())
            TDFileInfo::FromJSON(entry.toObject(), FDeltaList);
        const QString next = reply.value(QLatin1String("cursor")).toString();
        if (!next.isEmpty())
            current = next;
        if (!reply.value(QLatin1String("has_more")).toBool())
            break;
    }
    return current;
}

TDFileInfo *TDropbox::GetDeltaItem(int index) const
{
    if (index < 0 || index >= DeltaCount())
        throw QvError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FDeltaList.Items[size_t(index)].get();
}

QString TDropbox::DownloadByPathName(const QString &pathName, QIODevice *stream)
{
    if (!stream)
        throw QvError(QStringLiteral("Stream can not be nil"));
    QString result;
    try {
        ContentDownload(QStringLiteral("/files/download"), QJsonObject{{QStringLiteral("path"), pathName}}, stream, &result);
    } catch (const CloudThrottleError &) {
        throw;
    } catch (const CloudHttpStatusError &e) {
        if (e.Status() != 409)
            throw;
        const QJsonDocument doc = QJsonDocument::fromJson(e.Body());
        const QString summary = doc.object().value(QLatin1String("error_summary")).toString();
        throw QvError(summary.isEmpty() ? QString::fromUtf8(e.Body()) : summary);
    }
    return result;
}

QString TDropbox::Download(TDFileInfo *dFile, QIODevice *stream)
{
    return DownloadByPathName(dFile->FPath, stream);
}

void TDropbox::LoadAccount()
{
    const QJsonObject r = CloudJson::ReadObject(Rpc(QStringLiteral("/users/get_current_account"), "null"),
                                                QStringLiteral("get_current_account"));
    const QJsonObject name = r.value(QLatin1String("name")).toObject();
    const QJsonObject team = r.value(QLatin1String("team")).toObject();
    FRefLink = r.value(QLatin1String("referral_link")).toString();
    FDispName = name.value(QLatin1String("display_name")).toString();
    FGivenName = name.value(QLatin1String("given_name")).toString();
    FSurname = name.value(QLatin1String("surname")).toString();
    FFamiliarName = name.value(QLatin1String("familiar_name")).toString();
    FAccountID = r.value(QLatin1String("account_id")).toString();
    FCountry = r.value(QLatin1String("country")).toString();
    FLocale = r.value(QLatin1String("locale")).toString();
    FAccountType = r.value(QLatin1String("account_type")).toObject().value(QLatin1String(".tag")).toString();
    FEMail = r.value(QLatin1String("email")).toString();
    FIsPaired = r.value(QLatin1String("is_paired")).toBool();
    FTeamID = team.value(QLatin1String("id")).toString();
    FTeamName = team.value(QLatin1String("name")).toString();
}

void TDropbox::LoadSpaceUsage()
{
    const QJsonObject r =
        CloudJson::ReadObject(Rpc(QStringLiteral("/users/get_space_usage"), "null"), QStringLiteral("get_space_usage"));
    const QJsonObject allocation = r.value(QLatin1String("allocation")).toObject();
    FUsed = CloudJson::ReadInt64(r.value(QLatin1String("used")));
    FAllocated = CloudJson::ReadInt64(allocation.value(QLatin1String("allocated")));
    FUsedByTeam = CloudJson::ReadInt64(allocation.value(QLatin1String("used")));
}

#define QV_ACCOUNT_GETTER(Type, Name, Field)                                                                          \
    Type TDropbox::Name()                                                                                              \
    {                                                                                                                  \
        if (FAccountID.isEmpty())                                                                                      \
            LoadAccount();                                                                                             \
        return Field;                                                                                                  \
    }
QV_ACCOUNT_GETTER(QString, GetAccountID, FAccountID)
QV_ACCOUNT_GETTER(QString, GetDisplayName, FDispName)
QV_ACCOUNT_GETTER(QString, GetGivenName, FGivenName)
QV_ACCOUNT_GETTER(QString, GetSurname, FSurname)
QV_ACCOUNT_GETTER(QString, GetFamiliarName, FFamiliarName)
QV_ACCOUNT_GETTER(QString, GetEMail, FEMail)
QV_ACCOUNT_GETTER(QString, GetCountry, FCountry)
QV_ACCOUNT_GETTER(QString, GetLocale, FLocale)
QV_ACCOUNT_GETTER(QString, GetAccountType, FAccountType)
QV_ACCOUNT_GETTER(bool, GetIsPaired, FIsPaired)
QV_ACCOUNT_GETTER(QString, GetReferralLink, FRefLink)
QV_ACCOUNT_GETTER(QString, GetTeamID, FTeamID)
QV_ACCOUNT_GETTER(QString, GetTeamName, FTeamName)
#undef QV_ACCOUNT_GETTER

#define QV_SPACE_GETTER(Name, Field)                                                                                   \
    qint64 TDropbox::Name()                                                                                            \
    {                                                                                                                  \
        if (FAllocated == 0)                                                                                           \
            LoadSpaceUsage();                                                                                          \
        return Field;                                                                                                  \
    }
QV_SPACE_GETTER(GetUsed, FUsed)
QV_SPACE_GETTER(GetUsedByTeam, FUsedByTeam)
QV_SPACE_GETTER(GetAllocated, FAllocated)
#undef QV_SPACE_GETTER
