// The content index over both id-addressed services: which folders the
// short and the full walk list, what they index, and how the index follows
// renames and removals.
#include "cloud/contentindex.h"
#include "cloud/googledrive.h"
#include "cloud/onedrive.h"
#include "servers/gdrivefake.h"
#include "servers/graphfake.h"

#include <QBuffer>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// A service's client with what the test needs of it.
struct GoogleSide {
    using Record = TGDFileInfo;
    TGoogleDrive client;
    GoogleSide()
    {
        client.ClientID = GoogleDriveFake::ClientId();
        client.ClientSecret = GoogleDriveFake::ClientSecret();
        client.SetScope(TGoogleDrive::FileScope());
        client.SetRefreshToken(GoogleDriveFake::IssueRefreshToken());
    }
    static bool Start(QString *error) { return GoogleDriveFake::Start(error); }
    static void Reset() { GoogleDriveFake::Reset(); }
    Record *Folder(const QString &name, Record *parent) { return client.CreateFolder(name, parent ? parent->ID() : QString()); }
    Record *File(const QString &name, Record *parent)
    {
        QByteArray d("x");
        QBuffer b(&d);
        b.open(QIODevice::ReadOnly);
        return client.Upload(&b, name, parent->ID());
    }
    // The folders listed since the last reset, by id ("root" for the root).
    static QStringList Listed()
    {
        QStringList ids;
        for (const QJsonValue &v : GoogleDriveFake::Fake().State().value(QStringLiteral("requests")).toArray()) {
            const QJsonObject r = v.toObject();
            if (r.value(QStringLiteral("path")).toString() == QLatin1String("/drive/v3/files")
                && r.value(QStringLiteral("method")).toString() == QLatin1String("GET"))
                ids << r.value(QStringLiteral("query")).toObject().value(QStringLiteral("q")).toString().section(QLatin1Char('\''), 1, 1);
        }
        return ids;
    }
    static QString RootId() { return QStringLiteral("root"); }
};

struct OneDriveSide {
    using Record = TODFileInfo;
    TOneDrive client;
    OneDriveSide()
    {
        client.ClientID = GraphFake::ClientId();
        client.SetRefreshToken(GraphFake::IssueRefreshToken());
    }
    static bool Start(QString *error) { return GraphFake::Start(error); }
    static void Reset() { GraphFake::Reset(); }
    Record *Folder(const QString &name, Record *parent) { return client.CreateFolder(name, parent); }
    Record *File(const QString &name, Record *parent)
    {
        QByteArray d("x");
        QBuffer b(&d);
        b.open(QIODevice::ReadOnly);
        return client.Upload(&b, name, parent);
    }
    static QStringList Listed()
    {
        QStringList ids;
        for (const QJsonValue &v : GraphFake::Fake().State().value(QStringLiteral("requests")).toArray()) {
            const QString path = v.toObject().value(QStringLiteral("path")).toString();
            if (path.endsWith(QLatin1String("/children")) && v.toObject().value(QStringLiteral("method")).toString() == QLatin1String("GET"))
                ids << (path.startsWith(QLatin1String("/me/drive/root")) ? QStringLiteral("root") : path.section(QLatin1Char('/'), 4, 4));
        }
        return ids;
    }
};

template <typename Side>
class ContentIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(Side::Start(&error)) << error.toStdString();
        Side::Reset();
    }
};

using Sides = ::testing::Types<GoogleSide, OneDriveSide>;
TYPED_TEST_SUITE(ContentIndexTest, Sides);

template <typename Side>
typename CloudContentIndex<typename Side::Record>::Lister ListerOf(Side &side)
{
    return [&side](const QString &id, const std::function<void(typename Side::Record *)> &add) {
        typename Side::Record *info = nullptr;
        if (side.client.FindFirst(info, id) != 0)
            return;
        do
            add(info);
        while (side.client.FindNext(info) == 0);
    };
}

} // namespace

