// The OneDrive client against the Microsoft Graph fake, checked through the
// fake's own view of its items and requests.
#include "cloud/clouderrors.h"
#include "cloud/onedrive.h"
#include "servers/graphfake.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace {

class OneDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(GraphFake::Start(&error)) << error.toStdString();
        GraphFake::Reset();
    }

    static std::unique_ptr<TOneDrive> NewClient()
    {
        auto o = std::make_unique<TOneDrive>();
        o->ClientID = GraphFake::ClientId();
        o->RedirectURI = QStringLiteral("http://localhost:8890");
        o->SetRefreshToken(GraphFake::IssueRefreshToken());
        return o;
    }

    static QJsonObject State() { return GraphFake::Fake().State(); }
    static void Control(const QJsonObject &c) { GraphFake::Fake().Control(c); }
    static QJsonObject Item(const QString &id)
    {
        return State().value(QStringLiteral("items")).toObject().value(id).toObject();
    }
    static QList<QJsonObject> Requests(const QString &method, const QString &path)
    {
        QList<QJsonObject> found;
        for (const QJsonValue &v : State().value(QStringLiteral("requests")).toArray()) {
            const QJsonObject r = v.toObject();
            if (r.value(QStringLiteral("method")).toString() == method && r.value(QStringLiteral("path")).toString() == path)
                found << r;
        }
        return found;
    }
    static QStringList Ranges()
    {
        QStringList ranges;
        for (const QJsonObject &r : Requests(QStringLiteral("PUT"), QStringLiteral("/__upload")))
            ranges << r.value(QStringLiteral("content_range")).toString();
        return ranges;
    }
    static int Count(const QString &method, const QString &path) { return int(Requests(method, path).size()); }
};

