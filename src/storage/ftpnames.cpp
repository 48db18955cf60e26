#include "storage/ftpnames.h"

#include "base/filenamecodec.h"

QString FtpStoredPath(QStringView path)
{
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        const int byte = EscapedFileNameByte(c);
        if (byte >= 0)
            out += QChar(char16_t(0xF000 + byte));
        else if (c.unicode() >= 0x01 && c.unicode() <= 0x1F)
            out += QChar(char16_t(0xF000 + c.unicode()));
        else
            out += c;
    }
    return out;
}
