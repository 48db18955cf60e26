// Every operation of the Dropbox client against the fake service, checked
// through the fake's own view of its files.
#include "cloudtestenv.h"

#include "cloud/clouderrors.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace {

QString Sha(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

TDFileInfo *Put(TDropbox &d, const QString &path, const QByteArray &data)
{
    QByteArray copy = data;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return d.Upload(&b, path);
}

QStringList Names(TDropbox &d, const QString &path)
{
    QStringList names;
    TDFileInfo *info = nullptr;
    if (d.FindFirst(info, path) != 0)
        return names;
    do
        names << info->Name() + (info->IsDir() ? QStringLiteral("/") : QString());
    while (d.FindNext(info) == 0);
    return names;
}

} // namespace

TEST_F(DropboxTest, ListsEveryPageFoldersFirstInNameOrder)
{
    auto d = NewClient();
    TDFileInfo *info = reinterpret_cast<TDFileInfo *>(1);
    EXPECT_EQ(d->FindFirst(info, QStringLiteral("/")), -1);
    EXPECT_EQ(info, nullptr);
    // The root is asked for as "", any other path with its leading "/".
    EXPECT_EQ(Requests(QStringLiteral("/files/list_folder")).last().value(QStringLiteral("path")).toString(), QString());

    d->CreateFolder(QStringLiteral("/Docs"));
    for (const char *name : {"b.txt", "C.txt", "a.txt", "_x"})
        Put(*d, QStringLiteral("/Docs/") + QLatin1String(name), name);
    d->CreateFolder(QStringLiteral("/Docs/zeta"));
    d->CreateFolder(QStringLiteral("/Docs/Alpha"));
    EXPECT_EQ(Names(*d, QStringLiteral("Docs")),
              (QStringList{"Alpha/", "zeta/", "_x", "a.txt", "b.txt", "C.txt"}));
    EXPECT_EQ(Requests(QStringLiteral("/files/list_folder")).last().value(QStringLiteral("path")).toString(),
              QStringLiteral("/Docs"));
    // Six entries in pages of three: one continuation at least.
    EXPECT_GE(Requests(QStringLiteral("/files/list_folder/continue")).size(), 1);

    // The last record stays put; a closed list is gone.
    TDFileInfo *first = nullptr;
    ASSERT_EQ(d->FindFirst(first, QStringLiteral("/Docs")), 0);
    TDFileInfo *last = first;
    while (d->FindNext(last) == 0) {
    }
    TDFileInfo *again = last;
    EXPECT_EQ(d->FindNext(again), -1);
    EXPECT_EQ(again, last);
    EXPECT_EQ(last->Name(), QStringLiteral("C.txt"));
    EXPECT_EQ(last->Path(), QStringLiteral("/docs/c.txt"));
    EXPECT_EQ(last->Size(), 5);
    EXPECT_FALSE(last->Revision().isEmpty());
    EXPECT_EQ(last->ServerModified().timeSpec(), Qt::UTC);
    EXPECT_LE(qAbs(last->ServerModified().secsTo(QDateTime::currentDateTimeUtc())), 120);
    d->FindClose(first);
    TDFileInfo *stale = first;
    try {
        d->FindNext(stale);
        ADD_FAILURE() << "no error";
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Such FileInfo does not exist"));
    }
}

TEST_F(DropboxTest, FolderOperationsAndTheirConflicts)
{
    auto d = NewClient();
    TDFileInfo *folder = d->CreateFolder(QStringLiteral("/Backups/Job"));
    EXPECT_TRUE(folder->IsDir());
    EXPECT_EQ(folder->Path(), QStringLiteral("/backups/job"));
    EXPECT_EQ(File(QStringLiteral("/Backups/Job")).value(QStringLiteral(".tag")).toString(), QStringLiteral("folder"));
    try {
        d->CreateFolder(QStringLiteral("/Backups/Job"));
        ADD_FAILURE() << "no error";
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("path/conflict/folder/..")); // the error summary
    }
    try {
        d->GetByPathName(QStringLiteral("/nothing"));
        ADD_FAILURE() << "no error";
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("path/not_found/.."));
    }
    TDFileInfo *got = d->GetByPathName(QStringLiteral("/backups/JOB"));
    EXPECT_TRUE(got->IsDir());
    EXPECT_EQ(Requests(QStringLiteral("/files/get_metadata")).last().value(QStringLiteral("include_media_info")),
              QJsonValue(false));
}

