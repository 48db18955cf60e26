// The Google Drive client against the fake service, checked through the
// fake's own view of its items and requests.
#include "gdrivetestenv.h"

#include "cloud/clouderrors.h"

#include <QCryptographicHash>
#include <QTemporaryFile>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

namespace {

QString Sha(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QByteArray Pattern(qint64 size, quint32 seed = 3)
{
    QByteArray d(size, Qt::Uninitialized);
    quint32 x = seed;
    for (qint64 i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        d[i] = char(x >> 24);
    }
    return d;
}

TGDFileInfo *Put(TGoogleDrive &g, const QString &name, const QString &parent, const QByteArray &data,
                 const QDateTime &modified = {})
{
    QByteArray copy = data;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return g.Upload(&b, name, parent, modified);
}

QByteArray Get(TGoogleDrive &g, TGDFileInfo *file)
{
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    b.write("stale bytes that must go");
    g.Download(file, &b);
    return b.data();
}

QStringList Names(TGoogleDrive &g, const QString &folderID)
{
    QStringList names;
    TGDFileInfo *info = nullptr;
    if (g.FindFirst(info, folderID) != 0)
        return names;
    do
        names << info->Title() + (info->IsDir() ? QStringLiteral("/") : QString());
    while (g.FindNext(info) == 0);
    return names;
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

} // namespace

TEST_F(GoogleDriveTest, ListsAFolderOf2500ItemsInThreePagesAsOneSortedSequence)
{
    auto g = NewClient();
    TGDFileInfo *folder = g->CreateFolder(QStringLiteral("Big"), QString());
    // Seeded in reverse of the expected order, so that only the client's
    // sort can put them right.
    Control({{QStringLiteral("seed"), QJsonObject{{QStringLiteral("parent"), folder->ID()},
                                                   {QStringLiteral("count"), 2500},
                                                   {QStringLiteral("prefix"), QStringLiteral("n")}}}});
    g->CreateFolder(QStringLiteral("zz sub"), folder->ID());
    const int before = int(Requests(QStringLiteral("GET"), QStringLiteral("/drive/v3/files")).size());

    const QStringList names = Names(*g, folder->ID());
    const QList<QJsonObject> lists = Requests(QStringLiteral("GET"), QStringLiteral("/drive/v3/files")).mid(before);
    ASSERT_EQ(lists.size(), 3);
    ASSERT_EQ(names.size(), 2501);
    EXPECT_EQ(names.first(), QStringLiteral("zz sub/"));
    QStringList files = names.mid(1);
    QStringList sorted = files;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(files, sorted);
    EXPECT_EQ(files.removeDuplicates(), 0);
    for (const QJsonObject &r : lists) {
        const QJsonObject q = r.value(QStringLiteral("query")).toObject();
        EXPECT_EQ(q.value(QStringLiteral("pageSize")).toString(), QStringLiteral("1000"));
        EXPECT_EQ(q.value(QStringLiteral("q")).toString(), QStringLiteral("'%1' in parents and trashed=false").arg(folder->ID()));
        EXPECT_TRUE(q.value(QStringLiteral("fields")).toString().startsWith(QStringLiteral("nextPageToken,files(size,id,name")));
    }
    EXPECT_FALSE(lists[1].value(QStringLiteral("query")).toObject().value(QStringLiteral("pageToken")).toString().isEmpty());

    // Records carry what the fields list asked for, and their parent.
    TGDFileInfo *info = nullptr;
    ASSERT_EQ(g->FindFirst(info, folder->ID()), 0);
    ASSERT_EQ(g->FindNext(info), 0);
    EXPECT_EQ(info->Title(), QStringLiteral("n00000"));
    EXPECT_EQ(info->Size(), 6);
    EXPECT_EQ(info->ParentID(), folder->ID());
    EXPECT_TRUE(info->IsDownloadable());
    EXPECT_FALSE(info->ReadOnly());
    EXPECT_EQ(info->Modified().timeSpec(), Qt::LocalTime);
}

TEST_F(GoogleDriveTest, EmptyFoldersAndTheEndOfAListing)
{
    auto g = NewClient();
    TGDFileInfo *info = reinterpret_cast<TGDFileInfo *>(1);
    EXPECT_EQ(g->FindFirst(info, QString()), -1);
    EXPECT_EQ(info, nullptr);
    // An empty folder id is the root alias.
    EXPECT_EQ(Requests(QStringLiteral("GET"), QStringLiteral("/drive/v3/files"))
                  .last().value(QStringLiteral("query")).toObject().value(QStringLiteral("q")).toString(),
              QStringLiteral("'root' in parents and trashed=false"));

    Put(*g, QStringLiteral("b"), QString(), "b");
    Put(*g, QStringLiteral("A"), QString(), "a");
    g->CreateFolder(QStringLiteral("z"), QString());
    EXPECT_EQ(Names(*g, QString()), (QStringList{"z/", "A", "b"}));
    TGDFileInfo *first = nullptr;
    ASSERT_EQ(g->FindFirst(first, QString()), 0);
    EXPECT_EQ(first->ParentID(), QStringLiteral("root"));
    TGDFileInfo *last = first;
    while (g->FindNext(last) == 0) {
    }
    TGDFileInfo *again = last;
    EXPECT_EQ(g->FindNext(again), -1);
    EXPECT_EQ(again, last);
    g->FindClose(first);
    EXPECT_EQ(ErrorOf([&] { g->FindNext(last); }), QStringLiteral("Such FileInfo does not exist"));
}

TEST_F(GoogleDriveTest, UploadsThroughAResumableSessionAndDownloadsTheSameBytes)
{
    auto g = NewClient();
    TGDFileInfo *folder = g->CreateFolder(QStringLiteral("Docs"), QString());
    EXPECT_TRUE(folder->IsDir());
    EXPECT_EQ(Item(folder->ID()).value(QStringLiteral("parents")).toArray().first().toString(),
              State().value(QStringLiteral("root")).toString());

    const QByteArray data = Pattern(3 * 1024 * 1024 + 17);
    TGDFileInfo *file = Put(*g, QStringLiteral("report.XLSX"), folder->ID(), data);
    ASSERT_NE(file, nullptr);
    // The record was read again after the upload: the upload's own reply
    // carries no size.
    EXPECT_EQ(file->Size(), data.size());
    EXPECT_EQ(file->ParentID(), folder->ID());
    EXPECT_EQ(Item(file->ID()).value(QStringLiteral("sha256")).toString(), Sha(data));
    EXPECT_EQ(Get(*g, file), data);

    // The body went with PUT to the session, declared by extension.
    const QList<QJsonObject> starts = Requests(QStringLiteral("POST"), QStringLiteral("/upload/drive/v3/files"));
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0].value(QStringLiteral("query")).toObject().value(QStringLiteral("uploadType")).toString(),
              QStringLiteral("resumable"));
    const QString sheet = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    EXPECT_EQ(starts[0].value(QStringLiteral("upload_content_type")).toString(), sheet);
    const QList<QJsonObject> puts = Requests(QStringLiteral("PUT"), QStringLiteral("/upload/drive/v3/files"));
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts[0].value(QStringLiteral("content_type")).toString(), sheet);

    // One folder may hold several items of one name; an empty file too.
    TGDFileInfo *twin = Put(*g, QStringLiteral("report.XLSX"), folder->ID(), QByteArray());
    EXPECT_NE(twin->ID(), file->ID());
    EXPECT_EQ(twin->Size(), 0);
    EXPECT_EQ(ItemsNamed(QStringLiteral("report.XLSX")).size(), 2);
    EXPECT_EQ(Get(*g, twin), QByteArray());
}

