// Network paths: the three written forms, the canonical form and the
// libsmbclient URL with escaped names.
#include "storage/uncpath.h"
#include "support/testnames.h"

#include <gtest/gtest.h>

namespace {

struct UncCase {
    const char *text;
    bool ok;
    const char *canonical;
    const char *url;
};

void PrintTo(const UncCase &c, std::ostream *os)
{
    *os << TestNames::Quoted(c.text);
    if (c.ok)
        *os << " -> " << TestNames::Quoted(c.canonical) << ", " << TestNames::Quoted(c.url);
    else
        *os << " is refused";
}

class UncPaths : public ::testing::TestWithParam<UncCase> {};

TEST_P(UncPaths, Parse)
{
    const UncCase c = GetParam();
    UncPath p;
    ASSERT_EQ(ParseUncPath(QString::fromUtf8(c.text), p), c.ok) << c.text;
    if (!c.ok)
        return;
    EXPECT_EQ(p.Canonical(), QString::fromUtf8(c.canonical));
    EXPECT_EQ(p.Url(), QByteArray(c.url));
    // The canonical form parses to itself.
    UncPath again;
    ASSERT_TRUE(ParseUncPath(p.Canonical(), again));
    EXPECT_EQ(again.Canonical(), p.Canonical());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, UncPaths,
    ::testing::Values(
        UncCase{"\\\\server\\share\\dir", true, "smb://server/share/dir", "smb://server/share/dir"},
        UncCase{"//server/share/dir/", true, "smb://server/share/dir", "smb://server/share/dir"},
        UncCase{"  smb://server:4450/share  ", true, "smb://server:4450/share", "smb://server:4450/share"},
        // A backslash in a name would be a separator on the share: U+F026.
        UncCase{"SMB://Server/Share//a\\b", true, "smb://Server/Share/a\\b", "smb://Server/Share/a%EF%80%A6b"},
        UncCase{"//srv/share/100% done?/#1 é", true, "smb://srv/share/100% done?/#1 é",
                // A share refuses "?" in a name: it travels as U+F025 (ShareName).
                "smb://srv/share/100%25%20done%EF%80%A5/%231%20%C3%A9"},
        UncCase{"\\\\server", false, "", ""}, UncCase{"\\\\server\\", false, "", ""},
        UncCase{"/local/folder", false, "", ""}, UncCase{"smb://server:0/share", false, "", ""},
        UncCase{"smb://server:99999/share", false, "", ""},
        UncCase{"smb://user:pw@server/share", false, "", ""},
        UncCase{"//server/share/../other", false, "", ""}, UncCase{"\\", false, "", ""}),
    [](const auto &i) { return TestNames::Spelled(i.param.text); });

struct CredentialsCase {
    const char *text;
    bool found;
    const char *address;
    const char *user;
    const char *password;
};

class UncCredentials : public ::testing::TestWithParam<CredentialsCase> {};

TEST_P(UncCredentials, AreSplitFromTheAddress)
{
    const CredentialsCase c = GetParam();
    QString address = "unchanged", user = "unchanged", password = "unchanged";
    ASSERT_EQ(SplitUncCredentials(QString::fromUtf8(c.text), address, user, password), c.found) << c.text;
    EXPECT_EQ(address, QString::fromUtf8(c.address));
    EXPECT_EQ(user, QString::fromUtf8(c.user));
    EXPECT_EQ(password, QString::fromUtf8(c.password));
    if (c.found) {
        EXPECT_EQ(UncPathWithoutCredentials(QString::fromUtf8(c.text)), address);
        UncPath p;
        EXPECT_TRUE(ParseUncPath(address, p)) << "what is left is a plain address";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, UncCredentials,
    ::testing::Values(
        CredentialsCase{"smb://alice:s3cret@server/share/dir", true, "smb://server/share/dir", "alice", "s3cret"},
        CredentialsCase{" SMB://alice@server:4450/share ", true, "SMB://server:4450/share", "alice", ""},
        CredentialsCase{"smb://WORK;alice:pw@server/share", true, "smb://server/share", "WORK\\alice", "pw"},
        // A "@" or ":" in the password needs no escape; a "/" is written %2F.
        CredentialsCase{"smb://alice:p@ss:w%2Frd@server/share", true, "smb://server/share", "alice", "p@ss:w/rd"},
        CredentialsCase{"smb://al%C3%AFce:%25@server/share/a@b", true, "smb://server/share/a@b", "al\xC3\xAF" "ce", "%"},
        // No credentials: an "@" in the path is a name.
        CredentialsCase{"smb://server/share/a@b", false, "unchanged", "unchanged", "unchanged"},
        CredentialsCase{"//alice@server/share", false, "unchanged", "unchanged", "unchanged"},
        CredentialsCase{"\\\\server\\share", false, "unchanged", "unchanged", "unchanged"}));

// The names a share refuses travel as private use characters and come back
// from a listing as they were; every other name is sent as it is.
TEST(UncPathsTest, ShareNamesMapWhatAShareRefuses)
{
    const struct {
        QString name;
        QString shareName;
    } cases[] = {
        {"plain Grüße ✓.txt", "plain Grüße ✓.txt"},
        {"line\nfeed\r\t\x1B", QStringLiteral("line\uF00Afeed\uF00D\uF009\uF01B")},
        {"\"*:<>?\\|", QStringLiteral("\uF020\uF021\uF022\uF023\uF024\uF025\uF026\uF027")},
        {QStringLiteral("caf") + QChar(0xDCE9) + QChar(0xDC80), QStringLiteral("caf\uF0E9\uF080")},
        {"trailing dot. and space ", "trailing dot. and space "},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ShareName(c.name), c.shareName) << c.name.toStdString();
        EXPECT_EQ(NameFromShare(c.shareName), c.name) << c.name.toStdString();
    }
    UncPath p;
    ASSERT_TRUE(ParseUncPath(QStringLiteral("smb://h/s/a:b"), p));
    EXPECT_EQ(p.Canonical(), QStringLiteral("smb://h/s/a:b"));
    EXPECT_EQ(p.Url(), QByteArray("smb://h/s/a%EF%80%A2b"));
}

TEST(UncPathsTest, ShareRootAndServerUrl)
{
    UncPath p;
    ASSERT_TRUE(ParseUncPath("smb://h:12/s/a/b", p));
    EXPECT_EQ(p.ShareRoot(), "smb://h:12/s");
    EXPECT_EQ(p.ServerUrl(), QByteArray("smb://h:12/"));
    EXPECT_TRUE(LooksLikeUncPath("\\\\h\\s"));
    EXPECT_TRUE(LooksLikeUncPath("smb://h/s"));
    EXPECT_FALSE(LooksLikeUncPath("/h/s"));
}

} // namespace