TYPED_TEST(ContentIndexTest, TheShortWalkListsTheWayAndTheJobFolderTheFullWalkEverythingBelow)
{
    TypeParam side;
    auto *backups = side.Folder(QStringLiteral("backups"), nullptr);
    auto *other = side.Folder(QStringLiteral("other"), nullptr);
    side.File(QStringLiteral("x"), other);
    auto *docs = side.Folder(QStringLiteral("Docs"), backups);
    side.Folder(QStringLiteral("Docs2"), backups);
    auto *set = side.Folder(QStringLiteral("2024-01"), docs);
    side.File(QStringLiteral("state.qvl"), docs);
    auto *deep = side.Folder(QStringLiteral("deep"), set);
    side.File(QStringLiteral("a.txt"), deep);

    const QStringList way{"/backups", "/backups/Docs", "/backups/Docs/2024-01", "/backups/Docs/state.qvl",
                          "/backups/Docs2", "/other"};
    const int before = int(TypeParam::Listed().size());
    CloudContentIndex<typename TypeParam::Record> index;
    index.Build(ListerOf(side), QStringLiteral("backups/Docs"), false);
    EXPECT_EQ(index.Paths(), way);
    // Exactly the root, /backups and /backups/Docs were listed.
    EXPECT_EQ(TypeParam::Listed().mid(before).size(), 3);
    EXPECT_EQ(index.Find(QStringLiteral("/backups/Docs"))->ID(), docs->ID());
    EXPECT_TRUE(index.Find(QStringLiteral("/backups/Docs/"))->IsDir());
    EXPECT_EQ(index.Find(QStringLiteral("/other/x")), nullptr);
    EXPECT_TRUE(index.IsListed(QStringLiteral("/backups/Docs")));
    EXPECT_FALSE(index.IsListed(QStringLiteral("/other")));
    // A folder beside the way can be listed later, on demand.
    index.AddListing(ListerOf(side), other->ID(), QStringLiteral("/other"));
    EXPECT_TRUE(index.Contains(QStringLiteral("/other/x")));
    EXPECT_TRUE(index.IsListed(QStringLiteral("/other")));

    const int beforeFull = int(TypeParam::Listed().size());
    index.Build(ListerOf(side), QStringLiteral("backups/Docs"), true);
    QStringList all = way;
    all << "/backups/Docs/2024-01/deep" << "/backups/Docs/2024-01/deep/a.txt";
    all.sort();
    EXPECT_EQ(index.Paths(), all);
    EXPECT_EQ(TypeParam::Listed().mid(beforeFull).size(), 5);

    // Renames and removals carry everything below along.
    index.Rename(QStringLiteral("/backups/Docs/2024-01"), QStringLiteral("/backups/Docs/old"));
    EXPECT_EQ(index.Find(QStringLiteral("/backups/Docs/old/deep/a.txt"))->Title(), QStringLiteral("a.txt"));
    EXPECT_FALSE(index.Contains(QStringLiteral("/backups/Docs/2024-01/deep")));
    EXPECT_TRUE(index.IsListed(QStringLiteral("/backups/Docs/old/deep")));
    index.Remove(QStringLiteral("/backups/Docs/old"));
    EXPECT_EQ(index.Paths().filter(QStringLiteral("/old")), QStringList());
    EXPECT_TRUE(index.Contains(QStringLiteral("/backups/Docs/state.qvl")));

    // A job folder at the root.
    index.Build(ListerOf(side), QStringLiteral("other"), false);
    EXPECT_TRUE(index.Contains(QStringLiteral("/other/x")));
    EXPECT_FALSE(index.Contains(QStringLiteral("/backups/Docs")));
}

TEST(ContentIndexPaths, ParentsNamesAndNormalForms)
{
    using Index = CloudContentIndex<TGDFileInfo>;
    const struct {
        const char *path, *parent, *name, *normal;
    } cases[] = {{"/a/b/c", "/a/b", "c", "/a/b/c"}, {"/a", "/", "a", "/a"}, {"a/b/", "/a", "b", "/a/b"}, {"/", "/", "", "/"}};
    for (const auto &c : cases) {
        EXPECT_EQ(Index::ParentOf(QLatin1String(c.path)), QLatin1String(c.parent)) << c.path;
        EXPECT_EQ(Index::NameOf(QLatin1String(c.path)), QLatin1String(c.name)) << c.path;
        EXPECT_EQ(Index::Normal(QLatin1String(c.path)), QLatin1String(c.normal)) << c.path;
    }
}