TEST_F(GoogleDriveTest, ContentTypesFollowTheExtensionInAnyCase)
{
    const struct {
        const char *name;
        const char *type;
    } cases[] = {
        {"a.XLSX", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"b.Txt", "text/plain"},
        {"c.tab", "text/tab-separated-values"},
        {"d.pps", "application/vnd.ms-powerpoint"},
        {"e.zip", "application/octet-stream"},
        {"no-extension", "application/octet-stream"},
        {"dots.in.name.pdf", "application/pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TGoogleDrive::ContentTypeFor(QLatin1String(c.name)), QLatin1String(c.type)) << c.name;
}

TEST_F(GoogleDriveTest, AMidnightModificationTimeGoesOutAsADateAlone)
{
    auto g = NewClient();
    const struct {
        QDateTime time;
        const char *sent;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC), "2024-03-01"},
        {QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 450), Qt::UTC), "2024-03-01T10:20:30.450Z"},
        {QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), Qt::UTC), "2023-12-31T23:59:59.000Z"},
    };
    for (const auto &c : cases) {
        TGDFileInfo *file = Put(*g, QStringLiteral("t.bin"), QString(), "x", c.time);
        EXPECT_EQ(Item(file->ID()).value(QStringLiteral("modifiedTime")).toString(), QLatin1String(c.sent));
        TGDFileInfo *folder = g->CreateFolder(QStringLiteral("f"), QString(), c.time);
        EXPECT_EQ(Item(folder->ID()).value(QStringLiteral("modifiedTime")).toString(), QLatin1String(c.sent));
        g->SetModifiedDate(file, c.time);
        EXPECT_EQ(Item(file->ID()).value(QStringLiteral("modifiedTime")).toString(), QLatin1String(c.sent));
        EXPECT_EQ(file->Modified().toUTC(), c.time);
    }
}

