#include "cloud/gdfileinfo.h"

#include "cloud/cloudjson.h"
#include "cloud/rfc3339.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

void TGDFileInfo::ParseJSON(const QJsonObject &f, const QString &apiUrl)
{
    FID = f.value(QLatin1String("id")).toString();
    FTitle = f.value(QLatin1String("name")).toString();
    FSize = CloudJson::ReadInt64(f.value(QLatin1String("size")));
    FMIMEType = f.value(QLatin1String("mimeType")).toString(QStringLiteral("application/octet-stream"));
    const QString modified = f.value(QLatin1String("modifiedTime")).toString();
    FModified = modified.isEmpty() ? QDateTime() : Rfc3339::ReadLocal(modified);
    const QJsonObject caps = f.value(QLatin1String("capabilities")).toObject();
    FDownloadURL = caps.value(QLatin1String("canDownload")).toBool()
                       ? apiUrl + QStringLiteral("/drive/v3/files/") + QString::fromLatin1(QUrl::toPercentEncoding(FID))
                             + QStringLiteral("?alt=media&supportsAllDrives=true")
                       : QString();
    FReadOnly = !caps.value(QLatin1String("canEdit")).toBool();
    FIsWriter = !FReadOnly;
    FAlternateLink = f.value(QLatin1String("webViewLink")).toString();
    FSharedWithMe = f.contains(QLatin1String("sharedWithMeTime"));
    FShared = f.value(QLatin1String("shared")).toBool();
    FWritersCanShare = f.value(QLatin1String("writersCanShare")).toBool();
    FIsOwner = f.value(QLatin1String("ownedByMe")).toBool();
    FExportLinks.clear();
    const QJsonObject links = f.value(QLatin1String("exportLinks")).toObject();
    for (auto it = links.begin(); it != links.end(); ++it)
        FExportLinks.append({it.key(), it.value().toString()});
    FDriveID = f.value(QLatin1String("driveId")).toString();
    FJSONText = QString::fromUtf8(QJsonDocument(f).toJson(QJsonDocument::Compact));
}

TGDFileInfo *TGDFileInfo::FromJSON(const QJsonObject &file, const QString &apiUrl, CloudResultList<TGDFileInfo> &list)
{
    auto record = std::make_unique<TGDFileInfo>();
    record->ParseJSON(file, apiUrl);
    return list.Add(std::move(record));
}

QString TGDFileInfo::GetExportFormat(int index) const
{
    return index >= 0 && index < FExportLinks.size() ? FExportLinks[index].first : QString();
}

QString TGDFileInfo::GetExportExtension(int index) const
{
    if (index < 0 || index >= FExportLinks.size())
        return {};
    const QString format = QUrlQuery(QUrl(FExportLinks[index].second)).queryItemValue(QStringLiteral("exportFormat"));
    return format.isEmpty() ? QString() : QLatin1Char('.') + format;
}
