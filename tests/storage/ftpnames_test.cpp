// How names are stored on an FTP server: the characters FTP cannot carry
// become characters of the private use area, everything else stays as it
// is, and no two names share one stored form.
#include "base/filenamecodec.h"
#include "storage/ftpconnector.h"
#include "storage/ftpnames.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(FtpNames, OnlyWhatFtpCannotCarryIsMapped)
{
    const struct {
        QString name;
        QString stored;
    } cases[] = {
        {QStringLiteral("plain.txt"), QStringLiteral("plain.txt")},
        {QStringLiteral("-dash with blanks  .txt"), QStringLiteral("-dash with blanks  .txt")},
        {QStringLiteral("Grüße ñ 日本 😀"), QStringLiteral("Grüße ñ 日本 😀")},
        {QStringLiteral("colon: star* ask? <a|b> \"q\" back\\slash"),
         QStringLiteral("colon: star* ask? <a|b> \"q\" back\\slash")},
        {QStringLiteral("line\nfeed\r\t\x1B"), QStringLiteral("line\uF00Afeed\uF00D\uF009\uF01B")},
        {FileNameFromBytes("caf\xE9\xFF"), QStringLiteral("caf\uF0E9\uF0FF")},
        {QStringLiteral("/a/b\nc/d"), QStringLiteral("/a/b\uF00Ac/d")},
    };
    QSet<QString> stored;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(FtpStoredPath(c.name), c.stored);
        stored.insert(FtpStoredPath(c.name));
    }
    EXPECT_EQ(stored.size(), qsizetype(std::size(cases)));
}

TEST(FtpNames, TheJobFolderLiesUnderTheSubfolder)
{
    const struct {
        const char *subfolder;
        const char *folder;
    } cases[] = {{"", "/Docs"},           {"/", "/Docs"},           {"//", "/Docs"},
                 {"/backups", "/backups/Docs"}, {"backups/", "/backups/Docs"}, {"/a//b/", "/a/b/Docs"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subfolder);
        EXPECT_EQ(FtpJobFolderPath(QString::fromUtf8(c.subfolder), QStringLiteral("Docs")), QString::fromUtf8(c.folder));
    }
}