TEST_F(GoogleDriveTest, AnUploadCutInTheMiddleFailsCleanlyAndTheRetryArrivesWhole)
{
    auto g = NewClient();
    const QByteArray data = Pattern(2 * 1024 * 1024, 11);
    Control({{QStringLiteral("cut_upload"), true}});
    const QString error = ErrorOf([&] { Put(*g, QStringLiteral("cut.bin"), QString(), data); });
    EXPECT_NE(error, QStringLiteral("(no error)"));
    EXPECT_TRUE(ItemsNamed(QStringLiteral("cut.bin")).isEmpty());

    // The job's retry calls Upload again: a new session, the whole file.
    TGDFileInfo *file = Put(*g, QStringLiteral("cut.bin"), QString(), data);
    const QList<QJsonObject> items = ItemsNamed(QStringLiteral("cut.bin"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].value(QStringLiteral("sha256")).toString(), Sha(data));
    EXPECT_EQ(file->Size(), data.size());
    EXPECT_EQ(Requests(QStringLiteral("POST"), QStringLiteral("/upload/drive/v3/files")).size(), 2);

    // A download cut short is an error too, never a shorter file.
    Control({{QStringLiteral("cut_download"), true}});
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    EXPECT_NE(ErrorOf([&] { g->Download(file, &b); }), QStringLiteral("(no error)"));
}

TEST_F(GoogleDriveTest, RenamesMovesCopiesUpdatesAndRemoves)
{
    auto g = NewClient();
    TGDFileInfo *a = g->CreateFolder(QStringLiteral("A"), QString());
    TGDFileInfo *b = g->CreateFolder(QStringLiteral("B"), QString());
    TGDFileInfo *file = Put(*g, QStringLiteral("one.txt"), a->ID(), "first");

    g->Rename(file, QStringLiteral("two\n.txt"));
    EXPECT_EQ(file->Title(), QStringLiteral("two.txt"));
    EXPECT_EQ(Item(file->ID()).value(QStringLiteral("name")).toString(), QStringLiteral("two.txt"));
    EXPECT_LE(qAbs(file->Modified().secsTo(QDateTime::currentDateTime())), 5);

    g->Move(file, b->ID());
    EXPECT_EQ(file->ParentID(), b->ID());
    EXPECT_EQ(Item(file->ID()).value(QStringLiteral("parents")).toArray(), QJsonArray{b->ID()});

    TGDFileInfo *copy = g->Copy(file, a->ID());
    EXPECT_NE(copy->ID(), file->ID());
    EXPECT_EQ(copy->ParentID(), a->ID());
    EXPECT_EQ(Get(*g, copy), QByteArray("first"));

    QByteArray next("second version");
    QBuffer stream(&next);
    stream.open(QIODevice::ReadOnly);
    g->Update(copy, &stream, QStringLiteral("three.txt"));
    EXPECT_EQ(copy->Title(), QStringLiteral("three.txt"));
    EXPECT_EQ(copy->Size(), next.size());
    EXPECT_EQ(Get(*g, copy), next);
    EXPECT_EQ(Get(*g, file), QByteArray("first"));

    g->Remove(copy, true);
    EXPECT_TRUE(Item(copy->ID()).value(QStringLiteral("trashed")).toBool());
    EXPECT_EQ(Names(*g, a->ID()), QStringList());
    g->Remove(file, false);
    EXPECT_TRUE(Item(file->ID()).isEmpty());
    EXPECT_EQ(Requests(QStringLiteral("DELETE"), QStringLiteral("/drive/v3/files/") + file->ID()).size(), 1);

    // An item shared with the user only leaves the folder it was found in.
    TGDFileInfo *shared = Put(*g, QStringLiteral("shared.txt"), a->ID(), "s");
    shared->FSharedWithMe = true;
    shared->FParentID = a->ID();
    g->Remove(shared, false);
    EXPECT_EQ(Item(shared->ID()).value(QStringLiteral("parents")).toArray(), QJsonArray());
}

