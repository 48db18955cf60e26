// TOneDrive: simple uploads, upload sessions in fragments that resume
// where the service says, and the file-system times of an uploaded item.
#include "cloud/cloudjson.h"
#include "cloud/clouderrors.h"
#include "cloud/onedrive.h"
#include "cloud/percentencoding.h"
#include "cloud/rfc3339.h"

#include <QIODevice>
#include <QJsonArray>

namespace {

QString EncodedName(const QString &name)
{
    return QString::fromLatin1(PercentEncode(name));
}

void CheckStream(QIODevice *stream)
{
    if (!stream)
        throw QvError(QStringLiteral("Stream can not be nil"));
}

void CheckFragment(qint64 fragmentSize)
{
    if (fragmentSize > TOneDrive::kMaxFragment)
        throw QvError(QStringLiteral("OneDrive API does not allow fragments larger than 60MB"));
    if (fragmentSize <= 0 || fragmentSize % TOneDrive::kFragmentUnit != 0)
        throw QvError(QStringLiteral("Fragment size MUST be a multiple of 320 KiB (327,680 bytes)"));
}

// The first of "nextExpectedRanges": "start-end" or "start-".
bool ReadRanges(const QJsonObject &reply, qint64 &start, qint64 &end)
{
    const QJsonArray ranges = reply.value(QLatin1String("nextExpectedRanges")).toArray();
    if (ranges.isEmpty())
        return false;
    const QString first = ranges.first().toString();
    const int dash = first.indexOf(QLatin1Char('-'));
    bool ok = false;
    const qint64 s = first.left(dash < 0 ? first.size() : dash).toLongLong(&ok);
    if (!ok || s < 0)
        throw QvError(QStringLiteral("OneDrive sent an unreadable range: ") + first);
    start = s;
    const QString e = dash < 0 ? QString() : first.mid(dash + 1);
    end = e.isEmpty() ? -1 : e.toLongLong(&ok);
    if (!e.isEmpty() && (!ok || end < start))
        throw QvError(QStringLiteral("OneDrive sent an unreadable range: ") + first);
    return true;
}

// Resets the progress base however the upload ends.
struct ProgressBase {
    qint64 &count;
    qint64 &total;
    ~ProgressBase()
    {
        count = 0;
        total = 0;
    }
};

} // namespace

TODFileInfo *TOneDrive::SimplePut(QIODevice *stream, const QString &path, TODFileInfo *into)
{
    CheckStream(stream);
    const qint64 size = stream->size();
    if (size > kMaxSimpleUpload)
        throw QvError(QStringLiteral("Can not directly upload files larger than 4 Mb"));
    FUserCancelled = false;
    QJsonObject item;
    try {
        Renewing([&] {
            if (!stream->seek(0))
                throw QvError(QStringLiteral("Unable to read the data to upload: ") + stream->errorString());
            CloudRequest r;
            r.Method = "PUT";
            r.Url = FGraphUrl + QStringLiteral("/v1.0") + path;
            r.Headers = {"Authorization: Bearer " + FAccessToken.toLatin1(), "Content-Type:"};
            r.BodyDevice = stream;
            r.BodySize = size;
            r.BinaryBody = true;
            r.OnUpload = UploadProgress();
            const CloudReply reply = FHTTP.Send(r);
            CloudHttp::RaiseForStatus(reply, {200, 201});
            item = CloudJson::ReadObject(reply.Body, QStringLiteral("the upload"));
        });
    } catch (const CloudCancelledError &) {
        throw;
    } catch (const QvError &) {
        if (FUserCancelled)
            throw CloudCancelledError();
        throw;
    }
    if (into) {
        into->ParseJSON(item);
        return into;
    }
    return TODFileInfo::FromJSON(item, *FFindCache.NewList());
}

TODFileInfo *TOneDrive::Upload(QIODevice *stream, const QString &fileName, const QString &parentID,
                               const QDateTime &localCreated, const QDateTime &localModified, const QString &driveID)
{
    ValidateItemName(fileName);
    // Graph documents the path form for a new file, under the root too.
    const QString path = FolderPath(parentID, driveID) + QStringLiteral(":/") + EncodedName(fileName)
                         + QStringLiteral(":/content");
    TODFileInfo *record = SimplePut(stream, path, nullptr);
    SetFileSystemTimes(record, localModified, localCreated);
    return record;
}

