// TJob::ConnectToStorage and TJob::DisconnectFromStorage: the frame around
// the connector of the job's destination kind. It alone writes the run-log
// lines of a failed connection and turns the connector's outcome into the
// job's ConnectResult.
#include "base/errors.h"
#include "base/paths.h"
#include "base/runlog.h"
#include "jobs/job.h"
#include "jobs/jobtext.h"
#include "storage/jobstoragehost.h"
#include "storage/storageconnector.h"

namespace {

void DeleteSession(StorageSession *session)
{
    delete session;
}

} // namespace

ConnectResult TJob::ConnectToStorage()
{
    CurrentFileOperationType.store(atNone);
    SetCurrentFileOperationPath(QString());

    // One job has one connection: a session left open is closed first.
    if (m_storage) {
        try {
            m_storage->Disconnect();
        } catch (const std::exception &) {
            // The old session is being replaced; its objects are freed below.
        }
        m_storage.reset();
    }

    ConnectResult result;
    const auto fail = [this, &result](ConnectResult::Failure failure, const QString &message,
                                      const QStringList &extra, const QString &shortText) {
        const QString text = RemoveLineBreaks(message);
        AddErrorToLog(text);
        for (const QString &line : extra)
            AddRawLineToLog(line);
        const QString shown = shortText.isEmpty() ? text : shortText;
        result.failure = failure;
        result.reason = shown.trimmed();
        result.errorLine = JobTranslate(QStringLiteral("ERROR:")) + QLatin1Char(' ') + shown;
        return result;
    };

    try {
        // The job folder is named after the job: a name that cannot name a
        // folder would put the backups (and their removal) somewhere else.
        if (!IsUsableEntryName(stJobName))
            return fail(ConnectResult::Failure::InvalidJobName,
                        JobTranslate(QStringLiteral("Invalid characters in path")), {}, {});
        const std::shared_ptr<StorageConnector> connector = FindStorageConnector(DestinationSettings.DestinationType);
        if (!connector)
            return fail(ConnectResult::Failure::KindNotAvailable,
                        JobTranslate(QStringLiteral("This kind of destination is not available.")), {}, {});
        JobStorageHost host(*this);
        StorageConnection connection = connector->Connect(host);
        if (connection.failure != ConnectResult::Failure::None || !connection.session)
            return fail(connection.failure == ConnectResult::Failure::None ? ConnectResult::Failure::ConnectionFailed
                                                                            : connection.failure,
                        connection.message, connection.extraLogLines, connection.shortText);
        m_storage = decltype(m_storage)(connection.session.release(), &DeleteSession);
        result.jobFolderPath = connection.jobFolderPath;
        return result;
    } catch (const QvError &e) {
        return fail(ConnectResult::Failure::ConnectionFailed, e.message(), {}, {});
    } catch (const std::exception &e) {
        return fail(ConnectResult::Failure::ConnectionFailed, QString::fromLocal8Bit(e.what()), {}, {});
    }
}

void TJob::DisconnectFromStorage()
{
    AddToLog(JobTranslate(QStringLiteral("Disconnecting from device.")));
    if (!m_storage)
        return;
    try {
        m_storage->Disconnect();
    } catch (const QvError &e) {
        AddErrorToLog(RemoveLineBreaks(e.message()));
    } catch (const std::exception &e) {
        AddErrorToLog(RemoveLineBreaks(QString::fromLocal8Bit(e.what())));
    }
    m_storage.reset();
}