TEST_F(GoogleDriveTest, SearchesByNameWithTheQueryLanguageEscaped)
{
    auto g = NewClient();
    TGDFileInfo *folder = g->CreateFolder(QStringLiteral("It's"), QString());
    Put(*g, QStringLiteral("It's"), folder->ID(), "1");
    Put(*g, QStringLiteral("back\\slash"), QString(), "2");
    TGDFileInfo *info = nullptr;
    ASSERT_EQ(g->FindByName(info, QStringLiteral("It's\n")), 0);
    EXPECT_TRUE(info->IsDir());
    EXPECT_TRUE(info->ParentID().isEmpty());
    ASSERT_EQ(g->FindNext(info), 0);
    EXPECT_EQ(info->Title(), QStringLiteral("It's"));
    EXPECT_EQ(Requests(QStringLiteral("GET"), QStringLiteral("/drive/v3/files"))
                  .last().value(QStringLiteral("query")).toObject().value(QStringLiteral("q")).toString(),
              QStringLiteral("name='It\\'s'"));
    ASSERT_EQ(g->FindByName(info, QStringLiteral("It's"), QStringLiteral("mimeType != '%1'").arg(TGDFileInfo::FolderMimeType())), 0);
    EXPECT_FALSE(info->IsDir());
    EXPECT_EQ(g->FindNext(info), -1);
    ASSERT_EQ(g->FindByName(info, QStringLiteral("back\\slash")), 0);
    EXPECT_EQ(info->Title(), QStringLiteral("back\\slash"));
    EXPECT_EQ(g->FindFirstSharedWithMe(info), -1);
}

TEST_F(GoogleDriveTest, SharingAccountAndQuota)
{
    auto g = NewClient();
    TGDFileInfo *file = Put(*g, QStringLiteral("p.txt"), QString(), "12345");
    EXPECT_FALSE(g->IsSharedToAnyOne(file));
    const QString link = g->ShareToAnyOne(file, false);
    EXPECT_TRUE(link.contains(file->ID()));
    EXPECT_TRUE(g->IsSharedToAnyOne(file));
    EXPECT_FALSE(file->FSharedPermissionID.isEmpty());
    g->Unshare(file);
    EXPECT_TRUE(file->FSharedPermissionID.isEmpty());
    EXPECT_FALSE(g->IsSharedToAnyOne(file));
    EXPECT_EQ(g->GetOwnerDisplayName(file), QStringLiteral("Test Er"));
    EXPECT_EQ(g->GetOwnerEMail(file), QStringLiteral("tester@example.org"));

    EXPECT_EQ(g->GetUserID(), QStringLiteral("10857"));
    EXPECT_EQ(g->GetUserName(), QStringLiteral("Test Er"));
    EXPECT_EQ(g->GetUserEMail(), QStringLiteral("tester@example.org"));
    EXPECT_EQ(g->GetQuota(), 16106127360LL);
    EXPECT_EQ(g->GetQuotaUsed(), 5);
    EXPECT_EQ(g->GetQuotaUsedInTrash(), 0);
    EXPECT_EQ(g->GetRootFolderID(), QStringLiteral("root"));
    // Loaded once.
    const int userinfo = int(Requests(QStringLiteral("GET"), QStringLiteral("/oauth2/v1/userinfo")).size());
    g->GetUserName();
    EXPECT_EQ(Requests(QStringLiteral("GET"), QStringLiteral("/oauth2/v1/userinfo")).size(), userinfo);
    g->LoadDrives();
    EXPECT_TRUE(g->SharedDrives().isEmpty());
    EXPECT_EQ(Requests(QStringLiteral("GET"), QStringLiteral("/drive/v3/drives")).size(), 1);

    EXPECT_EQ(ErrorOf([&] {
                  QBuffer b;
                  b.open(QIODevice::WriteOnly);
                  g->Download(file, &b, QStringLiteral("application/pdf"));
              }),
              QStringLiteral("Can not export item to given format"));
}

TEST_F(GoogleDriveTest, AnExpiredTokenIsRenewedOncePerCallOn401And403)
{
    auto g = NewClient();
    TGDFileInfo *warm = nullptr;
    g->FindFirst(warm, QString());
    const int issued = AccessTokensIssued();
    Control({{QStringLiteral("expire_access"), true}});
    TGDFileInfo *info = nullptr;
    g->FindFirst(info, QString());
    EXPECT_EQ(AccessTokensIssued(), issued + 1);

    for (const char *fault : {"reject_access", "forbid_access"}) {
        Control({{QLatin1String(fault), true}});
        const int before = AccessTokensIssued();
        try {
            g->FindFirst(info, QString());
            ADD_FAILURE() << "no error with " << fault;
        } catch (const CloudHttpStatusError &e) {
            EXPECT_EQ(e.Status(), QLatin1String(fault) == QLatin1String("reject_access") ? 401 : 403);
        }
        EXPECT_EQ(AccessTokensIssued(), before + 1) << fault;
        Control({{QLatin1String(fault), false}});
    }
}

