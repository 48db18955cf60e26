// The rules of the cloud layer that need no server: RFC 3339 times, the
// percent-encoding, the throttle wait, the log's redaction, the listing
// order, PKCE and the ASCII form of a header argument.
#include "cloud/cloudjson.h"
#include "cloud/findcache.h"
#include "cloud/httplog.h"
#include "cloud/percentencoding.h"
#include "cloud/pkce.h"
#include "cloud/rfc3339.h"
#include "cloud/throttle.h"

#include <QTimeZone>
#include <gtest/gtest.h>

TEST(Rfc3339, ReadsTheFormsTheServicesSend)
{
    const QDate zero = Rfc3339::DayZero();
    const struct {
        const char *text;
        QDate date;
        QTime time;
    } cases[] = {
        {"2024-03-05T14:07:09Z", {2024, 3, 5}, {14, 7, 9}},
        {"2024-03-05T14:07:09.123+02:00", {2024, 3, 5}, {14, 7, 9}},  // fraction and zone ignored
        {"20240305T140709Z", {2024, 3, 5}, {14, 7, 9}},
        {"2024-03-05", {2024, 3, 5}, {0, 0}},
        {"20240305", {2024, 3, 5}, {0, 0}},
        {"14:07:09Z", zero, {14, 7, 9}},
        {"140709", zero, {14, 7, 9}},
        {"14:07:09", zero, {0, 0}},            // 8 characters: a date, and not a valid one
        {"2024-3T1", zero, {0, 0}},            // too short on both sides
        {"", zero, {0, 0}},
        {"2024-13-45T25:61:99Z", zero, {0, 0}}, // not a date nor a time
        {"abcd-ef-ghTij:kl:mnZ", zero, {0, 0}},
    };
    for (const auto &c : cases) {
        const QDateTime dt = Rfc3339::ReadUtc(QLatin1String(c.text));
        EXPECT_EQ(dt.date(), c.date) << c.text;
        EXPECT_EQ(dt.time(), c.time) << c.text;
        EXPECT_EQ(dt.timeSpec(), Qt::UTC) << c.text;
    }
}

TEST(Rfc3339, WritesUtcAndLeavesOutAMidnightTime)
{
    const QDateTime noon(QDate(2024, 3, 5), QTime(12, 30, 15, 250), Qt::UTC);
    EXPECT_EQ(Rfc3339::Write(noon, false), QStringLiteral("2024-03-05T12:30:15Z"));
    EXPECT_EQ(Rfc3339::Write(noon, true), QStringLiteral("2024-03-05T12:30:15.250Z"));
    EXPECT_EQ(Rfc3339::Write(QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC), true), QStringLiteral("2024-03-05"));
    // A local time is written as the same instant in UTC.
    const QDateTime berlin(QDate(2024, 7, 1), QTime(10, 0), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(Rfc3339::Write(berlin, false), QStringLiteral("2024-07-01T08:00:00Z"));
    EXPECT_EQ(Rfc3339::ReadUtc(Rfc3339::Write(berlin, false)), berlin);
}

TEST(PercentEncoding, KeepsOnlyTheUnreservedBytes)
{
    const struct {
        const char *text;
        const char *plus;
        const char *percent;
    } cases[] = {
        {"AZaz09-._~", "AZaz09-._~", "AZaz09-._~"},
        {"a b", "a+b", "a%20b"},
        {"http://127.0.0.1:8887", "http%3A%2F%2F127.0.0.1%3A8887", "http%3A%2F%2F127.0.0.1%3A8887"},
        {"files.content.read files.content.write", "files.content.read+files.content.write",
         "files.content.read%20files.content.write"},
        {"\xc3\xa9\xe2\x9c\x93", "%C3%A9%E2%9C%93", "%C3%A9%E2%9C%93"},
        {"+&=?#%", "%2B%26%3D%3F%23%25", "%2B%26%3D%3F%23%25"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PercentEncode(QString::fromUtf8(c.text), SpaceEncoding::Plus), QByteArray(c.plus)) << c.text;
        EXPECT_EQ(PercentEncode(QString::fromUtf8(c.text)), QByteArray(c.percent)) << c.text;
    }
}