TEST_F(DropboxTest, RenamesMovesCopiesAndDeletes)
{
    auto d = NewClient();
    Put(*d, QStringLiteral("/a/one.txt"), "1");
    Put(*d, QStringLiteral("/a/two.txt"), "22");
    d->CreateFolder(QStringLiteral("/b"));

    TDFileInfo *renamed = d->RenameByPathName(QStringLiteral("/a/one.txt"), QStringLiteral("/ignored/uno.txt"));
    EXPECT_EQ(renamed->Path(), QStringLiteral("/a/uno.txt"));
    TDFileInfo *two = d->GetByPathName(QStringLiteral("/a/two.txt"));
    d->Rename(two, QStringLiteral("dos.txt"));
    EXPECT_EQ(two->Name(), QStringLiteral("dos.txt"));

    d->Move(two, QStringLiteral("/b"));
    EXPECT_EQ(two->Path(), QStringLiteral("/b/dos.txt"));
    TDFileInfo *moved = d->MoveByPathName(QStringLiteral("/a/uno.txt"), QStringLiteral("/b/"));
    EXPECT_EQ(moved->Path(), QStringLiteral("/b/uno.txt"));
    d->Copy(two, QStringLiteral("/a"));
    EXPECT_EQ(two->Path(), QStringLiteral("/a/dos.txt"));
    TDFileInfo *copied = d->CopyByPathName(QStringLiteral("/b/uno.txt"), QStringLiteral("/a"));
    EXPECT_EQ(copied->Path(), QStringLiteral("/a/uno.txt"));
    EXPECT_EQ(Names(*d, QStringLiteral("/a")), (QStringList{"dos.txt", "uno.txt"}));
    EXPECT_EQ(Names(*d, QStringLiteral("/b")), (QStringList{"dos.txt", "uno.txt"}));

    try {
        d->MoveByPathName(QStringLiteral("/a/uno.txt"), QStringLiteral("/b"));
        ADD_FAILURE() << "no error";
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("to/conflict/file/.."));
    }

    TDFileInfo *deleted = d->DeleteByPathName(QStringLiteral("/a/uno.txt"));
    EXPECT_TRUE(deleted->IsDeleted());
    TDFileInfo *b = d->GetByPathName(QStringLiteral("/b"));
    d->Delete(b);
    EXPECT_TRUE(b->IsDeleted());
    EXPECT_EQ(Names(*d, QStringLiteral("/")), (QStringList{"a/"}));
    EXPECT_EQ(Names(*d, QStringLiteral("/a")), (QStringList{"dos.txt"}));
    try {
        d->DeleteByPathName(QStringLiteral("/a/uno.txt"));
        ADD_FAILURE() << "no error";
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("path_lookup/not_found/.."));
    }
}

TEST_F(DropboxTest, DownloadsIntoAnEmptiedStream)
{
    auto d = NewClient();
    const QByteArray data = Pattern(300000);
    TDFileInfo *up = Put(*d, QStringLiteral("/f.bin"), data);
    QByteArray target = "old content that must go, longer than nothing";
    QBuffer sink(&target);
    sink.open(QIODevice::ReadWrite);
    const QString result = d->DownloadByPathName(QStringLiteral("/f.bin"), &sink);
    EXPECT_EQ(target, data);
    EXPECT_EQ(QJsonDocument::fromJson(result.toUtf8()).object().value(QStringLiteral("rev")).toString(), up->Revision());
    QByteArray again;
    QBuffer sink2(&again);
    sink2.open(QIODevice::ReadWrite);
    d->Download(up, &sink2);
    EXPECT_EQ(again, data);
    try {
        d->DownloadByPathName(QStringLiteral("/missing.bin"), &sink2);
        ADD_FAILURE() << "no error";
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("path/not_found/.."));
    }
}

TEST_F(DropboxTest, SearchesEveryPageAndTakesTheInnermostMetadata)
{
    auto d = NewClient();
    for (const char *p : {"/r/report-1.txt", "/r/Report-2.txt", "/s/report-3.txt", "/s/notes.txt", "/s/REPORT-4.txt"})
        Put(*d, QLatin1String(p), p);
    TDFileInfo *info = nullptr;
    ASSERT_EQ(d->FindByText(info, QStringLiteral("report")), 0);
    QStringList paths;
    do
        paths << info->Path();
    while (d->FindNext(info) == 0);
    EXPECT_EQ(paths, (QStringList{"/r/report-1.txt", "/r/report-2.txt", "/s/report-3.txt", "/s/report-4.txt"}));
    EXPECT_EQ(Requests(QStringLiteral("/files/search/continue_v2")).size(), 1);
    EXPECT_EQ(d->FindByText(info, QStringLiteral("nothing like it")), -1);
}