TEST_F(GoogleDriveTest, ARejectedRefreshTokenFallsBackToTheInteractiveSignIn)
{
    auto g = NewClient();
    const QString oldRefresh = g->RefreshToken();
    Control({{QStringLiteral("revoke_refresh"), true}});
    QString seenUrl;
    g->OnAuthorizationCodeRequest = [&](TGoogleDrive &, const QString &url) {
        seenUrl = url;
        // The browser's part: the fake redirects to the loopback address.
        const QString target = GoogleDriveFake::Fake().RedirectTarget(url);
        return QUrlQuery(QUrl(target)).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    };
    TGDFileInfo *info = nullptr;
    g->FindFirst(info, QString());
    EXPECT_FALSE(g->AccessToken().isEmpty());
    EXPECT_NE(g->RefreshToken(), oldRefresh);
    EXPECT_FALSE(g->RefreshToken().isEmpty());
    const QUrlQuery q(QUrl(seenUrl).query());
    EXPECT_TRUE(seenUrl.startsWith(GoogleDriveFake::Fake().BaseUrl() + QStringLiteral("/o/oauth2/v2/auth?")));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("redirect_uri")), QStringLiteral("http://localhost:8889"));
    // Google's own scope URL, whatever host the API is at.
    EXPECT_EQ(q.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
              QStringLiteral("https://www.googleapis.com/auth/drive.file"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));

    // The handler's answers, and no handler at all.
    const struct {
        const char *answer;
        const char *error;
    } cases[] = {{"cancel", "Authorization cancelled"}, {"fail", "Authorization failed"}, {"", "Authorization failed"}};
    for (const auto &c : cases) {
        auto h = NewClient();
        Control({{QStringLiteral("revoke_refresh"), true}});
        h->OnAuthorizationCodeRequest = [&](TGoogleDrive &, const QString &) { return QString::fromLatin1(c.answer); };
        EXPECT_EQ(ErrorOf([&] { h->FindFirst(info, QString()); }), QLatin1String(c.error)) << c.answer;
    }
    auto none = NewClient();
    Control({{QStringLiteral("revoke_refresh"), true}});
    EXPECT_EQ(ErrorOf([&] { none->FindFirst(info, QString()); }),
              QStringLiteral("Authorization code request event not assigned"));
}

TEST_F(GoogleDriveTest, TheScopeComesBeforeTheRefreshToken)
{
    const QString refresh = GoogleDriveFake::IssueRefreshToken();
    TGoogleDrive right;
    right.SetScope(TGoogleDrive::FileScope());
    right.SetRefreshToken(refresh);
    EXPECT_EQ(right.RefreshToken(), refresh);
    right.SetScope(TGoogleDrive::FileScope());
    EXPECT_EQ(right.RefreshToken(), refresh);

    TGoogleDrive wrong;
    wrong.SetRefreshToken(refresh);
    wrong.SetScope(TGoogleDrive::FileScope());
    EXPECT_TRUE(wrong.RefreshToken().isEmpty());
}

TEST_F(GoogleDriveTest, ThrottlingAndServerErrorsReachTheCaller)
{
    auto g = NewClient();
    TGDFileInfo *info = nullptr;
    g->FindFirst(info, QString());
    const int issued = AccessTokensIssued();
    Control({{QStringLiteral("throttle"), QJsonObject{{QStringLiteral("count"), 1}, {QStringLiteral("retry_after"), 7}}}});
    try {
        g->FindFirst(info, QString());
        ADD_FAILURE() << "no error";
    } catch (const CloudThrottleError &e) {
        EXPECT_EQ(e.WaitSeconds(), 7);
        EXPECT_EQ(e.Status(), 429);
    }
    EXPECT_EQ(AccessTokensIssued(), issued);
    Control({{QStringLiteral("fail_request"), 1}});
    try {
        g->CreateFolder(QStringLiteral("x"), QString());
        ADD_FAILURE() << "no error";
    } catch (const CloudHttpStatusError &e) {
        EXPECT_EQ(e.Status(), 500);
    }
    EXPECT_TRUE(ItemsNamed(QStringLiteral("x")).isEmpty());
    g->CreateFolder(QStringLiteral("x"), QString());
    EXPECT_EQ(ItemsNamed(QStringLiteral("x")).size(), 1);
}
