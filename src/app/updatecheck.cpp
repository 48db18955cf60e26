#include "app/updatecheck.h"

#include "base/appstate.h"
#include "jobs/jobtext.h"
#include "options/options.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>

namespace {

const char *const kSite = "https://www.quorvane.org";
const char *const kSettingKey = "check_for_updates_at_startup";

// Replies larger than these are not a version file or a change list.
constexpr qint64 kMaxVersionFileBytes = 64 * 1024;
constexpr qint64 kMaxChangeListBytes = 1024 * 1024;

std::optional<QStringList> Utf8Lines(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // The text's last line break ends a line; it does not start an empty one.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

std::nullopt_t Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return std::nullopt;
}

// A version number: 1 to 9 decimal digits, nothing else.
bool ParseNumber(const QString &text, int *value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return false;
    *value = text.toInt();
    return true;
}

QSettings WindowSettings()
{
    return QSettings(QLatin1String(AppState::ApplicationTitle), QLatin1String(AppState::ApplicationTitle));
}

} // namespace

QString UpdateSiteUrl()
{
    QString site = qEnvironmentVariable("QV_UPDATE_SITE").trimmed();
    if (site.isEmpty())
        site = QLatin1String(kSite);
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site;
}

QString UpdateDownloadPageUrl()
{
    return UpdateSiteUrl() + QStringLiteral("/download");
}

int RunningVersionNumber(int major, int minor)
{
    return major * 10 + minor;
}

QString DisplayedVersion(int versionNumber)
{
    QString digits = QString::number(versionNumber);
    if (digits.size() < 2)
        digits.prepend(QLatin1Char('0'));
    return digits.left(digits.size() - 1) + QLatin1Char('.') + digits.right(1);
}

std::optional<VersionFile> ParseVersionFile(const QByteArray &body, QString *error)
{
    const std::optional<QStringList> lines = Utf8Lines(body);
    if (!lines)
        return Fail(error, QStringLiteral("The version file is not UTF-8 text"));
    if (lines->size() < 3)
        return Fail(error, QStringLiteral("The version file has %1 lines, not 3").arg(lines->size()));

    VersionFile v;
    const QString versionLine = lines->at(0).trimmed();
    const qsizetype slash = versionLine.indexOf(QLatin1Char('/'));
    if (slash < 0 || !ParseNumber(versionLine.left(slash), &v.Newest)
        || !ParseNumber(versionLine.mid(slash + 1), &v.Lowest))
        return Fail(error, QStringLiteral("The version line is not two numbers A/B"));
    // A version that may still run cannot be newer than the newest one.
    if (v.Lowest > v.Newest)
        return Fail(error, QStringLiteral("The lowest version is above the newest one"));

    // The name becomes part of an address and of a local path: a plain file
    // name only, never a path or something a shell or URL would read.
    static const QRegularExpression fileName(QStringLiteral("^[A-Za-z0-9_+~-][A-Za-z0-9._+~-]{0,199}$"));
    v.InstallerFileName = lines->at(1).trimmed();
    if (!fileName.match(v.InstallerFileName).hasMatch() || v.InstallerFileName.contains(QStringLiteral("..")))
        return Fail(error, QStringLiteral("The installer's name is not a plain file name"));

    static const QRegularExpression sha256(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    const QString digest = lines->at(2).trimmed();
    if (!sha256.match(digest).hasMatch())
        return Fail(error, QStringLiteral("The installer's SHA-256 is not 64 hexadecimal digits"));
    v.InstallerSha256 = QByteArray::fromHex(digest.toLatin1());
    return v;
}

std::optional<QStringList> ParseChangeList(const QByteArray &body)
{
    std::optional<QStringList> lines = Utf8Lines(body);
    if (!lines)
        return std::nullopt;
    lines->removeIf([](const QString &line) { return line.isEmpty(); });
    return lines;
}

QString NewVersionMessage(const NewVersionInfo &info)
{
    const QString version = DisplayedVersion(info.Version.Newest);
    const QString sentence =
        info.MustUpdate
            ? FillPercentS(Translate(QStringLiteral("This version of the software is out of date. You must download "
                                                    "the current version %s to continue using the software.")),
                           {version})
            : FillPercentS(Translate(QStringLiteral("The new version %s is available")), {version});
    return sentence + QStringLiteral("\n\n") + Translate(QStringLiteral("What's new:")) + QLatin1Char('\n')
           + info.Changes.join(QLatin1Char('\n'));
}

std::optional<NewVersionInfo> NewAppVersionExists(int runningVersion, const UpdateHttpSettings &settings,
                                                  std::optional<std::chrono::steady_clock::time_point> deadline,
                                                  QString *error)
{
    UpdateHttpRequest request;
    request.Settings = settings;
    request.FollowRedirects = true;
    request.Deadline = deadline;

    request.Url = UpdateSiteUrl() + QStringLiteral("/download/version.html");
    request.MaxBytes = kMaxVersionFileBytes;
    QByteArray body;
    UpdateHttpResult got = UpdateHttpGet(request, &body);
    if (!got.Ok)
        return Fail(error, got.Error);
    NewVersionInfo info;
    std::optional<VersionFile> version = ParseVersionFile(body, error);
    if (!version)
        return std::nullopt;
    info.Version = *version;
    // Nothing more to fetch when the program is current.
    if (runningVersion >= info.Version.Newest)
        return std::nullopt;

    request.Url = UpdateSiteUrl() + QStringLiteral("/download/version-changes.html");
    request.MaxBytes = kMaxChangeListBytes;
    got = UpdateHttpGet(request, &body);
    if (!got.Ok)
        return Fail(error, got.Error);
    std::optional<QStringList> changes = ParseChangeList(body);
    if (!changes)
        return Fail(error, QStringLiteral("The change list is not UTF-8 text"));
    info.Changes = *changes;
    info.MustUpdate = runningVersion < info.Version.Lowest;
    return info;
}

bool UpdateSettingsFromOptions(const TOptions &options, UpdateHttpSettings *settings, QString *error)
{
    const std::optional<ProxySetting> proxy = ProxyFromOptions(options.Proxy, error);
    if (!proxy)
        return false;
    settings->Proxy = *proxy;
    return true;
}

bool CheckForUpdatesAtStartup()
{
    return WindowSettings().value(QLatin1String(kSettingKey), 1).toInt() != 0;
}

void SetCheckForUpdatesAtStartup(bool on)
{
    QSettings s = WindowSettings();
    s.setValue(QLatin1String(kSettingKey), on ? 1 : 0);
    s.sync();
}
