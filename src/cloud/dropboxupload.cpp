// TDropbox: single uploads and upload sessions, with the resumption of a
// session at the offset the service reports.
#include "cloud/cloudjson.h"
#include "cloud/clouderrors.h"
#include "cloud/dropbox.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr qint64 kCopyStep = 1048576;

qint64 ContentSize(QIODevice *stream)
{
    return stream ? stream->size() : 0;
}

void RefuseLargeChunk(QIODevice *chunk)
{
    if (ContentSize(chunk) >= TDropbox::kMaxRequestBytes)
        throw QvError(QStringLiteral("Dropbox API does not allow to upload content larger than 150MB in single request"));
}

QJsonObject Cursor(const QString &sessionID, qint64 offset)
{
    return {{QStringLiteral("session_id"), sessionID}, {QStringLiteral("offset"), offset}};
}

QJsonValue WriteMode(const QString &mode, const QString &revision)
{
    if (mode == QLatin1String("add"))
        return QStringLiteral("add");
    if (mode == QLatin1String("update")) {
        // The service's "update" names the revision it replaces.
        if (revision.isEmpty())
            throw QvError(QStringLiteral("The update mode of an upload needs the revision it replaces"));
        return QJsonObject{{QStringLiteral(".tag"), QStringLiteral("update")}, {QStringLiteral("update"), revision}};
    }
    return QStringLiteral("overwrite");
}

// "client_modified" of a commit: the service keeps whole seconds in UTC.
void AddClientModified(QJsonObject &commit, const QDateTime &clientModified)
{
    if (clientModified.isValid())
        commit.insert(QStringLiteral("client_modified"),
                      clientModified.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
}

QString Summary(const QByteArray &body)
{
    const QString summary = QJsonDocument::fromJson(body).object().value(QLatin1String("error_summary")).toString();
    return summary.isEmpty() ? QString::fromUtf8(body) : summary;
}

// Reads `length` bytes of `stream` at `offset`, a step at a time.
QByteArray ReadChunk(QIODevice *stream, qint64 offset, qint64 length)
{
    if (!stream->seek(offset))
        throw QvError(QStringLiteral("Unable to read the file to upload: ") + stream->errorString());
    QByteArray chunk;
    chunk.reserve(length);
    while (chunk.size() < length) {
        const QByteArray piece = stream->read(qMin(kCopyStep, length - chunk.size()));
        if (piece.isEmpty())
            throw QvError(QStringLiteral("Unable to read the file to upload: ") +
                          (stream->errorString().isEmpty() ? QStringLiteral("it ended early") : stream->errorString()));
        chunk += piece;
    }
    return chunk;
}

} // namespace

TDFileInfo *TDropbox::Upload(QIODevice *stream, const QString &pathName, const QDateTime &clientModified)
{
    if (!stream)
        throw QvError(QStringLiteral("Stream can not be nil"));
    stream->seek(0);
    const qint64 size = ContentSize(stream);
    if (size >= kMaxRequestBytes)
        throw QvError(QStringLiteral("Dropbox API does not allow to upload files larger than 150MB"));
    QJsonObject args{{QStringLiteral("path"), pathName},
                     {QStringLiteral("mode"), QStringLiteral("overwrite")},
                     {QStringLiteral("autorename"), false},
                     {QStringLiteral("mute"), false}};
    AddClientModified(args, clientModified);
    QByteArray body;
    try {
        body = ContentUpload(QStringLiteral("/files/upload"), args, stream, size);
    } catch (const CloudThrottleError &) {
        throw;
    } catch (const CloudHttpStatusError &e) {
        if (e.Status() == 409)
            throw QvError(Summary(e.Body()));
        throw;
    }
    return NewRecord(CloudJson::ReadObject(body, QStringLiteral("upload")));
}

QString TDropbox::UploadSessionStart(QIODevice *contentStream, bool close)
{
    RefuseLargeChunk(contentStream);
    const QByteArray body = ContentUpload(QStringLiteral("/files/upload_session/start"),
                                          QJsonObject{{QStringLiteral("close"), close}}, contentStream,
                                          ContentSize(contentStream));
    const QString id = CloudJson::ReadObject(body, QStringLiteral("upload_session/start"))
                           .value(QLatin1String("session_id"))
                           .toString();
    if (id.isEmpty())
        throw QvError(QStringLiteral("The reply of upload_session/start has no session id"));
    return id;
}

void TDropbox::UploadSessionAppend(const QString &sessionID, qint64 offset, QIODevice *contentStream, bool close)
{
    RefuseLargeChunk(contentStream);
    ContentUpload(QStringLiteral("/files/upload_session/append_v2"),
                  QJsonObject{{QStringLiteral("cursor"), Cursor(sessionID, offset)}, {QStringLiteral("close"), close}},
                  contentStream, ContentSize(contentStream));
}

TDFileInfo *TDropbox::UploadSessionFinish(const QString &sessionID, qint64 offset, const QString &path,
                                          QIODevice *contentStream, const QString &mode, bool autoRename, bool mute,
                                          const QString &updateRevision, const QDateTime &clientModified)
{
    RefuseLargeChunk(contentStream);
    QJsonObject commit{{QStringLiteral("path"), path},
                       {QStringLiteral("mode"), WriteMode(mode, updateRevision)},
                       {QStringLiteral("autorename"), autoRename},
                       {QStringLiteral("mute"), mute}};
    AddClientModified(commit, clientModified);
    const QByteArray body = ContentUpload(
        QStringLiteral("/files/upload_session/finish"),
        QJsonObject{{QStringLiteral("cursor"), Cursor(sessionID, offset)}, {QStringLiteral("commit"), commit}},
        contentStream, ContentSize(contentStream));
    return NewRecord(CloudJson::ReadObject(body, QStringLiteral("upload_session/finish")));
}

