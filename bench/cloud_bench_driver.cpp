// The cloud upload benchmark's driver: signs in to a fake service through
// its authorize page and uploads one file the way a job does (OneDrive:
// fragments of 9,830,400 bytes; Google Drive: one resumable session), so
// that bench/cloud-upload.sh can measure its peak memory.
//
//   quorvane-bench-cloud onedrive|google-drive FILE CLIENT_ID [CLIENT_SECRET]
//
// The hosts come from the QV_MICROSOFT_* or QV_GOOGLE_* variables, the
// trusted certificate from the data folder of XDG_CONFIG_HOME.
#include "cloud/googledrive.h"
#include "cloud/onedrive.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>
#include <cstdio>

namespace {

// The browser's part of a sign-in against a fake: its authorize page
// redirects at once; the code is in the redirection's address.
QString CodeFrom(CloudHttp &http, const QString &url)
{
    CloudRequest r;
    r.Method = "GET";
    r.Url = url;
    r.FollowRedirects = false;
    const CloudReply reply = http.Send(r);
    const QUrl target(QString::fromUtf8(reply.Header("location")));
    return QUrlQuery(target).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: quorvane-bench-cloud onedrive|google-drive FILE CLIENT_ID [CLIENT_SECRET]\n");
        return 64;
    }
    QFile file(args[2]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(args[2]));
        return 1;
    }
    try {
        CloudHttp browser;
        qint64 size = 0;
        if (args[1] == QLatin1String("onedrive")) {
            TOneDrive o;
            o.ClientID = args[3];
            o.RedirectURI = QStringLiteral("http://localhost:8890");
            o.OnAuthorizationCodeRequest = [&](TOneDrive &, const QString &url) { return CodeFrom(browser, url); };
            size = o.UploadResumable(&file, QStringLiteral("bench.bin"), TOneDrive::kJobFragmentSize, QString())->Size();
        } else {
            TGoogleDrive g;
            g.ClientID = args[3];
            g.ClientSecret = args.value(4);
            g.LoopbackPort = 8889;
            g.SetScope(TGoogleDrive::FileScope());
            g.OnAuthorizationCodeRequest = [&](TGoogleDrive &, const QString &url) { return CodeFrom(browser, url); };
            size = g.Upload(&file, QStringLiteral("bench.bin"), QString())->Size();
        }
        if (size != file.size()) {
            std::fprintf(stderr, "uploaded %lld bytes of %lld\n", size, file.size());
            return 1;
        }
    } catch (const QvError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
