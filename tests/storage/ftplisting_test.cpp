// The listing lines of FTP servers as they come: MLSD facts, Unix "ls -l"
// lines and the MS-DOS style of Windows servers, with the names that break
// naive parsers (blanks inside and in front, arrows, dashes, non-ASCII).
#include "storage/ftplisting.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *what;
    bool mlsd;
    QByteArray line;
    bool parsed;
    QByteArray name;
    FtpEntry::Type type;
    qint64 size;
    QString modified; // ISO, UTC; empty: not checked
    QString linkTarget;
};

const QDate kToday(2024, 3, 10);

} // namespace

TEST(FtpListingParser, ReadsEveryLineStyleWithOddNames)
{
    const Case cases[] = {
        {"MLSD file", true, "type=file;size=1234;modify=20240131120005;perm=r; report.pdf", true, "report.pdf",
         FtpEntry::File, 1234, QStringLiteral("2024-01-31T12:00:05Z"), {}},
        {"MLSD folder, facts in other order and case", true, "Modify=20231201000000;Type=dir;perm=el; My Folder", true,
         "My Folder", FtpEntry::Folder, -1, QStringLiteral("2023-12-01T00:00:00Z"), {}},
        {"MLSD name with semicolons and a leading blank", true, "type=file;size=1;  a;b=c.txt", true, " a;b=c.txt",
         FtpEntry::File, 1, {}, {}},
        {"MLSD fractional time", true, "type=file;size=0;modify=20240102030405.678; empty", true, "empty",
         FtpEntry::File, 0, QStringLiteral("2024-01-02T03:04:05.678Z"), {}},
        {"MLSD symbolic link (proftpd)", true, "type=OS.unix=slink:/srv/target;size=10; lnk", true, "lnk",
         FtpEntry::Link, 10, {}, QStringLiteral("/srv/target")},
        {"MLSD symbolic link (vsftpd style)", true, "type=OS.unix=symlink;size=10; lnk2", true, "lnk2", FtpEntry::Link,
         10, {}, {}},
        {"MLSD non-ASCII name", true, "type=file;size=3; Grüße ü.txt", true, "Grüße ü.txt", FtpEntry::File, 3, {}, {}},
        {"MLSD current folder is noise", true, "type=cdir;modify=20240101000000; .", false, {}, FtpEntry::File, 0, {}, {}},
        {"MLSD line without facts", true, "justaname", false, {}, FtpEntry::File, 0, {}, {}},

        {"Unix file with time", false, "-rw-r--r--   1 owner    group        7045 Jan 31 12:00 notes.txt", true,
         "notes.txt", FtpEntry::File, 7045, QStringLiteral("2024-01-31T12:00:00Z"), {}},
        {"Unix date later than today is last year", false, "-rw-r--r-- 1 u g 5 Dec 24 18:30 xmas", true, "xmas",
         FtpEntry::File, 5, QStringLiteral("2023-12-24T18:30:00Z"), {}},
        {"Unix folder with year", false, "drwxr-xr-x   2 owner    group        4096 Aug 31  2019 old stuff", true,
         "old stuff", FtpEntry::Folder, 4096, QStringLiteral("2019-08-31T00:00:00Z"), {}},
        {"Unix link with target", false, "lrwxrwxrwx 1 u g 11 Feb  1 09:15 current -> releases/v2", true, "current",
         FtpEntry::Link, 11, {}, QStringLiteral("releases/v2")},
        {"Unix numeric owner and group", false, "-rw-------    1 1000     1000          123 Mar  9 23:59 -dash name",
         true, "-dash name", FtpEntry::File, 123, {}, {}},
        {"Unix name with leading blanks", false, "-rw-r--r-- 1 u g 1 Mar  1 10:00   spaced", true, "  spaced",
         FtpEntry::File, 1, {}, {}},
        {"Unix without group column", false, "-rw-r--r--   1 ftp 99 Mar  1 10:00 nogroup.txt", true, "nogroup.txt",
         FtpEntry::File, 99, {}, {}},
        {"Unix ACL marker and big size", false, "-rw-r--r--+  1 u g 5368709120 Mar  1 10:00 big.iso", true, "big.iso",
         FtpEntry::File, 5368709120LL, {}, {}},
        {"Unix non-ASCII name", false, "-rw-r--r-- 1 u g 3 Mar  1 10:00 日本語 ファイル", true, "日本語 ファイル",
         FtpEntry::File, 3, {}, {}},
        {"Unix named pipe", false, "prw-r--r-- 1 u g 0 Mar  1 10:00 fifo", true, "fifo", FtpEntry::Other, 0, {}, {}},
        {"Unix name that looks like a date", false, "-rw-r--r-- 1 u g 10 Mar  1 10:00 Jan 1 2020", true, "Jan 1 2020",
         FtpEntry::File, 10, {}, {}},
        {"Unix garbage", false, "this is not a listing", false, {}, FtpEntry::File, 0, {}, {}},

        {"DOS folder", false, "01-15-24  10:30AM       <DIR>          Program Files", true, "Program Files",
         FtpEntry::Folder, -1, QStringLiteral("2024-01-15T10:30:00Z"), {}},
        {"DOS file afternoon", false, "01-15-24  10:30PM                 1234 report.txt", true, "report.txt",
         FtpEntry::File, 1234, QStringLiteral("2024-01-15T22:30:00Z"), {}},
        {"DOS noon and midnight", false, "12-31-99  12:05AM                    0 y2k.log", true, "y2k.log",
         FtpEntry::File, 0, QStringLiteral("1999-12-31T00:05:00Z"), {}},
        {"DOS four-digit year, 24 hours", false, "02-29-2024  17:45       <DIR>          leap", true, "leap",
         FtpEntry::Folder, -1, QStringLiteral("2024-02-29T17:45:00Z"), {}},
        {"DOS name with leading blank", false, "01-15-24  10:30AM                    7  lead.txt", true, " lead.txt",
         FtpEntry::File, 7, {}, {}},
        {"DOS folder with leading blank", false, "01-15-24  10:30AM       <DIR>           lead dir", true, " lead dir",
         FtpEntry::Folder, -1, {}, {}},
        {"DOS non-ASCII name", false, "01-15-24  10:30AM                    3 Ärger.doc", true, "Ärger.doc",
         FtpEntry::File, 3, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<FtpEntry> e = c.mlsd ? FtpListingParser::ParseMlsdLine(c.line)
                                                 : FtpListingParser::ParseListLine(c.line, kToday);
        ASSERT_EQ(e.has_value(), c.parsed);
        if (!e)
            continue;
        EXPECT_EQ(e->rawName, c.name);
        EXPECT_EQ(e->name, QString::fromUtf8(c.name));
        EXPECT_EQ(e->type, c.type);
        EXPECT_EQ(e->size, c.size);
        if (!c.modified.isEmpty()) {
            EXPECT_EQ(e->modified.toString(Qt::ISODateWithMs).remove(QStringLiteral(".000")), c.modified);
        }
        EXPECT_EQ(e->linkTarget, c.linkTarget);
    }
}

TEST(FtpListingParser, AWholeListingKeepsWhatItCannotRead)
{
    const QByteArray unix = "total 12\r\n"
                            "drwxr-xr-x 2 u g 4096 Mar  1 10:00 .\r\n"
                            "drwxr-xr-x 2 u g 4096 Mar  1 10:00 ..\r\n"
                            "-rw-r--r-- 1 u g 5 Mar  1 10:00 a.txt\r\n"
                            "\r\n"
                            "something the server made up\n"
                            "drwxr-xr-x 2 u g 4096 Mar  1 10:00 sub\n";
    const FtpListing l = FtpListingParser::ParseListing(unix, false, kToday);
    ASSERT_EQ(l.entries.size(), 2);
    EXPECT_EQ(l.entries.at(0).name, QStringLiteral("a.txt"));
    EXPECT_EQ(l.entries.at(1).type, FtpEntry::Folder);
    // Never dropped silently: a caller looking for an entry must not take
    // "not understood" for "not there".
    ASSERT_EQ(l.unreadable.size(), 1);
    EXPECT_EQ(l.unreadable.at(0), QByteArray("something the server made up"));

    const QByteArray mlsd = "type=cdir;modify=20240101000000; /x\r\n"
                            "type=pdir;modify=20240101000000; /\r\n"
                            "type=file;size=1; one\r\n";
    const FtpListing m = FtpListingParser::ParseListing(mlsd, true, kToday);
    ASSERT_EQ(m.entries.size(), 1);
    EXPECT_TRUE(m.unreadable.isEmpty());
}

TEST(FtpListingParser, HostileLinesDoNotCrash)
{
    const QByteArray lines[] = {"", " ", ";;;", "type=", "type=file;", "type=file; ", "-", "drwxr-xr-x",
                                "01-15-24", "01-15-24  10:30AM       <DIR>", "99-99-99  99:99PM 1 x",
                                QByteArray(100000, 'a'), QByteArray("type=file;size=99999999999999999999999; x")};
    for (const QByteArray &line : lines) {
        FtpListingParser::ParseMlsdLine(line);
        FtpListingParser::ParseListLine(line, kToday);
    }
    const std::optional<FtpEntry> big = FtpListingParser::ParseMlsdLine("type=file;size=99999999999999999999999; x");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size, -1);
}