TEST(Throttle, TakesTheWaitFromTheReplyAndCapsIt)
{
    const QDateTime now(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
    const struct {
        int status;
        const char *header;
        const char *body;
        std::optional<int> wait;
    } cases[] = {
        {429, "7", "", 7},
        {503, "30", "", 30},
        {429, "3600", "", 600},                                   // capped at ten minutes
        {429, "Mon, 01 Jan 2024 12:01:30 GMT", "", 90},            // an HTTP date
        {429, "", R"({"error_summary":"too_many_requests/","error":{"retry_after":12}})", 12},
        {429, "", "", 1},                                          // throttled all the same
        {429, "-5", "", 1},
        {503, "", "", std::nullopt},                               // an outage, no throttle
        {500, "10", "", std::nullopt},
        {401, "10", "", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ThrottleWaitSeconds(c.status, c.header, c.body, now), c.wait) << c.status << " " << c.header;
}

TEST(HttpLog, RedactsEverySecret)
{
    const QByteArray in = "POST /oauth2/token HTTP/1.1\r\nAuthorization: Bearer sl.SECRET1\r\n"
                          "Proxy-Authorization: Basic U0VDUkVUMg==\r\n\r\n"
                          "client_id=abc&client_secret=SECRET3&refresh_token=SECRET4&code=SECRET5&code_verifier=SECRET6"
                          "&grant_type=refresh_token\n"
                          R"({"access_token": "SECRET7", "refresh_token":"SECRET8", "token_type": "bearer"})";
    const QByteArray out = HttpLog::Redact(in);
    for (int i = 1; i <= 8; ++i)
        EXPECT_FALSE(out.contains("SECRET" + QByteArray::number(i))) << i << "\n" << out.constData();
    EXPECT_FALSE(out.contains("U0VDUkVUMg"));
    EXPECT_TRUE(out.contains("client_id=abc"));
    EXPECT_TRUE(out.contains("grant_type=refresh_token"));
    EXPECT_TRUE(out.contains("\"token_type\": \"bearer\""));
}

TEST(FindCache, SortsFoldersFirstThenNamesWithoutAsciiCase)
{
    struct R {
        QString name;
        bool dir;
        CloudResultList<R> *FList = nullptr;
    };
    CloudFindCache<R> cache;
    auto *list = cache.NewList();
    for (const auto &[n, d] : std::initializer_list<std::pair<const char *, bool>>{
             {"b.txt", false}, {"Zed", true}, {"A.txt", false}, {"alpha", true}, {"_x", false}, {"\xc3\x89t\xc3\xa9", false}})
        list->Add(std::make_unique<R>(R{QString::fromUtf8(n), d}));
    CloudFindCache<R>::Sort(*list, [](const R &r) { return r.dir; }, [](const R &r) { return r.name; });
    QStringList names;
    for (const auto &r : list->Items)
        names << r->name;
    // Letters fold to lower case (0x61...), so "_" (0x5F) comes before
    // them; "É" is beyond ASCII, compared by its code unit, and last.
    EXPECT_EQ(names, (QStringList{QStringLiteral("alpha"), QStringLiteral("Zed"), QStringLiteral("_x"),
                                  QStringLiteral("A.txt"), QStringLiteral("b.txt"), QString::fromUtf8("\xc3\x89t\xc3\xa9")}));

    R *info = nullptr;
    ASSERT_EQ(CloudFindCache<R>::First(*list, info), 0);
    int seen = 1;
    while (cache.FindNext(info) == 0)
        ++seen;
    EXPECT_EQ(seen, 6);
    EXPECT_EQ(info->name, QString::fromUtf8("\xc3\x89t\xc3\xa9")); // the last one stays
    R *kept = info;
    cache.FindClose(kept);
    EXPECT_EQ(cache.ListCount(), 0u);
    R *stale = kept;
    EXPECT_THROW(cache.FindNext(stale), QvError);
}

TEST(Pkce, ChallengesAreTheUrlSafeSha256OfTheVerifier)
{
    // Computed with Python's hashlib and base64.urlsafe_b64encode.
    EXPECT_EQ(PkceChallenge("dBjftJeZ4CVP-mJ92K9bZOsuYVyG6ukn5oKGk_cHaeE"),
              QByteArray("orArgBEWpYtf-PwAxatEsmsMCj7lxHg8ww-g0kj8SSI"));
    const PkcePair a = NewPkcePair(), b = NewPkcePair();
    EXPECT_EQ(a.Verifier.size(), 43);
    EXPECT_NE(a.Verifier, b.Verifier);
    EXPECT_EQ(a.Challenge, PkceChallenge(a.Verifier));
    for (const char c : a.Verifier + a.Challenge)
        EXPECT_TRUE(QChar::isLetterOrNumber(c) || c == '-' || c == '_') << c;
}

TEST(CloudJson, WritesHeaderArgumentsInAscii)
{
    const QByteArray arg = CloudJson::WriteAscii({{QStringLiteral("path"), QString::fromUtf8("/\xc3\x9c\x62\x65r \xf0\x9f\x98\x80\n\"q\"\x7f")}});
    EXPECT_EQ(arg, QByteArray(R"({"path":"/\u00dcber \ud83d\ude00\n\"q\"\u007f"})"));
    EXPECT_THROW(CloudJson::ReadObject("<html>", QStringLiteral("x")), QvError);
    EXPECT_THROW(CloudJson::ReadObject("[1]", QStringLiteral("x")), QvError);
    EXPECT_EQ(CloudJson::ReadInt64(QJsonValue(QStringLiteral("5000000000"))), 5000000000LL);
    EXPECT_EQ(CloudJson::ReadInt64(QJsonValue(QStringLiteral("x"))), 0);
}
