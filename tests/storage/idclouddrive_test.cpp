// The Google Drive and OneDrive destinations' drives against the fakes:
// the walk the run asks for, uploads that replace an item (one item per
// path, the old one kept until the new one is complete), folders, renames
// and removals kept in the index, and folders learnt on demand.
#include "base/cloudcredentials.h"
#include "cloud/clouderrors.h"
#include "servers/gdrivefake.h"
#include "servers/graphfake.h"
#include "storage/googledrivedrive.h"
#include "storage/onedrivedrive.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

struct GoogleKind {
    using Drive = GoogleDriveDrive;
    static bool Start(QString *error)
    {
        if (!GoogleDriveFake::Start(error))
            return false;
        TCloudCredentials c = CloudCredentials();
        c.Strings[2] = GoogleDriveFake::ClientId();
        c.Strings[3] = GoogleDriveFake::ClientSecret();
        SetCloudCredentials(c);
        return true;
    }
    static const CloudFake &Fake() { return GoogleDriveFake::Fake(); }
    static QString Token() { return GoogleDriveFake::IssueRefreshToken(); }
    static CloudService Service() { return CloudService::GoogleDrive; }
    // Folder listings the fake answered.
    static int Listings()
    {
        int n = 0;
        for (const QJsonValue &v : Fake().State().value(QStringLiteral("requests")).toArray())
            n += v.toObject().value(QStringLiteral("path")).toString() == QLatin1String("/drive/v3/files")
                 && v.toObject().value(QStringLiteral("method")).toString() == QLatin1String("GET");
        return n;
    }
    static void CutNextUpload() { Fake().Control({{QStringLiteral("cut_upload"), true}}); }
};

struct OneDriveKind {
    using Drive = OneDriveDrive;
    static bool Start(QString *error)
    {
        if (!GraphFake::Start(error))
            return false;
        TCloudCredentials c = CloudCredentials();
        c.Strings[4] = GraphFake::ClientId();
        SetCloudCredentials(c);
        return true;
    }
    static const CloudFake &Fake() { return GraphFake::Fake(); }
    static QString Token() { return GraphFake::IssueRefreshToken(); }
    static CloudService Service() { return CloudService::OneDrive; }
    static int Listings()
    {
        int n = 0;
        for (const QJsonValue &v : Fake().State().value(QStringLiteral("requests")).toArray())
            n += v.toObject().value(QStringLiteral("path")).toString().endsWith(QLatin1String("/children"))
                 && v.toObject().value(QStringLiteral("method")).toString() == QLatin1String("GET");
        return n;
    }
    static void CutNextUpload() { Fake().Control({{QStringLiteral("cut_upload"), 0}}); }
};

