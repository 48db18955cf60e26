// TGoogleDrive: uploads through a resumable session (the metadata first,
// then the whole body in one PUT to the session's address), updates of an
// existing file, and downloads.
#include "cloud/cloudjson.h"
#include "cloud/clouderrors.h"
#include "cloud/googledrive.h"
#include "cloud/rfc3339.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>
#include <QJsonArray>
#include <QUrl>

namespace {

QString WithoutControls(const QString &name)
{
    QString out;
    for (const QChar c : name) {
        if (c.unicode() >= 32)
            out += c;
    }
    return out;
}

qint64 SizeOf(QIODevice *stream)
{
    if (!stream)
        throw QvError(QStringLiteral("Stream can not be nil"));
    return stream->size();
}

} // namespace

TGDFileInfo *TGoogleDrive::Upload(QIODevice *stream, const QString &fileName, const QString &parentID,
                                  const QDateTime &modifiedDate, bool convert, const QString &ocrLanguageCode)
{
    const qint64 size = SizeOf(stream);
    const QString parent = parentID.isEmpty() ? GetRootFolderID() : parentID;
    QJsonObject meta{{QStringLiteral("name"), WithoutControls(fileName)},
                     {QStringLiteral("parents"), QJsonArray{parent}}};
    if (modifiedDate.isValid())
        meta.insert(QStringLiteral("modifiedTime"), Rfc3339::Write(modifiedDate, true));
    if (convert)
        meta.insert(QStringLiteral("mimeType"), QStringLiteral("application/vnd.google-apps.unknown"));
    QString startUrl = FUploadUrl + QStringLiteral("/upload/drive/v3/files?supportsAllDrives=true&uploadType=resumable");
    if (!ocrLanguageCode.isEmpty())
        startUrl += QStringLiteral("&ocrLanguage=") + QString::fromLatin1(QUrl::toPercentEncoding(ocrLanguageCode));
    const QByteArray contentType = ContentTypeFor(fileName).toLatin1();
    const QByteArray metaBody = CloudJson::Write(meta);

    QJsonObject file;
    Renewing([&] {
        const QByteArray auth = "Authorization: Bearer " + FAccessToken.toLatin1();
        CloudRequest start;
        start.Url = startUrl;
        start.Headers = {auth, "Content-Type: application/json; charset=UTF-8", "X-Upload-Content-Type: " + contentType,
                         "X-Upload-Content-Length: " + QByteArray::number(size)};
        start.BodyBytes = metaBody;
        const CloudReply opened = FHTTP.Send(start);
        CloudHttp::RaiseForStatus(opened);
        const QByteArray location = opened.Header("location");
        // Any other 2xx opened no session; a file that was never sent must
        // not pass for an upload.
        if (opened.Status != 200 || location.isEmpty())
            throw QvError(QStringLiteral("Google Drive opened no upload session (%1)").arg(opened.StatusLine));

        // Google documents PUT for the body sent to a session's address.
        if (!stream->seek(0))
            throw QvError(QStringLiteral("Unable to read the data to upload: ") + stream->errorString());
        CloudRequest put;
        put.Method = "PUT";
        put.Url = QString::fromUtf8(location);
        put.Headers = {auth, "Content-Type: " + contentType};
        put.BodyDevice = stream;
        put.BodySize = size;
        put.BinaryBody = true;
        put.OnUpload = UploadProgress();
        const CloudReply sent = FHTTP.Send(put);
        CloudHttp::RaiseForStatus(sent, {200, 201});
        file = CloudJson::ReadObject(sent.Body, QStringLiteral("the upload"));
    });
    if (OnUploadProgress) {
        bool cancel = false;
        OnUploadProgress(*this, size, size, cancel);
    }
    TGDFileInfo *record = TGDFileInfo::FromJSON(file, FApiUrl, *FFindCache.NewList());
    record->FParentID = parent;
    // The upload's reply carries a few fields only.
    RefreshRecord(record);
    return record;
}