TODFileInfo *TOneDrive::Upload(QIODevice *stream, const QString &fileName, TODFileInfo *parentInfo,
                               const QDateTime &localCreated, const QDateTime &localModified)
{
    return Upload(stream, fileName, parentInfo ? parentInfo->FID : QString(), localCreated, localModified,
                  parentInfo ? parentInfo->FDriveID : QString());
}

void TOneDrive::Update(QIODevice *stream, TODFileInfo *fileInfo, const QDateTime &localCreated,
                       const QDateTime &localModified)
{
    SimplePut(stream, ItemPath(fileInfo->FID, fileInfo->FDriveID) + QStringLiteral("/content"), fileInfo);
    SetFileSystemTimes(fileInfo, localModified, localCreated);
}

TODFileInfo *TOneDrive::UploadResumable(QIODevice *stream, const QString &fileName, qint64 fragmentSize,
                                        const QString &parentID, const QDateTime &localCreated,
                                        const QDateTime &localModified, const QString &driveID)
{
    ValidateItemName(fileName);
    CheckStream(stream);
    // A session cannot carry zero bytes.
    if (stream->size() == 0)
        return Upload(stream, fileName, parentID, localCreated, localModified, driveID);
    CheckFragment(fragmentSize);
    const QString create = FolderPath(parentID, driveID) + QStringLiteral(":/") + EncodedName(fileName)
                           + QStringLiteral(":/createUploadSession");
    TODFileInfo *record = Resumable(stream, fragmentSize, create, fileName, parentID + QLatin1Char('/') + fileName, nullptr);
    SetFileSystemTimes(record, localModified, localCreated);
    return record;
}

TODFileInfo *TOneDrive::UploadResumable(QIODevice *stream, const QString &fileName, qint64 fragmentSize,
                                        TODFileInfo *parentInfo, const QDateTime &localCreated,
                                        const QDateTime &localModified)
{
    return UploadResumable(stream, fileName, fragmentSize, parentInfo ? parentInfo->FID : QString(), localCreated,
                           localModified, parentInfo ? parentInfo->FDriveID : QString());
}

void TOneDrive::UpdateResumable(QIODevice *stream, TODFileInfo *fileInfo, qint64 fragmentSize,
                                const QDateTime &localCreated, const QDateTime &localModified)
{
    CheckStream(stream);
    if (stream->size() == 0) {
        Update(stream, fileInfo, localCreated, localModified);
        return;
    }
    CheckFragment(fragmentSize);
    Resumable(stream, fragmentSize, ItemPath(fileInfo->FID, fileInfo->FDriveID) + QStringLiteral("/createUploadSession"),
              fileInfo->FTitle, fileInfo->FID, fileInfo);
    SetFileSystemTimes(fileInfo, localModified, localCreated);
}

void TOneDrive::ForgetSession(const QString &url)
{
    for (int i = int(FResumableUploads.size()) - 1; i >= 0; --i) {
        if (FResumableUploads[i].first == url)
            FResumableUploads.removeAt(i);
    }
}

