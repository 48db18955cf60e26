#pragma once
// Names as an FTP server stores them. FTP carries a path as one line of
// UTF-8 text: a control character cannot be sent in it (a line break would
// end the command, and libcurl refuses the others), and a byte of a name
// that is not UTF-8 (U+DC80..U+DCFF in the program's strings, see
// base/filenamecodec.h) has no UTF-8 form. Such characters travel as
// characters of the Unicode private use area, as on a network share: the
// controls U+0001..U+001F as U+F001..U+F01F, the bytes as U+F080..U+F0FF
// (U+F000 + the byte). Every other character, and so every ordinary name,
// is sent as it is. A backup and its restore use the same mapping, so each
// name comes back as it was.
#include <QString>
#include <QStringView>

// A "/"-separated destination path with every name mapped.
QString FtpStoredPath(QStringView path);