void TGoogleDrive::Update(TGDFileInfo *obj, QIODevice *stream, const QString &fileName)
{
    const qint64 size = SizeOf(stream);
    QJsonObject meta{{QStringLiteral("modifiedTime"), Rfc3339::Write(QDateTime::currentDateTime(), true)}};
    if (!fileName.trimmed().isEmpty())
        meta.insert(QStringLiteral("name"), WithoutControls(fileName));
    const QString typeSource = fileName.trimmed().isEmpty() ? obj->FTitle : fileName;
    const QByteArray contentType = ContentTypeFor(typeSource).toLatin1();
    const QByteArray metaBody = CloudJson::Write(meta);
    const QString url = FUploadUrl + QStringLiteral("/upload/drive/v3/files/")
                        + QString::fromLatin1(QUrl::toPercentEncoding(obj->FID))
                        + QStringLiteral("?supportsAllDrives=true&uploadType=resumable");
    QJsonObject file;
    Renewing([&] {
        const QByteArray auth = "Authorization: Bearer " + FAccessToken.toLatin1();
        CloudRequest start;
        start.Method = "PATCH";
        start.Url = url;
        start.Headers = {auth, "Content-Type: application/json; charset=UTF-8", "X-Upload-Content-Type: " + contentType,
                         "X-Upload-Content-Length: " + QByteArray::number(size)};
        start.BodyBytes = metaBody;
        const CloudReply opened = FHTTP.Send(start);
        CloudHttp::RaiseForStatus(opened, {200});
        const QByteArray location = opened.Header("location");
        if (location.isEmpty())
            throw QvError(QStringLiteral("Google Drive opened no upload session (%1)").arg(opened.StatusLine));
        if (!stream->seek(0))
            throw QvError(QStringLiteral("Unable to read the data to upload: ") + stream->errorString());
        CloudRequest put;
        put.Method = "PUT";
        put.Url = QString::fromUtf8(location);
        put.Headers = {auth, "Content-Type: " + contentType};
        put.BodyDevice = stream;
        put.BodySize = size;
        put.BinaryBody = true;
        put.OnUpload = UploadProgress();
        const CloudReply sent = FHTTP.Send(put);
        CloudHttp::RaiseForStatus(sent, {200, 201});
        file = CloudJson::ReadObject(sent.Body, QStringLiteral("the upload"));
    });
    const QString parent = obj->FParentID;
    obj->ParseJSON(file, FApiUrl);
    obj->FParentID = parent;
    RefreshRecord(obj);
}

void TGoogleDrive::Download(TGDFileInfo *dFile, QIODevice *stream, const QString &exportFormat)
{
    if (!stream)
        throw QvError(QStringLiteral("Download: Stream is nil"));
    QString url = dFile->FDownloadURL;
    if (!exportFormat.isEmpty()) {
        url.clear();
        for (const auto &[type, link] : dFile->FExportLinks) {
            if (type == exportFormat)
                url = link;
        }
        if (url.isEmpty())
            throw QvError(QStringLiteral("Can not export item to given format"));
    }
    if (url.isEmpty())
        throw QvError(QStringLiteral("\"%1\" cannot be downloaded").arg(dFile->FTitle));
    Renewing([&] {
        // The stream receives the file alone, also after a renewal.
        if (auto *file = qobject_cast<QFileDevice *>(stream))
            file->resize(0);
        else if (auto *buffer = qobject_cast<QBuffer *>(stream))
            buffer->buffer().clear();
        stream->seek(0);
        CloudRequest r;
        r.Method = "GET";
        r.Url = url;
        r.Headers = {"Authorization: Bearer " + FAccessToken.toLatin1()};
        r.Sink = stream;
        r.OnDownload = DownloadProgress();
        const CloudReply reply = FHTTP.Send(r);
        CloudHttp::RaiseForStatus(reply, {200});
    });
    if (OnDownloadProgress) {
        bool cancel = false;
        const qint64 n = stream->size();
        OnDownloadProgress(*this, n, n, cancel);
    }
}