TODFileInfo *TOneDrive::Resumable(QIODevice *stream, qint64 fragmentSize, const QString &createPath,
                                  const QString &name, const QString &key, TODFileInfo *into)
{
    const qint64 size = stream->size();
    QString url;
    for (int i = int(FResumableUploads.size()) - 1; i >= 0; --i) {
        if (FResumableUploads[i].second == key) {
            url = FResumableUploads[i].first;
            break;
        }
    }
    qint64 start = -1, end = -1;
    bool renewed = false;
    // A service that keeps losing its sessions must not keep us here.
    int restarts = 0;
    FUserCancelled = false;
    ProgressBase base{FResumableUploadCount, FResumableUploadTotal};
    const QJsonObject session{{QStringLiteral("item"),
                               QJsonObject{{QStringLiteral("@microsoft.graph.conflictBehavior"), QStringLiteral("replace")},
                                           {QStringLiteral("name"), name}}}};
    QByteArray fragment;
    for (;;) {
        if (FAccessToken.isEmpty())
            Authorize();
        FUserCancelled = false;
        bool toSession = false;
        try {
            if (url.isEmpty()) {
                CloudRequest r;
                r.Url = FGraphUrl + QStringLiteral("/v1.0") + createPath;
                r.Headers = {"Authorization: Bearer " + FAccessToken.toLatin1(),
                             "Content-Type: application/json; charset=UTF-8"};
                r.BodyBytes = CloudJson::Write(session);
                const CloudReply reply = FHTTP.Send(r);
                CloudHttp::RaiseForStatus(reply, {200});
                const QJsonObject o = CloudJson::ReadObject(reply.Body, QStringLiteral("createUploadSession"));
                url = o.value(QLatin1String("uploadUrl")).toString();
                if (!url.startsWith(QLatin1String("https://")))
                    throw QvError(QStringLiteral("OneDrive sent no upload URL"));
                FResumableUploads.append({url, key});
                start = 0;
                end = -1;
                ReadRanges(o, start, end);
                continue;
            }
            toSession = true;
            if (start < 0) {
                // Where the session stands; the URL needs no token.
                CloudRequest r;
                r.Method = "GET";
                r.Url = url;
                const CloudReply reply = FHTTP.Send(r);
                CloudHttp::RaiseForStatus(reply, {200});
                const QJsonObject o = CloudJson::ReadObject(reply.Body, QStringLiteral("the upload session"));
                start = 0;
                end = -1;
                ReadRanges(o, start, end);
                continue;
            }
            if (start >= size) {
                ForgetSession(url);
                url.clear();
                start = end = -1;
                continue;
            }
            const qint64 length = end < 0 ? qMin(fragmentSize, size - start) : qMin(fragmentSize, end - start + 1);
            fragment.resize(length);
            if (!stream->seek(start))
                throw QvError(QStringLiteral("Unable to read the data to upload: ") + stream->errorString());
            for (qint64 done = 0; done < length;) {
                const qint64 got = stream->read(fragment.data() + done, qMin<qint64>(1048576, length - done));
                if (got <= 0)
                    throw QvError(QStringLiteral("Unable to read the data to upload: ") + stream->errorString());
                done += got;
            }
            FResumableUploadTotal = size;
            FResumableUploadCount = start;
            CloudRequest r;
            r.Method = "PUT";
            r.Url = url;
            // The upload URL is pre-authorized: no Authorization header.
            r.Headers = {"Content-Range: bytes " + QByteArray::number(start) + '-' + QByteArray::number(start + length - 1)
                             + '/' + QByteArray::number(size),
                         "Content-Type: application/octet-stream"};
            r.BodyBytes = fragment;
            r.BinaryBody = true;
            r.OnUpload = UploadProgress();
            r.OnDownload = DownloadProgress();
            const CloudReply reply = FHTTP.Send(r);
            CloudHttp::RaiseForStatus(reply, {200, 201, 202});
            const QJsonObject o = CloudJson::ReadObject(reply.Body, QStringLiteral("the upload session"));
            if (reply.Status == 200 || reply.Status == 201) {
                ForgetSession(url);
                fragment.clear();
                if (into) {
                    into->ParseJSON(o);
                    return into;
                }
                return TODFileInfo::FromJSON(o, *FFindCache.NewList());
            }
            start += length;
            end = -1;
            ReadRanges(o, start, end);
        } catch (const CloudThrottleError &) {
            throw;
        } catch (const CloudCancelledError &) {
            throw;
        } catch (const CloudHttpStatusError &e) {
            if ((e.Status() == 401 || e.Status() == 403) && !renewed && !toSession) {
                renewed = true;
                FAccessToken.clear();
                continue;
            }
            if (e.Status() == 404 && toSession && restarts < 3) {
                // The session expired or is unknown: start again from byte 0.
                ++restarts;
                ForgetSession(url);
                url.clear();
                start = end = -1;
                continue;
            }
            if (FUserCancelled)
                throw CloudCancelledError();
            throw;
        } catch (const QvError &) {
            if (FUserCancelled)
                throw CloudCancelledError();
            throw;
        }
    }
}

void TOneDrive::SetFileSystemTimes(TODFileInfo *record, const QDateTime &localModified, const QDateTime &localCreated)
{
    if (!localModified.isValid() && !localCreated.isValid())
        return;
    QJsonObject fs;
    if (localCreated.isValid())
        fs.insert(QStringLiteral("createdDateTime"), Rfc3339::Write(localCreated, false));
    if (localModified.isValid())
        fs.insert(QStringLiteral("lastModifiedDateTime"), Rfc3339::Write(localModified, false));
    const QJsonObject body{{QStringLiteral("fileSystemInfo"), fs}};
    record->ParseJSON(ApiObject("PATCH", ItemPath(record->FID, record->FDriveID), &body));
}