QString Sha(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QByteArray Pattern(qint64 size, quint32 seed = 5)
{
    QByteArray d(size, Qt::Uninitialized);
    quint32 x = seed;
    for (qint64 i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        d[i] = char(x >> 24);
    }
    return d;
}

template <typename F>
QString ErrorOf(F &&f)
{
    try {
        f();
    } catch (const QvError &e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

QByteArray Get(TOneDrive &o, TODFileInfo *file, qint64 from = 0, qint64 to = 0)
{
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    b.write("stale");
    o.Download(file, &b, from, to);
    return b.data();
}

TODFileInfo *Resumable(TOneDrive &o, const QByteArray &data, const QString &name, const QString &parent,
                       qint64 fragment = TOneDrive::kJobFragmentSize, const QDateTime &modified = {})
{
    QByteArray copy = data;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return o.UploadResumable(&b, name, fragment, parent, {}, modified);
}

QStringList Names(TOneDrive &o, const QString &folder)
{
    QStringList names;
    TODFileInfo *info = nullptr;
    if (o.FindFirst(info, folder) != 0)
        return names;
    do
        names << info->Title() + (info->IsDir() ? QStringLiteral("/") : QString());
    while (o.FindNext(info) == 0);
    return names;
}

} // namespace

TEST_F(OneDriveTest, NamesAndFragmentSizesAreCheckedBeforeAnyRequest)
{
    const struct {
        const char *name;
        const char *error;
    } names[] = {{"", "empty name"},           {"a\"b", "invalid characters"},  {"a*b", "invalid characters"},
                 {"a:b", "invalid characters"}, {"a<b", "invalid characters"},   {"a>b", "invalid characters"},
                 {"a?b", "invalid characters"}, {"a/b", "invalid characters"},   {"a\\b", "invalid characters"},
                 {"a|b", "invalid characters"}, {"end.", "invalid trailing character"}};
    TOneDrive o; // no credentials: a request would fail with another text
    QByteArray data("x");
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    for (const auto &c : names) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(ErrorOf([&] { o.CreateFolder(name, QString()); }), QLatin1String(c.error)) << c.name;
        EXPECT_EQ(ErrorOf([&] { o.Upload(&b, name, QString()); }), QLatin1String(c.error)) << c.name;
        EXPECT_EQ(ErrorOf([&] { o.UploadResumable(&b, name, TOneDrive::kJobFragmentSize, QString()); }),
                  QLatin1String(c.error))
            << c.name;
    }
    EXPECT_NO_THROW(TOneDrive::ValidateItemName(QStringLiteral("fine name .txt")));
    EXPECT_EQ(ErrorOf([&] { o.UploadResumable(&b, QStringLiteral("f"), 62914560 + 327680, QString()); }),
              QStringLiteral("OneDrive API does not allow fragments larger than 60MB"));
    EXPECT_EQ(ErrorOf([&] { o.UploadResumable(&b, QStringLiteral("f"), 100000, QString()); }),
              QStringLiteral("Fragment size MUST be a multiple of 320 KiB (327,680 bytes)"));
    EXPECT_EQ(ErrorOf([&] { o.UploadResumable(nullptr, QStringLiteral("f"), 327680, QString()); }),
              QStringLiteral("Stream can not be nil"));
    EXPECT_EQ(ErrorOf([&] { o.Download(QStringLiteral("x"), nullptr); }), QStringLiteral("Download: Stream is nil"));
    QByteArray big(TOneDrive::kMaxSimpleUpload + 1, 'b');
    QBuffer bigStream(&big);
    bigStream.open(QIODevice::ReadOnly);
    EXPECT_EQ(ErrorOf([&] { o.Upload(&bigStream, QStringLiteral("big"), QString()); }),
              QStringLiteral("Can not directly upload files larger than 4 Mb"));
}

TEST_F(OneDriveTest, AFragmentedUploadCutInTheMiddleResumesFromNextExpectedRanges)
{
    auto o = NewClient();
    TODFileInfo *folder = o->CreateFolder(QStringLiteral("Backups"), QString());
    const QByteArray data = Pattern(30 * 1048576 + 1);
    Control({{QStringLiteral("cut_upload"), 9830400}});
    QList<QPair<qint64, qint64>> progress;
    o->OnUploadProgress = [&](TOneDrive &, qint64 position, qint64 total, bool &) { progress.append({position, total}); };
    EXPECT_NE(ErrorOf([&] { Resumable(*o, data, QStringLiteral("big.bin"), folder->ID()); }), QStringLiteral("(no error)"));
    ASSERT_EQ(o->ResumableUploads().size(), 1);
    EXPECT_EQ(Count(QStringLiteral("GET"), QStringLiteral("/__upload")), 0);

    // The retry asks the session where it stands: the fake kept half of the
    // cut fragment, so the next byte is inside it.
    progress.clear();
    TODFileInfo *file = Resumable(*o, data, QStringLiteral("big.bin"), folder->ID());
    EXPECT_EQ(Count(QStringLiteral("GET"), QStringLiteral("/__upload")), 1);
    EXPECT_EQ(Ranges(), (QStringList{"bytes 0-9830399/31457281", "bytes 9830400-19660799/31457281",
                                     "bytes 14745600-24575999/31457281", "bytes 24576000-31457280/31457281"}));
    EXPECT_EQ(Count(QStringLiteral("POST"), QStringLiteral("/drives/4F2A6C0E9B1D3A57/items/") + folder->ID() + QStringLiteral(":/big.bin:/createUploadSession")), 1);
    // No fragment request carried the token.
    for (const QJsonObject &r : Requests(QStringLiteral("PUT"), QStringLiteral("/__upload")))
        EXPECT_FALSE(r.value(QStringLiteral("auth")).toBool());
    EXPECT_EQ(Item(file->ID()).value(QStringLiteral("sha256")).toString(), Sha(data));
    EXPECT_EQ(file->Size(), data.size());
    EXPECT_TRUE(o->ResumableUploads().isEmpty());
    // Progress counts in the whole file.
    ASSERT_FALSE(progress.isEmpty());
    for (const auto &[position, total] : progress) {
        EXPECT_EQ(total, data.size());
        EXPECT_GE(position, 14745600);
    }
    EXPECT_EQ(progress.last().first, data.size());
}

TEST_F(OneDriveTest, AnExpiredSessionRestartsTheUploadFromByteZero)
{
    auto o = NewClient();
    const QByteArray data = Pattern(2 * 327680 + 100, 9);
    Control({{QStringLiteral("cut_upload"), 327680}});
    EXPECT_NE(ErrorOf([&] { Resumable(*o, data, QStringLiteral("r.bin"), QString(), 327680); }), QStringLiteral("(no error)"));
    Control({{QStringLiteral("expire_sessions"), true}});
    TODFileInfo *file = Resumable(*o, data, QStringLiteral("r.bin"), QString(), 327680);
    // Under the root, the path form Graph documents.
    EXPECT_EQ(Count(QStringLiteral("POST"), QStringLiteral("/me/drive/root:/r.bin:/createUploadSession")), 2);
    EXPECT_EQ(Ranges(), (QStringList{"bytes 0-327679/655460", "bytes 327680-655359/655460", "bytes 0-327679/655460",
                                     "bytes 327680-655359/655460", "bytes 655360-655459/655460"}));
    EXPECT_EQ(Item(file->ID()).value(QStringLiteral("sha256")).toString(), Sha(data));
    EXPECT_EQ(Item(file->ID()).value(QStringLiteral("parent")).toString(), State().value(QStringLiteral("root")).toString());

    // A second upload of the name replaces the item: one item per name.
    const QByteArray next = Pattern(400000, 4);
    TODFileInfo *again = Resumable(*o, next, QStringLiteral("r.bin"), QString(), 327680);
    EXPECT_EQ(again->ID(), file->ID());
    EXPECT_EQ(Item(file->ID()).value(QStringLiteral("sha256")).toString(), Sha(next));
}

TEST_F(OneDriveTest, OneFragmentAndEmptyFiles)
{
    auto o = NewClient();
    TODFileInfo *exact = Resumable(*o, Pattern(9830400), QStringLiteral("exact.bin"), QString());
    EXPECT_EQ(Ranges(), QStringList{"bytes 0-9830399/9830400"});
    EXPECT_EQ(exact->Size(), 9830400);

    TODFileInfo *empty = Resumable(*o, QByteArray(), QStringLiteral("empty.bin"), QString());
    EXPECT_EQ(Ranges().size(), 1);
    EXPECT_EQ(Count(QStringLiteral("PUT"), QStringLiteral("/me/drive/root:/empty.bin:/content")), 1);
    EXPECT_EQ(empty->Size(), 0);
    EXPECT_EQ(Get(*o, empty), QByteArray());
}

TEST_F(OneDriveTest, DownloadsFollowTheRedirectWithoutTheTokenAndHonourRanges)
{
    auto o = NewClient();
    TODFileInfo *folder = o->CreateFolder(QStringLiteral("D"), QString());
    const QByteArray data = Pattern(100000, 2);
    QByteArray copy = data;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    TODFileInfo *file = o->Upload(&b, QStringLiteral("d ü.bin"), folder->ID());
    EXPECT_EQ(Count(QStringLiteral("PUT"), QStringLiteral("/drives/4F2A6C0E9B1D3A57/items/") + folder->ID() + QStringLiteral(":/d ü.bin:/content")), 1);
    EXPECT_EQ(file->Title(), QStringLiteral("d ü.bin"));

    const struct {
        qint64 from, to;
        qint64 start, length;
    } cases[] = {{0, 0, 0, 100000}, {10, 19, 10, 10}, {99990, -1, 99990, 10}, {0, 99, 0, 100}};
    for (const auto &c : cases)
        EXPECT_EQ(Get(*o, file, c.from, c.to), data.mid(c.start, c.length)) << c.from << "-" << c.to;
    for (const QJsonObject &r : Requests(QStringLiteral("GET"), QStringLiteral("/__download")))
        EXPECT_FALSE(r.value(QStringLiteral("auth")).toBool());
    EXPECT_EQ(Requests(QStringLiteral("GET"), QStringLiteral("/__download"))[1].value(QStringLiteral("range")).toString(),
              QStringLiteral("bytes=10-19"));

    // An item id without "!" and no drive: the signed-in user's drive.
    QBuffer sink;
    sink.open(QIODevice::ReadWrite);
    EXPECT_NE(ErrorOf([&] { o->Download(QStringLiteral("plainid"), &sink); }), QStringLiteral("(no error)"));
    EXPECT_EQ(Count(QStringLiteral("GET"), QStringLiteral("/me/drive/items/plainid/content")), 1);
    // An id with "!" names its drive before the "!".
    const QString byId = QStringLiteral("/drives/4F2A6C0E9B1D3A57/items/") + file->ID() + QStringLiteral("/content");
    o->Download(file->ID(), &sink);
    EXPECT_EQ(Count(QStringLiteral("GET"), byId), 1);
    EXPECT_EQ(sink.data(), data);

    Control({{QStringLiteral("cut_download"), true}});
    EXPECT_NE(ErrorOf([&] { Get(*o, file); }), QStringLiteral("(no error)"));

    // Update replaces the content in place.
    QByteArray next("new content");
    QBuffer n(&next);
    n.open(QIODevice::ReadOnly);
    o->Update(&n, file);
    EXPECT_EQ(Get(*o, file), next);
    EXPECT_EQ(file->Size(), next.size());
}

TEST_F(OneDriveTest, ListsEveryPageAsOneSortedSequence)
{
    auto o = NewClient();
    Control({{QStringLiteral("page_size"), 3}});
    TODFileInfo *folder = o->CreateFolder(QStringLiteral("L"), QString());
    for (const char *name : {"b.txt", "C.txt", "a.txt", "_x"}) {
        QByteArray d(name);
        QBuffer b(&d);
        b.open(QIODevice::ReadOnly);
        o->Upload(&b, QLatin1String(name), folder->ID());
    }
    o->CreateFolder(QStringLiteral("zeta"), folder);
    o->CreateFolder(QStringLiteral("Alpha"), folder);
    const int before = Count(QStringLiteral("GET"), QStringLiteral("/drives/4f2a6c0e9b1d3a57/items/") + folder->ID() + QStringLiteral("/children"));
    EXPECT_EQ(Names(*o, folder->ID()), (QStringList{"Alpha/", "zeta/", "_x", "a.txt", "b.txt", "C.txt"}));
    EXPECT_EQ(Count(QStringLiteral("GET"), QStringLiteral("/drives/4f2a6c0e9b1d3a57/items/") + folder->ID() + QStringLiteral("/children")),
              before + 1);
    EXPECT_EQ(Names(*o, QString()), QStringList{"L/"});
    TODFileInfo *info = reinterpret_cast<TODFileInfo *>(1);
    TODFileInfo *zeta = nullptr;
    o->FindFirst(zeta, folder);
    ASSERT_EQ(o->FindNext(zeta), 0);
    EXPECT_EQ(o->FindFirst(info, zeta), -1);
    EXPECT_EQ(info, nullptr);
    // A name that exists is refused.
    EXPECT_NE(ErrorOf([&] { o->CreateFolder(QStringLiteral("zeta"), folder); }), QStringLiteral("(no error)"));
}

TEST_F(OneDriveTest, RenamesMovesCopiesAndDeletes)
{
    auto o = NewClient();
    TODFileInfo *a = o->CreateFolder(QStringLiteral("A"), QString());
    TODFileInfo *b = o->CreateFolder(QStringLiteral("B"), QString());
    QByteArray d("payload");
    QBuffer s(&d);
    s.open(QIODevice::ReadOnly);
    TODFileInfo *file = o->Upload(&s, QStringLiteral("one"), a);
    o->Rename(file, QStringLiteral("two"));
    EXPECT_EQ(file->Title(), QStringLiteral("two"));
    EXPECT_EQ(Item(file->ID()).value(QStringLiteral("name")).toString(), QStringLiteral("two"));
    EXPECT_EQ(ErrorOf([&] { o->Rename(file, QStringLiteral("bad:name")); }), QStringLiteral("invalid characters"));

    o->Move(file, b);
    EXPECT_EQ(Item(file->ID()).value(QStringLiteral("parent")).toString(), b->ID());

    TODFileInfo *copy = o->Copy(file, a);
    EXPECT_NE(copy->ID(), file->ID());
    EXPECT_EQ(copy->Title(), QStringLiteral("two"));
    EXPECT_EQ(Item(copy->ID()).value(QStringLiteral("parent")).toString(), a->ID());
    EXPECT_EQ(Get(*o, copy), d);
    // The monitor was polled until done, without the token.
    const QList<QJsonObject> polls = Requests(QStringLiteral("GET"), QStringLiteral("/__monitor"));
    ASSERT_EQ(polls.size(), 2);
    EXPECT_FALSE(polls[0].value(QStringLiteral("auth")).toBool());
    EXPECT_EQ(Requests(QStringLiteral("POST"), QStringLiteral("/drives/4f2a6c0e9b1d3a57/items/") + file->ID() + QStringLiteral("/copy"))
                  .first().value(QStringLiteral("prefer")).toString(),
              QStringLiteral("respond-async"));
    Control({{QStringLiteral("fail_copy"), true}});
    EXPECT_EQ(ErrorOf([&] { o->Copy(file, QString()); }), QStringLiteral("Failed"));

    o->Delete(copy);
    EXPECT_TRUE(Item(copy->ID()).isEmpty());
    o->Delete(b->ID());
    EXPECT_TRUE(Item(file->ID()).isEmpty());
}

TEST_F(OneDriveTest, SearchLinksThumbnailsAndTheAccount)
{
    auto o = NewClient();
    QByteArray d("abc");
    QBuffer s(&d);
    s.open(QIODevice::ReadOnly);
    TODFileInfo *file = o->Upload(&s, QStringLiteral("Holiday's photo.jpg"), QString());
    TODFileInfo *info = nullptr;
    ASSERT_EQ(o->FindByText(info, QStringLiteral("day's")), 0);
    EXPECT_EQ(info->ID(), file->ID());
    EXPECT_EQ(o->FindNext(info), -1);
    ASSERT_EQ(o->FindByID(info, file->ID()), 0);
    EXPECT_EQ(info->Title(), QStringLiteral("Holiday's photo.jpg"));
    EXPECT_EQ(info->DriveID(), QStringLiteral("4f2a6c0e9b1d3a57"));
    EXPECT_EQ(o->FindFirstSharedWithMe(info), -1);

    EXPECT_TRUE(o->Share(file, true).contains(file->ID()));
    const TODThumbnailInfoArr thumbs = o->GetThumbnailInfo(file->ID());
    ASSERT_EQ(thumbs.size(), 3);
    EXPECT_EQ(thumbs[0].Size, tsLarge);
    EXPECT_EQ(thumbs[0].Width, 600);
    EXPECT_EQ(thumbs[2].Size, tsSmall);
    QBuffer image;
    image.open(QIODevice::ReadWrite);
    o->GetThumbnail(thumbs[1], &image);
    EXPECT_TRUE(image.data().startsWith("\xff\xd8"));

    EXPECT_EQ(o->GetUserName(), QStringLiteral("Test Er"));
    EXPECT_EQ(o->GetUserID(), QStringLiteral("a1b2c3"));
    EXPECT_EQ(o->GetDriveID(), QStringLiteral("4f2a6c0e9b1d3a57"));
    EXPECT_EQ(o->GetTotalQuota(), 5368709120LL);
    EXPECT_EQ(o->GetUsedQuota(), 3);
    EXPECT_EQ(o->GetRemainingQuota(), 5368709120LL - 3);
    EXPECT_EQ(o->GetAccountEmail(), QStringLiteral("tester@example.org"));
    EXPECT_EQ(o->GetRootFolderID(), State().value(QStringLiteral("root")).toString());
    EXPECT_EQ(o->GetRootSiteDriveID(), QStringLiteral("b!siteDriveFake"));
    EXPECT_EQ(Count(QStringLiteral("GET"), QStringLiteral("/me/drive")), 1);
}

TEST_F(OneDriveTest, AMidnightModificationTimeGoesOutAsADateAlone)
{
    auto o = NewClient();
    const struct {
        QDateTime time;
        const char *sent;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC), "2024-03-01"},
        {QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 450), Qt::UTC), "2024-03-01T10:20:30Z"},
    };
    for (const auto &c : cases) {
        TODFileInfo *file = Resumable(*o, "content", QStringLiteral("t.bin"), QString(), 327680, c.time);
        EXPECT_EQ(Item(file->ID()).value(QStringLiteral("sent_fs")).toObject().value(QStringLiteral("lastModifiedDateTime")).toString(),
                  QLatin1String(c.sent));
        EXPECT_FALSE(Item(file->ID()).value(QStringLiteral("sent_fs")).toObject().contains(QStringLiteral("createdDateTime")));
    }
}

