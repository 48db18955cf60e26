// Uploads as the jobs make them: single requests for empty files, sessions
// in chunks, the chunk boundaries, a session cut in the middle that resumes
// at the offset the service reports without sending earlier chunks again,
// a session the service forgot, the size limits and cancelling.
#include "cloudtestenv.h"

#include "cloud/clouderrors.h"

#include <QCryptographicHash>

namespace {

QString Sha(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

struct Step {
    QString result;
    qint64 offset;
    qint64 length;
};

QList<Step> Appends()
{
    QList<Step> steps;
    for (const QJsonValue &v : DropboxFake::State().value(QStringLiteral("appends")).toArray()) {
        const QJsonObject o = v.toObject();
        steps << Step{o.value(QStringLiteral("result")).toString(), o.value(QStringLiteral("offset")).toInteger(),
                      o.value(QStringLiteral("length")).toInteger()};
    }
    return steps;
}

QString Describe(const QList<Step> &steps)
{
    QStringList out;
    for (const Step &s : steps)
        out << QStringLiteral("%1@%2+%3").arg(s.result).arg(s.offset).arg(s.length);
    return out.join(QLatin1Char(' '));
}

} // namespace

TEST_F(DropboxTest, SessionUploadsAtTheChunkBoundaries)
{
    constexpr qint64 MiB4 = TDropbox::kJobChunkSize;
    const struct {
        const char *name;
        qint64 size;
        const char *steps;  // what the service saw
        int singleUploads;
    } cases[] = {
        {"/empty.bin", 0, "", 1},
        {"/exact.bin", MiB4, "start@0+4194304 finish@4194304+0", 0},
        {"/plus1.bin", MiB4 + 1, "start@0+4194304 append@4194304+1 finish@4194305+0", 0},
    };
    for (const auto &c : cases) {
        DropboxFake::Reset();
        auto d = NewClient();
        QByteArray data = Pattern(c.size);
        QBuffer b(&data);
        b.open(QIODevice::ReadOnly);
        TDFileInfo *f = d->UploadInSession(&b, QLatin1String(c.name), MiB4);
        EXPECT_EQ(f->Size(), c.size) << c.name;
        EXPECT_EQ(Describe(Appends()), QLatin1String(c.steps)) << c.name;
        EXPECT_EQ(Requests(QStringLiteral("/files/upload")).size(), c.singleUploads) << c.name;
        EXPECT_EQ(File(QLatin1String(c.name)).value(QStringLiteral("sha256")).toString(), Sha(data)) << c.name;
        EXPECT_TRUE(d->SessionUploads().isEmpty()) << c.name;
    }
}

TEST_F(DropboxTest, ACutSessionResumesWhereTheServiceStands)
{
    constexpr qint64 chunk = 1048576;
    auto d = NewClient();
    QByteArray data = Pattern(3 * chunk + 12345);
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    // The third chunk is cut in the middle of its transfer.
    DropboxFake::Control({{QStringLiteral("cut_upload"), 2 * chunk}});
    EXPECT_THROW(d->UploadInSession(&b, QStringLiteral("/big.bin"), chunk), QvError);
    ASSERT_EQ(d->SessionUploads().size(), 1);
    EXPECT_EQ(Describe(Appends()), QStringLiteral("start@0+1048576 append@1048576+1048576"));

    // The next call for the same path asks where the session stands (an
    // empty append at 0) and goes on from there.
    TDFileInfo *f = d->UploadInSession(&b, QStringLiteral("/big.bin"), chunk);
    EXPECT_EQ(f->Size(), data.size());
    EXPECT_EQ(Describe(Appends()), QStringLiteral("start@0+1048576 append@1048576+1048576 refused@0+0 "
                                                  "append@2097152+1048576 append@3145728+12345 finish@3158073+0"));
    EXPECT_EQ(File(QStringLiteral("/big.bin")).value(QStringLiteral("sha256")).toString(), Sha(data));
    EXPECT_TRUE(d->SessionUploads().isEmpty());
}

TEST_F(DropboxTest, AForgottenSessionFailsOnceThenStartsAnew)
{
    constexpr qint64 chunk = 1048576;
    auto d = NewClient();
    QByteArray data = Pattern(2 * chunk + 1);
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    DropboxFake::Control({{QStringLiteral("cut_upload"), chunk}});
    EXPECT_THROW(d->UploadInSession(&b, QStringLiteral("/gone.bin"), chunk), QvError);
    DropboxFake::Reset(); // the service forgets every session
    try {
        d->UploadInSession(&b, QStringLiteral("/gone.bin"), chunk);
        ADD_FAILURE() << "no error";
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("not_found/..")) << e.message().toStdString();
    }
    EXPECT_TRUE(d->SessionUploads().isEmpty());
    d->UploadInSession(&b, QStringLiteral("/gone.bin"), chunk);
    EXPECT_EQ(File(QStringLiteral("/gone.bin")).value(QStringLiteral("sha256")).toString(), Sha(data));
}

