#include "cloud/dfileinfo.h"

#include "cloud/cloudjson.h"
#include "cloud/rfc3339.h"

void TDFileInfo::ParseJSON(const QJsonObject &m)
{
    FSize = 0;
    FPath.clear();
    FIsDir = false;
    FIsDeleted = false;
    FRevision.clear();
    FModified = QDateTime();
    FClientModified = QDateTime();
    for (auto it = m.begin(); it != m.end(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == QLatin1String(".tag")) {
            FIsDir = v.toString() == QLatin1String("folder");
            FIsDeleted = v.toString() == QLatin1String("deleted");
        } else if (key == QLatin1String("name")) {
            FName = v.toString();
        } else if (key == QLatin1String("id")) {
            FID = v.toString();
        } else if (key == QLatin1String("size")) {
            FSize = CloudJson::ReadInt64(v);
        } else if (key == QLatin1String("path_lower")) {
            FPath = v.toString();
        } else if (key == QLatin1String("rev")) {
            FRevision = v.toString();
        } else if (key == QLatin1String("server_modified")) {
            FModified = Rfc3339::ReadUtc(v.toString());
        } else if (key == QLatin1String("client_modified")) {
            FClientModified = Rfc3339::ReadUtc(v.toString());
        }
    }
}

TDFileInfo *TDFileInfo::FromJSON(const QJsonObject &metadata, CloudResultList<TDFileInfo> &list)
{
    auto record = std::make_unique<TDFileInfo>();
    record->ParseJSON(metadata);
    return list.Add(std::move(record));
}

QString TDFileInfo::SortName() const
{
    return FPath.mid(FPath.lastIndexOf(QLatin1Char('/')) + 1);
}
