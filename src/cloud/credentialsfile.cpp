#include "cloud/credentialsfile.h"

#include "base/binarycodec.h"
#include "base/events.h"
#include "base/scrambledfile.h"
#include "options/options.h"
#include "platform/folders.h"

#include <QFileInfo>

namespace CloudCredentialsFile {

QString FileName()
{
    return QStringLiteral("mcs.dt");
}

QString DataFolderPath()
{
    return Folders::DataFolder() + QLatin1Char('/') + FileName();
}

QString ShippedPath()
{
    return Folders::ShippedFile(FileName());
}

LoadStatus Load(TCloudCredentials &out, QString *path)
{
    for (const QString &candidate : {DataFolderPath(), ShippedPath()}) {
        QByteArray plain;
        const ScrambledFile::ReadStatus status = ScrambledFile::Read(candidate, plain);
        if (status == ScrambledFile::ReadStatus::Missing)
            continue;
        if (path)
            *path = candidate;
        if (status == ScrambledFile::ReadStatus::OpenFailed)
            return LoadStatus::OpenFailed;
        if (status != ScrambledFile::ReadStatus::Ok)
            return LoadStatus::Malformed;
        return ParseCloudCredentials(plain, out) ? LoadStatus::Ok : LoadStatus::Malformed;
    }
    return LoadStatus::Missing;
}

void LoadIntoProcess()
{
    TCloudCredentials credentials;
    const LoadStatus status = Load(credentials);
    if (status == LoadStatus::Missing)
        return;
    if (status == LoadStatus::OpenFailed) {
        AddEvent(Translate(QStringLiteral("Error loading %s. Code: 2")).replace(QStringLiteral("%s"), FileName()));
        return;
    }
    SetCloudCredentials(credentials);
    if (status == LoadStatus::Malformed)
        AddEvent(Translate(QStringLiteral("Error loading %s. Code: 1")).replace(QStringLiteral("%s"), FileName()));
}

bool Save(const TCloudCredentials &credentials, QString *error)
{
    BinaryWriter writer;
    for (const QString &s : credentials.Strings)
        writer.writeString(s);
    return ScrambledFile::Write(DataFolderPath(), writer.data(), error);
}

} // namespace CloudCredentialsFile
