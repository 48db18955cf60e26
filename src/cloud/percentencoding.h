#pragma once
// Percent-encoding of values placed in URLs and form bodies: the UTF-8 bytes
// of the text, keeping "0"-"9", "a"-"z", "A"-"Z", "-", ".", "_" and "~" and
// writing every other byte as "%" and two upper-case hexadecimal digits.
#include <QByteArray>
#include <QString>

enum class SpaceEncoding {
    Percent20,  // " " -> "%20" (OneDrive, Dropbox, OAuth parameters)
    Plus,       // " " -> "+"   (Google Drive queries)
};

QByteArray PercentEncode(const QString &text, SpaceEncoding spaces = SpaceEncoding::Percent20);
