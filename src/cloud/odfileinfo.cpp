#include "cloud/odfileinfo.h"

#include "cloud/cloudjson.h"
#include "cloud/rfc3339.h"

#include <QJsonDocument>

void TODFileInfo::ParseJSON(const QJsonObject &item)
{
    FID.clear();
    FLocalID.clear();
    FSize = 0;
    FTitle.clear();
    FModified = QDateTime();
    FIsDir = false;
    FIsShared = false;
    FJSONText = QString::fromUtf8(QJsonDocument(item).toJson(QJsonDocument::Compact));
    ParseMembers(item);
    const QJsonValue remote = item.value(QLatin1String("remoteItem"));
    if (remote.isObject())
        ParseMembers(remote.toObject());
}

void TODFileInfo::ParseMembers(const QJsonObject &item)
{
    for (auto it = item.begin(); it != item.end(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == QLatin1String("size")) {
            FSize = CloudJson::ReadInt64(v);
        } else if (key == QLatin1String("parentReference")) {
            const QString drive = v.toObject().value(QLatin1String("driveId")).toString();
            if (!drive.isEmpty())
                FDriveID = drive;
        } else if (key == QLatin1String("id")) {
            if (!FID.isEmpty())
                FLocalID = FID;
            FID = v.toString();
        } else if (key == QLatin1String("name")) {
            if (FTitle.isEmpty())
                FTitle = v.toString();
        } else if (key == QLatin1String("folder")) {
            FIsDir = true;
        } else if (key == QLatin1String("shared")) {
            FIsShared = true;
        } else if (key == QLatin1String("lastModifiedDateTime")) {
            FModified = Rfc3339::ReadLocal(v.toString());
        } else if (key == QLatin1String("fileSystemInfo")) {
            const QJsonObject fs = v.toObject();
            if (fs.contains(QLatin1String("createdDateTime")))
                FFileSystemCreated = Rfc3339::ReadLocal(fs.value(QLatin1String("createdDateTime")).toString());
            if (fs.contains(QLatin1String("lastModifiedDateTime")))
                FFileSystemModified = Rfc3339::ReadLocal(fs.value(QLatin1String("lastModifiedDateTime")).toString());
        }
    }
}

TODFileInfo *TODFileInfo::FromJSON(const QJsonObject &item, CloudResultList<TODFileInfo> &list)
{
    auto record = std::make_unique<TODFileInfo>();
    record->ParseJSON(item);
    return list.Add(std::move(record));
}

QString TODFileInfo::DriveOfItem() const
{
    if (!FDriveID.isEmpty())
        return FDriveID;
    const int bang = FID.indexOf(QLatin1Char('!'));
    return bang > 0 ? FID.left(bang) : QStringLiteral("me");
}