TEST_F(DropboxTest, BatchesReturnAJobThenTheirResults)
{
    auto d = NewClient();
    Put(*d, QStringLiteral("/m/1.txt"), "1");
    Put(*d, QStringLiteral("/m/2.txt"), "2");
    QString job;
    EXPECT_EQ(d->MoveBatch({{QStringLiteral("/m/1.txt"), QStringLiteral("/n/1.txt")},
                            {QStringLiteral("/m/2.txt"), QStringLiteral("/n/2.txt")}},
                           job, true, false, false),
              nullptr);
    ASSERT_FALSE(job.isEmpty());
    EXPECT_EQ(d->MoveBatchCheck(job), nullptr); // still running
    TDFileInfoList *moved = d->MoveBatchCheck(job);
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(moved->Items.size(), 2u);
    EXPECT_EQ(moved->Items[1]->Path(), QStringLiteral("/n/2.txt"));

    QString copyJob;
    EXPECT_EQ(d->CopyBatch({{QStringLiteral("/n/1.txt"), QStringLiteral("/c/1.txt")}}, copyJob, true, true, true), nullptr);
    d->CopyBatchCheck(copyJob);
    TDFileInfoList *copied = d->CopyBatchCheck(copyJob);
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->Items.size(), 1u);
    EXPECT_EQ(copied->Items[0]->Path(), QStringLiteral("/c/1.txt"));

    QString deleteJob;
    EXPECT_EQ(d->DeleteBatch({QStringLiteral("/n/1.txt"), QStringLiteral("/n/2.txt"), QStringLiteral("/n/none")}, deleteJob),
              nullptr);
    d->DeleteBatchCheck(deleteJob);
    TDFileInfoList *deleted = d->DeleteBatchCheck(deleteJob);
    ASSERT_NE(deleted, nullptr);
    ASSERT_EQ(deleted->Items.size(), 2u); // the failed entry has no record
    EXPECT_TRUE(deleted->Items[0]->IsDeleted());
    EXPECT_EQ(Names(*d, QStringLiteral("/n")), QStringList());
}

TEST_F(DropboxTest, SharesALink)
{
    auto d = NewClient();
    TDFileInfo *f = Put(*d, QStringLiteral("/share me.txt"), "x");
    const QString url = d->Share(f, true);
    EXPECT_TRUE(url.startsWith(QStringLiteral("https://"))) << url.toStdString();
    EXPECT_TRUE(url.contains(QStringLiteral("share%20me.txt"))) << url.toStdString();
}

TEST_F(DropboxTest, DeltaListsTheChangesSinceACursor)
{
    auto d = NewClient();
    Put(*d, QStringLiteral("/before.txt"), "b");
    const QString cursor = d->GetDelta(QString());
    ASSERT_FALSE(cursor.isEmpty());
    EXPECT_EQ(d->DeltaCount(), 0);
    for (int i = 0; i < 4; ++i)
        Put(*d, QStringLiteral("/after-%1.txt").arg(i), "a");
    d->DeleteByPathName(QStringLiteral("/before.txt"));
    const QString next = d->GetDelta(cursor);
    EXPECT_NE(next, cursor);
    ASSERT_EQ(d->DeltaCount(), 5);
    EXPECT_EQ(d->GetDeltaItem(0)->Path(), QStringLiteral("/after-0.txt"));
    EXPECT_TRUE(d->GetDeltaItem(4)->IsDeleted());
    EXPECT_THROW(d->GetDeltaItem(5), QvError);
    d->GetDelta(next);
    EXPECT_EQ(d->DeltaCount(), 0);
}

