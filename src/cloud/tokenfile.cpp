#include "cloud/tokenfile.h"

#include "base/binarycodec.h"
#include "base/events.h"
#include "base/scrambledfile.h"
#include "options/options.h"
#include "platform/folders.h"

#include <QFile>

namespace RefreshTokenFile {

QString Path(CloudService service)
{
    return Folders::DataFolder() + QLatin1Char('/') + CloudServices::TokenFileName(service);
}

QString Read(CloudService service)
{
    const QString path = Path(service);
    QByteArray plain;
    switch (ScrambledFile::Read(path, plain)) {
    case ScrambledFile::ReadStatus::Missing:
        return {};
    case ScrambledFile::ReadStatus::OpenFailed:
        AddEvent(Translate(QStringLiteral("Error loading %s. Code: 2")).replace(QStringLiteral("%s"), path));
        return {};
    case ScrambledFile::ReadStatus::ReadFailed:
        AddEvent(Translate(QStringLiteral("Error loading %s. Code: 1")).replace(QStringLiteral("%s"), path));
        return {};
    case ScrambledFile::ReadStatus::Ok:
        break;
    }
    try {
        BinaryReader reader(plain);
        return reader.readString();
    } catch (const QvError &) {
        AddEvent(Translate(QStringLiteral("Error loading %s. Code: 1")).replace(QStringLiteral("%s"), path));
        return {};
    }
}

bool Write(CloudService service, const QString &token, QString *error)
{
    BinaryWriter writer;
    writer.writeString(token);
    return ScrambledFile::Write(Path(service), writer.data(), error);
}

bool Remove(CloudService service, QString *error)
{
    QFile file(Path(service));
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace RefreshTokenFile