TDFileInfoList *TDropbox::UploadSessionFinishBatch(const QList<TDSessionCommit> &entries, QString &jobID,
                                                   const QString &mode, bool autoRename, bool mute)
{
    QJsonArray list;
    for (const TDSessionCommit &e : entries) {
        list.append(QJsonObject{{QStringLiteral("cursor"), Cursor(e.SessionID, e.Offset)},
                                {QStringLiteral("commit"), QJsonObject{{QStringLiteral("path"), e.Path},
                                                                       {QStringLiteral("mode"), WriteMode(mode, {})},
                                                                       {QStringLiteral("autorename"), autoRename},
                                                                       {QStringLiteral("mute"), mute}}}});
    }
    const QString command = QStringLiteral("/files/upload_session/finish_batch");
    return BatchResult(CloudJson::ReadObject(Rpc(command, CloudJson::Write({{QStringLiteral("entries"), list}})), command),
                       &jobID, false);
}

TDFileInfoList *TDropbox::UploadSessionFinishBatchCheck(const QString &jobID)
{
    const QString command = QStringLiteral("/files/upload_session/finish_batch/check");
    return BatchResult(
        CloudJson::ReadObject(Rpc(command, CloudJson::Write({{QStringLiteral("async_job_id"), jobID}})), command),
        nullptr, false);
}

TDFileInfo *TDropbox::UploadInSession(QIODevice *stream, const QString &pathName, qint64 chunkSize,
                                      const QDateTime &clientModified)
{
    if (!stream)
        throw QvError(QStringLiteral("Stream can not be nil"));
    if (chunkSize >= kMaxRequestBytes)
        throw QvError(QStringLiteral("Dropbox API does not allow chunks larger than 150MB"));
    if (chunkSize <= 0)
        throw QvError(QStringLiteral("The chunk size of an upload must be positive"));
    const qint64 size = ContentSize(stream);
    if (size == 0)
        return Upload(stream, pathName, clientModified);

    struct ProgressBase {
        TDropbox *d;
        ~ProgressBase() { d->FSessionUploadTotal = d->FSessionUploadCount = 0; }
    } reset{this};

    QString sessionID;
    for (qsizetype i = FSessionUploads.size() - 1; i >= 0; --i) {
        if (FSessionUploads[i].second == pathName) {
            sessionID = FSessionUploads[i].first;
            break;
        }
    }
    const auto forget = [this](const QString &id) {
        FSessionUploads.removeIf([&](const QPair<QString, QString> &p) { return p.first == id; });
    };
    // A remembered session is first probed with an empty append at offset
    // 0: the service answers with the offset it stands at.
    bool probe = !sessionID.isEmpty();
    qint64 offset = 0;
    bool conflictRetried = false;
    for (;;) {
        QByteArray chunk;
        if (offset < size && !probe)
            chunk = ReadChunk(stream, offset, qMin(chunkSize, size - offset));
        QBuffer buffer(&chunk);
        buffer.open(QIODevice::ReadOnly);
        FSessionUploadTotal = size;
        FSessionUploadCount = offset;
        FUserCancelled = false;
        try {
            if (sessionID.isEmpty()) {
                sessionID = UploadSessionStart(&buffer, false);
                FSessionUploads.append({sessionID, pathName});
                offset = chunk.size();
            } else if (offset < size) {
                UploadSessionAppend(sessionID, offset, &buffer, false);
                offset += chunk.size();
            } else {
                TDFileInfo *record =
                    UploadSessionFinish(sessionID, offset, pathName, &buffer, QStringLiteral("overwrite"), false, false,
                                        QString(), clientModified);
                forget(sessionID);
                return record;
            }
            probe = false;
            conflictRetried = false;
        } catch (const CloudThrottleError &) {
            throw;
        } catch (const CloudHttpStatusError &e) {
            if (e.Status() != 409)
                throw;
            if (conflictRetried)
                throw QvError(Summary(e.Body()));
            conflictRetried = true;
            QJsonParseError parseError;
            const QJsonDocument doc = QJsonDocument::fromJson(e.Body(), &parseError);
            if (parseError.error != QJsonParseError::NoError || !doc.isObject())
                throw;
            QJsonObject error = doc.object().value(QLatin1String("error")).toObject();
            if (error.isEmpty())
                throw QvError(Summary(e.Body()));
            QString tag = error.value(QLatin1String(".tag")).toString();
            // upload_session/finish nests the session's errors.
            if (tag == QLatin1String("lookup_failed")) {
                error = error.value(QLatin1String("lookup_failed")).toObject();
                tag = error.value(QLatin1String(".tag")).toString();
            }
            if (tag == QLatin1String("incorrect_offset")) {
                const qint64 correct = CloudJson::ReadInt64(error.value(QLatin1String("correct_offset")));
                if (correct < 0 || correct > size)
                    throw QvError(Summary(e.Body()));
                offset = correct;
                probe = false;
                continue;
            }
            if (tag == QLatin1String("not_found") || tag == QLatin1String("closed")) {
                forget(sessionID);
                throw QvError(Summary(e.Body()));
            }
            throw QvError(Summary(e.Body()));
        }
    }
}