TEST_F(DropboxTest, AccountAndSpaceLoadOnceAndLazily)
{
    auto d = NewClient();
    Put(*d, QStringLiteral("/used.bin"), Pattern(1000));
    EXPECT_EQ(d->GetDisplayName(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(d->GetAccountID(), QStringLiteral("dbid:fake"));
    EXPECT_EQ(d->GetEMail(), QStringLiteral("ada@example.org"));
    EXPECT_EQ(d->GetGivenName(), QStringLiteral("Ada"));
    EXPECT_EQ(d->GetSurname(), QStringLiteral("Lovelace"));
    EXPECT_EQ(d->GetFamiliarName(), QStringLiteral("Ada"));
    EXPECT_EQ(d->GetCountry(), QStringLiteral("GB"));
    EXPECT_EQ(d->GetLocale(), QStringLiteral("en"));
    EXPECT_EQ(d->GetAccountType(), QStringLiteral("basic"));
    EXPECT_EQ(d->GetReferralLink(), QStringLiteral("https://db.tt/fake"));
    EXPECT_FALSE(d->GetIsPaired());
    EXPECT_EQ(d->GetTeamID(), QString());
    EXPECT_EQ(d->GetTeamName(), QString());
    EXPECT_EQ(Requests(QStringLiteral("/users/get_current_account")).size(), 1);
    EXPECT_EQ(d->GetUsed(), 1000);
    EXPECT_EQ(d->GetAllocated(), 2147483648LL);
    EXPECT_EQ(d->GetUsedByTeam(), 0);
    EXPECT_EQ(Requests(QStringLiteral("/users/get_space_usage")).size(), 1);
}

TEST_F(DropboxTest, UploadModesFollowTheService)
{
    auto d = NewClient();
    const TDFileInfo *first = Put(*d, QStringLiteral("/m.txt"), "one");
    QByteArray chunk = "two";
    QBuffer b(&chunk);
    b.open(QIODevice::ReadOnly);
    // "update" names the revision it replaces.
    QString id = d->UploadSessionStart(&b, false);
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    TDFileInfo *updated = d->UploadSessionFinish(id, 3, QStringLiteral("/m.txt"), &empty, QStringLiteral("update"), false,
                                                 false, first->Revision());
    EXPECT_NE(updated->Revision(), first->Revision());
    EXPECT_EQ(Requests(QStringLiteral("/files/upload_session/finish")).last()
                  .value(QStringLiteral("commit")).toObject().value(QStringLiteral("mode")).toObject()
                  .value(QStringLiteral("update")).toString(),
              first->Revision());
    EXPECT_THROW(d->UploadSessionFinish(id, 3, QStringLiteral("/m.txt"), &empty, QStringLiteral("update"), false, false),
                 QvError);
    // "add" refuses to replace: the session call raises the HTTP error itself.
    id = d->UploadSessionStart(&b, false);
    try {
        d->UploadSessionFinish(id, 3, QStringLiteral("/m.txt"), &empty, QStringLiteral("add"), false, false);
        ADD_FAILURE() << "no error";
    } catch (const CloudHttpStatusError &e) {
        EXPECT_EQ(e.Status(), 409);
    }
}

TEST_F(DropboxTest, FinishesSessionsInABatch)
{
    auto d = NewClient();
    QList<TDSessionCommit> commits;
    for (int i = 0; i < 2; ++i) {
        QByteArray data = Pattern(1000 + i, i);
        QBuffer b(&data);
        b.open(QIODevice::ReadOnly);
        const QString id = d->UploadSessionStart(&b, true);
        commits << TDSessionCommit{id, data.size(), QStringLiteral("/batch/%1.bin").arg(i)};
    }
    QString job;
    EXPECT_EQ(d->UploadSessionFinishBatch(commits, job, QStringLiteral("overwrite"), false, false), nullptr);
    EXPECT_EQ(d->UploadSessionFinishBatchCheck(job), nullptr);
    TDFileInfoList *done = d->UploadSessionFinishBatchCheck(job);
    ASSERT_NE(done, nullptr);
    ASSERT_EQ(done->Items.size(), 2u);
    EXPECT_EQ(done->Items[1]->Size(), 1001);
    EXPECT_EQ(File(QStringLiteral("/batch/1.bin")).value(QStringLiteral("sha256")).toString(), Sha(Pattern(1001, 1)));
}

TEST_F(DropboxTest, NamesBeyondAsciiTravelAsEscapes)
{
    auto d = NewClient();
    const QString path = QString::fromUtf8("/\xc3\x9c\x62\x65rsicht \xe2\x9c\x93 \xf0\x9f\x98\x80.txt");
    TDFileInfo *f = Put(*d, path, "x");
    EXPECT_EQ(f->Name(), path.mid(1));
    EXPECT_TRUE(File(path).contains(QStringLiteral("sha256")));
    QByteArray back;
    QBuffer sink(&back);
    sink.open(QIODevice::ReadWrite);
    d->DownloadByPathName(path, &sink);
    EXPECT_EQ(back, "x");
}