TEST_F(OneDriveTest, TheTokenIsRenewedOnceAndARejectedRefreshSignsInAgainWithPkce)
{
    auto o = NewClient();
    o->GetUserName();
    Control({{QStringLiteral("expire_access"), true}});
    TODFileInfo *info = nullptr;
    o->FindFirst(info, QString());
    Control({{QStringLiteral("reject_access"), true}});
    try {
        o->FindFirst(info, QString());
        ADD_FAILURE() << "no error";
    } catch (const CloudHttpStatusError &e) {
        EXPECT_EQ(e.Status(), 401);
    }
    Control({{QStringLiteral("reject_access"), false}});

    const QString before = o->RefreshToken();
    o->SetRefreshToken(QStringLiteral("not-a-token"));
    QString seen;
    o->OnAuthorizationCodeRequest = [&](TOneDrive &, const QString &url) {
        seen = url;
        return QUrlQuery(QUrl(GraphFake::Fake().RedirectTarget(url))).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    };
    o->FindFirst(info, QString());
    EXPECT_FALSE(o->RefreshToken().isEmpty());
    EXPECT_NE(o->RefreshToken(), before);
    const QUrlQuery q(QUrl(seen).query());
    EXPECT_EQ(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), QStringLiteral("http://localhost:8890"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
              QStringLiteral("Files.ReadWrite offline_access User.Read Sites.ReadWrite.All"));

    // A refresh answer carries a new refresh token, which replaces ours.
    const QString current = o->RefreshToken();
    Control({{QStringLiteral("expire_access"), true}});
    o->FindFirst(info, QString());
    EXPECT_NE(o->RefreshToken(), current);

    for (const char *answer : {"cancel", "fail"}) {
        auto h = NewClient();
        Control({{QStringLiteral("revoke_refresh"), true}});
        h->OnAuthorizationCodeRequest = [&](TOneDrive &, const QString &) { return QString::fromLatin1(answer); };
        EXPECT_EQ(ErrorOf([&] { h->GetUserName(); }),
                  QLatin1String(answer) == QLatin1String("cancel") ? QStringLiteral("Authorization cancelled")
                                                                    : QStringLiteral("Authorization failed"));
    }

    // Switching to the application folder drops the grant.
    auto app = NewClient();
    app->SetUseAppFolder(true);
    EXPECT_TRUE(app->RefreshToken().isEmpty());
}

