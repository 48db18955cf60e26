#pragma once
// The names of an application-data backup at its destination.
#include <QDateTime>
#include <QString>

namespace AppsDataLayout {
inline const QString StartFlagFile = QStringLiteral("_startflag.qvl");
inline const QString FilesList = QStringLiteral("_rf.qvl");
inline const QString TimesList = QStringLiteral("_rft.qvl");
inline const QString FoldersList = QStringLiteral("_rd.qvl");
inline const QString HiveExtension = QStringLiteral(".rgh");

// The suffix of data moved aside by a restore: " - RENAMED ON " and the
// local date and time "yyyy-mm-dd hh;nn;ss".
inline QString RenameSuffix(const QDateTime &now)
{
    return QStringLiteral(" - RENAMED ON ") + now.toString(QStringLiteral("yyyy-MM-dd hh;mm;ss"));
}

// A file's modification time as the state lists hold it.
inline QString FileTimeText(qint64 utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
}
} // namespace AppsDataLayout