TEST_F(DropboxTest, RefusesWhatTheServiceWouldRefuse)
{
    auto d = NewClient();
    const struct {
        std::function<void()> call;
        const char *message;
    } cases[] = {
        {[&] { d->UploadInSession(nullptr, QStringLiteral("/x"), 4096); }, "Stream can not be nil"},
        {[&] {
             QBuffer b;
             b.open(QIODevice::ReadOnly);
             d->UploadInSession(&b, QStringLiteral("/x"), TDropbox::kMaxRequestBytes);
         },
         "Dropbox API does not allow chunks larger than 150MB"},
    };
    for (const auto &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const QvError &e) {
            EXPECT_EQ(e.message(), QLatin1String(c.message));
        }
    }
    // A stream of 150 MiB, never read: the checks come before any request.
    QByteArray big(TDropbox::kMaxRequestBytes, 'x');
    QBuffer b(&big);
    b.open(QIODevice::ReadOnly);
    const int before = int(DropboxFake::State().value(QStringLiteral("requests")).toArray().size());
    try {
        d->Upload(&b, QStringLiteral("/big"));
        ADD_FAILURE();
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Dropbox API does not allow to upload files larger than 150MB"));
    }
    try {
        d->UploadSessionStart(&b, false);
        ADD_FAILURE();
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Dropbox API does not allow to upload content larger than 150MB in single request"));
    }
    EXPECT_EQ(DropboxFake::State().value(QStringLiteral("requests")).toArray().size(), before);
}

TEST_F(DropboxTest, ProgressCoversTheWholeFileAndCancelStopsIt)
{
    constexpr qint64 chunk = 1048576;
    auto d = NewClient();
    QByteArray data = Pattern(3 * chunk);
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    qint64 lastPosition = -1, total = 0;
    bool wentBack = false;
    d->OnUploadProgress = [&](TDropbox &, qint64 position, qint64 all, bool &) {
        if (position < lastPosition && position != 0)
            wentBack = true;
        lastPosition = position;
        total = all;
    };
    int downloads = 0;
    d->OnDownloadProgress = [&](TDropbox &, qint64, qint64, bool &) { ++downloads; };
    d->UploadInSession(&b, QStringLiteral("/p.bin"), chunk);
    EXPECT_EQ(total, data.size());
    EXPECT_GT(lastPosition, 2 * chunk);
    EXPECT_FALSE(wentBack);
    EXPECT_EQ(downloads, 0); // the sessions' JSON replies are no download

    d->OnUploadProgress = [&](TDropbox &, qint64 position, qint64, bool &cancel) { cancel = position > chunk; };
    try {
        d->UploadInSession(&b, QStringLiteral("/q.bin"), chunk);
        ADD_FAILURE() << "no error";
    } catch (const CloudCancelledError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cancelled"));
    }
    EXPECT_FALSE(File(QStringLiteral("/q.bin")).contains(QStringLiteral("sha256")));

    QByteArray target;
    QBuffer sink(&target);
    sink.open(QIODevice::ReadWrite);
    d->OnDownloadProgress = [&](TDropbox &, qint64 position, qint64, bool &cancel) { cancel = position > 0; };
    EXPECT_THROW(d->DownloadByPathName(QStringLiteral("/p.bin"), &sink), CloudCancelledError);
}

TEST_F(DropboxTest, ACutDownloadFails)
{
    auto d = NewClient();
    QByteArray data = Pattern(200000);
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    d->Upload(&b, QStringLiteral("/c.bin"));
    DropboxFake::Control({{QStringLiteral("cut_download"), true}});
    QByteArray target;
    QBuffer sink(&target);
    sink.open(QIODevice::ReadWrite);
    EXPECT_THROW(d->DownloadByPathName(QStringLiteral("/c.bin"), &sink), QvError);
    d->DownloadByPathName(QStringLiteral("/c.bin"), &sink);
    EXPECT_EQ(target, data);
}