TEST_F(OneDriveTest, ThrottlingServerErrorsCancelAndSpeedLimits)
{
    auto o = NewClient();
    TODFileInfo *info = nullptr;
    o->FindFirst(info, QString());
    Control({{QStringLiteral("throttle"), QJsonObject{{QStringLiteral("count"), 1}, {QStringLiteral("retry_after"), 9},
                                                      {QStringLiteral("status"), 503}}}});
    try {
        o->FindFirst(info, QString());
        ADD_FAILURE() << "no error";
    } catch (const CloudThrottleError &e) {
        EXPECT_EQ(e.WaitSeconds(), 9);
    }
    Control({{QStringLiteral("fail_request"), 1}});
    try {
        o->CreateFolder(QStringLiteral("x"), QString());
        ADD_FAILURE() << "no error";
    } catch (const CloudHttpStatusError &e) {
        EXPECT_EQ(e.Status(), 500);
    }

    // A cancel from the progress handler ends the upload with "Cancelled";
    // the session stays for the next call.
    o->OnUploadProgress = [](TOneDrive &, qint64 position, qint64, bool &cancel) { cancel = position > 400000; };
    EXPECT_EQ(ErrorOf([&] { Resumable(*o, Pattern(3 * 327680), QStringLiteral("c.bin"), QString(), 327680); }),
              QStringLiteral("Cancelled"));
    EXPECT_EQ(o->ResumableUploads().size(), 1);
    o->OnUploadProgress = nullptr;
    TODFileInfo *file = Resumable(*o, Pattern(3 * 327680), QStringLiteral("c.bin"), QString(), 327680);
    EXPECT_EQ(Item(file->ID()).value(QStringLiteral("sha256")).toString(), Sha(Pattern(3 * 327680)));

    EXPECT_EQ(o->UploadSpeedLimit(), 0);
    o->SetUploadSpeedLimit(8000000);
    o->SetDownloadSpeedLimit(16000);
    EXPECT_EQ(o->UploadSpeedLimit(), 8000000);
    EXPECT_EQ(o->HTTP().Settings().MaxSendBytesPerSecond, 1000000);
    EXPECT_EQ(o->HTTP().Settings().MaxReceiveBytesPerSecond, 2000);
    o->SetUploadSpeedLimit(0);
    EXPECT_EQ(o->HTTP().Settings().MaxSendBytesPerSecond, 0);
    EXPECT_EQ(o->HTTP().Settings().MaxReceiveBytesPerSecond, 2000);
}