template <typename Kind>
class IdCloudDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(Kind::Start(&error)) << error.toStdString();
        Kind::Fake().Control({{QStringLiteral("reset"), true}});
        m_root = Kind::Fake().State().value(QStringLiteral("files_root")).toString();
    }

    std::unique_ptr<typename Kind::Drive> Open(bool whole, const QString &token = QString())
    {
        CloudDriveSetup setup;
        setup.service = Kind::Service();
        setup.refreshToken = token.isEmpty() ? Kind::Token() : token;
        setup.jobFolder = QStringLiteral("/backups/Docs");
        setup.wholeJobFolder = whole;
        setup.authorizationNeeded = [] { throw QvError(QStringLiteral("session expired")); };
        return std::make_unique<typename Kind::Drive>(setup);
    }

    // A file planted in the fake's tree, as an earlier run left it.
    void Plant(const QString &path, const QByteArray &data)
    {
        const QString full = m_root + path;
        QDir().mkpath(full.left(full.lastIndexOf(QLatin1Char('/'))));
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QByteArray Stored(const QString &path) const
    {
        QFile f(m_root + path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
    QStringList Names(const QString &folder) const { return QDir(m_root + folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name); }

    static void Upload(CloudDrive &d, const QString &path, const QByteArray &data)
    {
        QByteArray copy = data;
        QBuffer b(&copy);
        b.open(QIODevice::ReadOnly);
        d.Upload(&b, copy.size(), path, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC), {});
    }

    QString m_root;
};

using Kinds = ::testing::Types<GoogleKind, OneDriveKind>;
TYPED_TEST_SUITE(IdCloudDriveTest, Kinds);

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

TYPED_TEST(IdCloudDriveTest, TheWalkFollowsWhatTheRunReads)
{
    this->Plant(QStringLiteral("/backups/Docs/2024-01/deep/a.txt"), "a");
    this->Plant(QStringLiteral("/backups/Docs/state.qvl"), "s");
    this->Plant(QStringLiteral("/other/x"), "x");
    const struct {
        bool whole;
        int listings;
    } cases[] = {{false, 3}, {true, 5}};
    for (const auto &c : cases) {
        auto drive = this->Open(c.whole);
        const int before = TypeParam::Listings();
        drive->CheckAccess();
        EXPECT_EQ(TypeParam::Listings() - before, c.listings) << c.whole;
        EXPECT_TRUE(drive->ContentIndex().Contains(QStringLiteral("/backups/Docs/state.qvl")));
        EXPECT_EQ(drive->ContentIndex().Contains(QStringLiteral("/backups/Docs/2024-01/deep/a.txt")), c.whole);
        EXPECT_FALSE(drive->ContentIndex().Contains(QStringLiteral("/other/x")));
        // What the walk left out is learnt when asked for.
        QBuffer sink;
        sink.open(QIODevice::ReadWrite);
        drive->Download(QStringLiteral("/backups/Docs/2024-01/deep/a.txt"), &sink, {});
        EXPECT_EQ(sink.data(), QByteArray("a"));
        EXPECT_TRUE(drive->FolderExists(QStringLiteral("/other")));
        EXPECT_FALSE(drive->FolderExists(QStringLiteral("/other/x")));
        EXPECT_THROW(drive->Download(QStringLiteral("/backups/Docs/none.txt"), &sink, {}), CloudItemMissing);
        // A folder where a file should be is there: no "missing", which
        // would start a new backup set.
        try {
            drive->Download(QStringLiteral("/backups/Docs/2024-01"), &sink, {});
            ADD_FAILURE() << "no error";
        } catch (const CloudItemMissing &) {
            ADD_FAILURE() << "a folder in a file's place passed for a missing file";
        } catch (const QvError &) {
        }
    }
}

TYPED_TEST(IdCloudDriveTest, AReplacedUploadLeavesOneItemAndAFailedOneKeepsTheOld)
{
    auto drive = this->Open(true);
    drive->CheckAccess();
    drive->CreateFolder(QStringLiteral("/backups/Docs/set"));
    drive->CreateFolder(QStringLiteral("/backups/Docs/set")); // there already: nothing
    this->Upload(*drive, QStringLiteral("/backups/Docs/set/f.txt"), "first");
    this->Upload(*drive, QStringLiteral("/backups/Docs/set/f.txt"), "second");
    EXPECT_EQ(this->Names(QStringLiteral("/backups/Docs/set")), QStringList{"f.txt"});
    EXPECT_EQ(this->Stored(QStringLiteral("/backups/Docs/set/f.txt")), QByteArray("second"));
    // The time the file had goes with it.
    EXPECT_EQ(QFileInfo(this->m_root + QStringLiteral("/backups/Docs/set/f.txt")).lastModified().toUTC(),
              QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
    QBuffer sink;
    sink.open(QIODevice::ReadWrite);
    EXPECT_EQ(drive->Download(QStringLiteral("/backups/Docs/set/f.txt"), &sink, {}),
              QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));

    // An upload cut short replaces nothing.
    TypeParam::CutNextUpload();
    EXPECT_NE(ErrorOf([&] { this->Upload(*drive, QStringLiteral("/backups/Docs/set/f.txt"), QByteArray(400000, 'z')); }),
              QStringLiteral("(no error)"));
    EXPECT_EQ(this->Stored(QStringLiteral("/backups/Docs/set/f.txt")), QByteArray("second"));
    EXPECT_EQ(this->Names(QStringLiteral("/backups/Docs/set")), QStringList{"f.txt"});
    // Its retry arrives whole, still one item.
    this->Upload(*drive, QStringLiteral("/backups/Docs/set/f.txt"), QByteArray(400000, 'z'));
    EXPECT_EQ(this->Stored(QStringLiteral("/backups/Docs/set/f.txt")), QByteArray(400000, 'z'));
    EXPECT_EQ(this->Names(QStringLiteral("/backups/Docs/set")), QStringList{"f.txt"});

    // A parent that is not there.
    EXPECT_NE(ErrorOf([&] { this->Upload(*drive, QStringLiteral("/backups/Docs/none/f.txt"), "x"); }),
              QStringLiteral("(no error)"));
}

TYPED_TEST(IdCloudDriveTest, RenamesAndRemovalsKeepTheIndexTrue)
{
    auto drive = this->Open(true);
    drive->CheckAccess();
    drive->CreateFolder(QStringLiteral("/backups/Docs/a/b"));
    this->Upload(*drive, QStringLiteral("/backups/Docs/a/b/f.txt"), "f");
    this->Upload(*drive, QStringLiteral("/backups/Docs/g.txt"), "g");

    drive->Rename(QStringLiteral("/backups/Docs/a"), QStringLiteral("a2"));
    EXPECT_EQ(this->Stored(QStringLiteral("/backups/Docs/a2/b/f.txt")), QByteArray("f"));
    QBuffer sink;
    sink.open(QIODevice::ReadWrite);
    drive->Download(QStringLiteral("/backups/Docs/a2/b/f.txt"), &sink, {});
    EXPECT_EQ(sink.data(), QByteArray("f"));
    EXPECT_FALSE(drive->FolderExists(QStringLiteral("/backups/Docs/a")));
    // A name in use is not replaced.
    EXPECT_NE(ErrorOf([&] { drive->Rename(QStringLiteral("/backups/Docs/g.txt"), QStringLiteral("a2")); }),
              QStringLiteral("(no error)"));
    EXPECT_THROW(drive->Rename(QStringLiteral("/backups/Docs/none"), QStringLiteral("x")), CloudItemMissing);

    // Only an empty folder goes as an empty one.
    EXPECT_NE(ErrorOf([&] { drive->RemoveEmptyFolder(QStringLiteral("/backups/Docs/a2")); }), QStringLiteral("(no error)"));
    EXPECT_TRUE(drive->FolderExists(QStringLiteral("/backups/Docs/a2")));
    drive->RemoveFile(QStringLiteral("/backups/Docs/a2/b/f.txt"));
    drive->RemoveFile(QStringLiteral("/backups/Docs/a2/b/f.txt")); // gone already: no error
    // Gone behind the index's back (another program): no error either.
    this->Upload(*drive, QStringLiteral("/backups/Docs/a2/b/h.txt"), "h");
    QFile::remove(this->m_root + QStringLiteral("/backups/Docs/a2/b/h.txt"));
    drive->RemoveFile(QStringLiteral("/backups/Docs/a2/b/h.txt"));
    drive->RemoveEmptyFolder(QStringLiteral("/backups/Docs/a2/b"));
    EXPECT_EQ(this->Names(QStringLiteral("/backups/Docs/a2")), QStringList());
    drive->RemoveTree(QStringLiteral("/backups/Docs/a2"));
    EXPECT_EQ(this->Names(QStringLiteral("/backups/Docs")), QStringList{"g.txt"});
    // A folder is no file.
    drive->CreateFolder(QStringLiteral("/backups/Docs/d"));
    EXPECT_NE(ErrorOf([&] { drive->RemoveFile(QStringLiteral("/backups/Docs/d")); }), QStringLiteral("(no error)"));

    // The same path made anew by a later connection is found by its walk.
    auto again = this->Open(false);
    again->CheckAccess();
    EXPECT_TRUE(again->FolderExists(QStringLiteral("/backups/Docs/d")));
}

TYPED_TEST(IdCloudDriveTest, ARejectedAuthorizationEndsInTheSessionExpiredMessage)
{
    TypeParam::Fake().Control({{QStringLiteral("revoke_refresh"), true}});
    auto drive = this->Open(false, QStringLiteral("not-a-token"));
    EXPECT_EQ(ErrorOf([&] { drive->CheckAccess(); }), QStringLiteral("session expired"));
}
