#include "cli/jobspec.h"

#include "engine/appsdata/appcatalogue.h"

#include "options/options.h"
#include "base/datetime.h"
#include "base/paths.h"
#include "jobs/destinationinsource.h"
#include "jobs/jobrules.h"
#include "cloud/cloudservice.h"
#include "jobs/ftpdestination.h"
#include "jobs/jobtext.h"
#include "platform/mountpoints.h"
#include "storage/uncpath.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace {
const QString kDefaultNoCompression =
    QStringLiteral("zip;rar;7z;cab;mp3;jpg;gif;ace;jar;gz;tar;chm;png;sit;sitx;rpm");

struct CreateOptions {
    QString name;
    bool nameGiven = false;
    QStringList sources;
    std::optional<QString> to, toSmb, toFtp, toCloud, user, password, type, fullEvery, fullPercent, keep, includeExt,
        excludeExt, zip, zipPassword, zipEncryption, zipLevel, noCompressExt, weekdays, monthdays, apps;
    bool driveImage = false;
    std::optional<QString> drives, keepVersions;
    QStringList times;
    bool removeOldFirst = false;
    bool catchUp = false;
};

[[noreturn]] void usage(const QString &message)
{
    throw UsageError(message);
}

CreateOptions readOptions(const QStringList &args)
{
    CreateOptions o;
    ArgReader r(args);
    while (!r.AtEnd()) {
        if (!r.NextIsOption()) {
            const QString positional = r.TakePositional();
            if (o.nameGiven)
                usage(QStringLiteral("Unexpected argument \"%1\": give the job name once (in quotes when it has "
                                     "blanks).").arg(positional));
            o.name = positional;
            o.nameGiven = true;
            continue;
        }
        const QString opt = r.TakeOption();
        const auto once = [&](std::optional<QString> &slot) {
            if (slot)
                usage(QStringLiteral("The option --%1 is given twice.").arg(opt));
            slot = r.TakeValue(opt);
        };
        if (opt == QLatin1String("source"))
            o.sources.append(r.TakeValue(opt));
        else if (opt == QLatin1String("apps"))
            once(o.apps);
        else if (opt == QLatin1String("to"))
            once(o.to);
        else if (opt == QLatin1String("to-smb"))
            once(o.toSmb);
        else if (opt == QLatin1String("to-ftp"))
            once(o.toFtp);
        else if (opt == QLatin1String("to-cloud"))
            once(o.toCloud);
        else if (opt == QLatin1String("user"))
            once(o.user);
        else if (opt == QLatin1String("password"))
            once(o.password);
        else if (opt == QLatin1String("type"))
            once(o.type);
        else if (opt == QLatin1String("full-every"))
            once(o.fullEvery);
        else if (opt == QLatin1String("full-when-percent"))
            once(o.fullPercent);
        else if (opt == QLatin1String("keep"))
            once(o.keep);
        else if (opt == QLatin1String("include-ext"))
            once(o.includeExt);
        else if (opt == QLatin1String("exclude-ext"))
            once(o.excludeExt);
        else if (opt == QLatin1String("zip"))
            once(o.zip);
        else if (opt == QLatin1String("zip-password"))
            once(o.zipPassword);
        else if (opt == QLatin1String("zip-encryption"))
            once(o.zipEncryption);
        else if (opt == QLatin1String("zip-level"))
            once(o.zipLevel);
        else if (opt == QLatin1String("no-compress-ext"))
            once(o.noCompressExt);
        else if (opt == QLatin1String("weekdays"))
            once(o.weekdays);
        else if (opt == QLatin1String("monthdays"))
            once(o.monthdays);
        else if (opt == QLatin1String("at"))
            o.times.append(r.TakeValue(opt));
        else if (opt == QLatin1String("remove-old-first")) {
            r.RefuseInlineValue(opt);
            o.removeOldFirst = true;
        } else if (opt == QLatin1String("catch-up")) {
            r.RefuseInlineValue(opt);
            o.catchUp = true;
        } else if (opt == QLatin1String("drive-image")) {
            r.RefuseInlineValue(opt);
            o.driveImage = true;
        } else if (opt == QLatin1String("drives")) {
            once(o.drives);
        } else if (opt == QLatin1String("keep-versions")) {
            once(o.keepVersions);
        } else {
            usage(QStringLiteral("Unknown option --%1 for \"create\" (see quorvane-cli --help).").arg(opt));
        }
    }
    return o;
}

// One of `choices` (their index), UsageError otherwise.
int choice(const QString &option, const QString &value, const QStringList &choices)
{
    const qsizetype i = choices.indexOf(value.trimmed().toLower());
    if (i < 0)
        usage(QStringLiteral("The option --%1 takes one of: %2 (not \"%3\").")
                  .arg(option, choices.join(QStringLiteral(", ")), value));
    return int(i);
}

void exclusive(const std::optional<QString> &a, const char *aName, const std::optional<QString> &b, const char *bName)
{
    if (a && b)
        usage(QStringLiteral("The options --%1 and --%2 cannot be used together.")
                  .arg(QLatin1String(aName), QLatin1String(bName)));
}

QString sourceItem(const QString &given)
{
    const QString path = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    const QFileInfo info(path);
    if (!info.exists())
        usage(QStringLiteral("The source does not exist: %1").arg(path));
    if (info.isDir())
        return path == QLatin1String("/") ? QStringLiteral("/*") : path + QStringLiteral("/*");
    return path;
}

// Two sources of one name would overwrite each other at the destination.
void refuseDuplicateNames(const QStringList &items)
{
    QStringList folderNames, folderPaths, fileNames, filePaths;
    for (const QString &item : items) {
        const bool folder = item.endsWith(QLatin1String("/*"));
        const QString path = folder ? item.chopped(2) : item;
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toLower();
        if (name.isEmpty())
            continue; // the root folder
        QStringList &names = folder ? folderNames : fileNames;
        QStringList &paths = folder ? folderPaths : filePaths;
        const qsizetype earlier = names.indexOf(name);
        if (earlier >= 0) {
            usage(Translate(QStringLiteral("Among the items there are files or folders having the same name, therefore "
                                           "they could be overwritten by each other and you could have incorrect "
                                           "backups.")) +
                  QStringLiteral("\n\n") + Translate(QStringLiteral("Example:")) + QLatin1Char('\n') + path +
                  QLatin1Char('\n') + paths[earlier]);
        }
        names.append(name);
        paths.append(path);
    }
}

// "1,3,5" with every number in [1, max].
QList<int> dayList(const QString &option, const QString &value, int max)
{
    QList<int> days;
    for (const QString &part : value.split(QLatin1Char(','))) {
        if (part.trimmed().isEmpty())
            usage(Translate(QStringLiteral("Please specify at least one day.")) +
                  QStringLiteral(" (--%1 1,3,5)").arg(option));
        days.append(ParseNumber(option, part, 1, max));
    }
    return days;
}

// "HH:MM:SS", each part two digits and in range.
QString timeEntry(const QString &value)
{
    static const QRegularExpression re(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d)$"));
    const QRegularExpressionMatch m = re.match(value.trimmed());
    if (!m.hasMatch() || m.captured(1).toInt() > 23 || m.captured(2).toInt() > 59 || m.captured(3).toInt() > 59)
        usage(QStringLiteral("The option --at needs a time of day as HH:MM:SS (24-hour clock), not \"%1\".").arg(value));
    return m.captured(0);
}
} // namespace

QString NormaliseExtensionList(const QString &option, const QString &text)
{
    QString list = text;
    switch (CheckExtensionList(list)) {
    case ExtensionListCheck::Valid:
        return list;
    case ExtensionListCheck::Empty:
        usage(QStringLiteral("--%1: ").arg(option) + ExtensionListHint(QStringLiteral("\n")));
    case ExtensionListCheck::InvalidCharacters:
        break;
    }
    usage(QStringLiteral("--%1: ").arg(option) + ExtensionListCharactersText() + QStringLiteral("\n\n") +
          ExtensionListHint(QStringLiteral("\n")));
}

void SetLocalDestination(TDestinationSettings &d, const QString &folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString disk = MountPoints::Of(path);
    // The folder as given when the mount point is not one of its own prefixes
    // (it was reached through a link): the subfolder is then the whole path.
    QString sub;
    if (disk == QLatin1String("/"))
        sub = path;
    else if (path == disk || path.startsWith(disk + QLatin1Char('/')))
        sub = path.mid(disk.size());
    else {
        disk = QStringLiteral("/");
        sub = path;
    }
    if (sub.isEmpty())
        sub = QStringLiteral("/");
    d.DestinationType = dtLocalOrExternalDrive;
    d.LocalOrExternalDrive.Disk = disk;
    d.LocalOrExternalDrive.Subfolder = sub;
}

// A network destination from --to-smb, --user and --password.
void setNetworkDestination(TDestinationSettings &d, const CreateOptions &o)
{
    if (o.toSmb->trimmed().size() <= 1)
        usage(Translate(QStringLiteral("Please choose correct UNC-path")));
    d.DestinationType = dtNetwork;
    // Credentials written into an smb:// address are the user name and
    // password; the job keeps the address without them, which is what
    // is shown and logged.
    QString address = o.toSmb->trimmed(), user, password;
    const bool inAddress = SplitUncCredentials(address, address, user, password);
    if (inAddress && (o.user || o.password))
        usage(QStringLiteral("Give the user name and password either in the --to-smb address or with --user and "
                             "--password, not both."));
    d.Network.UNCPath = address;
    if (inAddress) {
        d.Network.Username = user;
        d.Network.Password = password.isEmpty() ? PasswordFrom(QString(), false, "QV_SMB_PASSWORD") : password;
    } else {
        d.Network.Username = o.user.value_or(QString());
        d.Network.Password =
            PasswordFrom(o.password.value_or(QString()), o.password.has_value(), "QV_SMB_PASSWORD");
    }
}

// The destination options, checked as the wizard's destination page checks them.
void readDestination(const CreateOptions &o, TDestinationSettings &d, QStringList *warnings)
{
    exclusive(o.to, "to", o.toSmb, "to-smb");
    exclusive(o.to, "to", o.toFtp, "to-ftp");
    exclusive(o.toSmb, "to-smb", o.toFtp, "to-ftp");
    exclusive(o.to, "to", o.toCloud, "to-cloud");
    exclusive(o.toSmb, "to-smb", o.toCloud, "to-cloud");
    exclusive(o.toFtp, "to-ftp", o.toCloud, "to-cloud");
    if (!o.to && !o.toSmb && !o.toFtp && !o.toCloud)
        usage(QStringLiteral("The job needs a destination: --to DIR, --to-smb UNC, --to-ftp ID:/subfolder or "
                             "--to-cloud SERVICE:/subfolder."));
    if (!o.toSmb && (o.user || o.password))
        usage(QStringLiteral("The options --user and --password belong to --to-smb."));
    if (o.toCloud) {
        // "SERVICE" or "SERVICE:/subfolder".
        const QString given = *o.toCloud;
        const qsizetype colon = given.indexOf(QLatin1Char(':'));
        const QString word = (colon < 0 ? given : given.left(colon)).trimmed();
        const std::optional<CloudService> service = CloudServices::FromWord(word);
        if (!service)
            usage(QStringLiteral("The option --to-cloud needs a service (dropbox, google-drive or onedrive) and a "
                                 "subfolder, as SERVICE:/subfolder, not \"%1\".").arg(given));
        QString subfolder = colon < 0 ? QString() : given.mid(colon + 1).trimmed();
        const QString problem = FtpSubfolderError(subfolder);
        if (!problem.isEmpty())
            usage(QStringLiteral("--to-cloud: ") + problem);
        if (!subfolder.startsWith(QLatin1Char('/')))
            subfolder.prepend(QLatin1Char('/'));
        d.DestinationType = dtCloud;
        d.Cloud.ServiceName = CloudServices::MenuName(*service);
        d.Cloud.Subfolder = subfolder;
    } else if (o.toFtp) {
        // "ID" or "ID:/subfolder"; the account itself is looked up once the
        // options are loaded (FtpAccountOfJob).
        const QString given = *o.toFtp;
        const qsizetype colon = given.indexOf(QLatin1Char(':'));
        bool ok = false;
        const int id = (colon < 0 ? given : given.left(colon)).trimmed().toInt(&ok);
        if (!ok || id < 1)
            usage(QStringLiteral("The option --to-ftp needs an account ID and a subfolder, as ID:/subfolder (\"quorvane-cli "
                                 "ftp-account list\" shows the IDs), not \"%1\".").arg(given));
        const QString subfolder = colon < 0 ? QString() : given.mid(colon + 1);
        const QString problem = FtpSubfolderError(subfolder);
        if (!problem.isEmpty())
            usage(QStringLiteral("--to-ftp: ") + problem);
        d.DestinationType = dtFTP;
        d.FTP = FtpDestination(id, subfolder);
    } else if (o.to) {
        if (o.to->trimmed().isEmpty())
            usage(QStringLiteral("The option --to needs a folder."));
        SetLocalDestination(d, *o.to);
        const QString folder = QDir::cleanPath(QFileInfo(*o.to).absoluteFilePath());
        if (!QFileInfo(folder).isDir() && warnings)
            warnings->append(Translate(QStringLiteral("The directory does not exist:")) + QLatin1Char('\n') + folder);
    } else {
        setNetworkDestination(d, o);
    }

}

// The schedule options.
void readSchedule(const CreateOptions &o, TSchedulingSettings &sch)
{
    exclusive(o.weekdays, "weekdays", o.monthdays, "monthdays");
    if (o.weekdays) {
        sch.SchedulingType = stDaysOfWeek;
        for (int day : dayList(QStringLiteral("weekdays"), *o.weekdays, 7))
            sch.DaysOfWeek[size_t(day)] = true;
    } else if (o.monthdays) {
        sch.SchedulingType = stDaysOfMonth;
        for (int day : dayList(QStringLiteral("monthdays"), *o.monthdays, 31))
            sch.DaysOfMonth[size_t(day)] = true;
    }
    const bool scheduled = sch.SchedulingType != stDisabled;
    if (!scheduled && !o.times.isEmpty())
        usage(QStringLiteral("The option --at needs --weekdays or --monthdays."));
    if (!scheduled && o.catchUp)
        usage(QStringLiteral("The option --catch-up needs a schedule (--weekdays or --monthdays with --at)."));
    if (scheduled && o.times.isEmpty())
        usage(Translate(QStringLiteral("Please add at least one record to the timetable.")) + QStringLiteral(" (--at HH:MM:SS)"));
    for (const QString &t : o.times) {
        const QString entry = timeEntry(t);
        if (sch.TimeTable.contains(entry))
            usage(Translate(QStringLiteral("Record already exists")) + QStringLiteral(": ") + entry);
        sch.TimeTable.append(entry);
    }
    std::sort(sch.TimeTable.begin(), sch.TimeTable.end());
    sch.RunJobAsSoonAsPossibleAfterAScheduledStartIsMissed = o.catchUp;
    sch.LastModificationDateTime = Clock::NowAsDouble();

}

// An application-data job: the applications by their catalogue names, a
// destination and a schedule; the files options do not apply.
std::unique_ptr<TJob> appsDataJob(const QString &name, const CreateOptions &o, QStringList *warnings)
{
    if (!o.sources.isEmpty() || o.type || o.fullEvery || o.fullPercent || o.keep || o.removeOldFirst || o.includeExt
        || o.excludeExt || o.zip || o.zipPassword || o.zipEncryption || o.zipLevel || o.noCompressExt)
        usage(QStringLiteral("An application-data job (--apps) takes no --source, backup type, retention, filter or "
                             "ZIP options."));
    if (!EnsureAppCatalogue())
        usage(QStringLiteral("The application catalogue could not be read: ") + AppCatalogueFolder());
    const QList<TAppData> catalogue = AppCatalogue();
    auto job = std::make_unique<TJob_AppsData>(name);
    for (const QString &part : o.apps->split(QLatin1Char(','))) {
        const QString app = part.trimmed();
        if (app.isEmpty() || job->AppNames.contains(app))
            continue;
        const TAppData *entry = FindApp(catalogue, app);
        if (!entry)
            usage(QStringLiteral("The catalogue has no application \"%1\" (quorvane-cli apps lists them).").arg(app));
        if (!IsAppPresent(*entry) && warnings)
            warnings->append(QStringLiteral("\"%1\" is not present on this computer.").arg(app));
        job->AppNames.append(app);
    }
    if (job->AppNames.isEmpty())
        usage(Translate(QStringLiteral("Please add one or more sources to the list")) + QStringLiteral(" (--apps \"A,B\")."));
    readDestination(o, job->DestinationSettings, warnings);
    readSchedule(o, job->SchedulingSettings);
    job->SetDerivedFields();
    return job;
}

// A drive-image job: --drives, a destination, --keep-versions and the schedule.
std::unique_ptr<TJob> driveImageJob(const CreateOptions &o, const QString &name, QStringList *warnings)
{
    const std::pair<bool, const char *> filesOnly[] = {
        {!o.sources.isEmpty(), "source"}, {o.type.has_value(), "type"}, {o.fullEvery.has_value(), "full-every"},
        {o.fullPercent.has_value(), "full-when-percent"}, {o.keep.has_value(), "keep"},
        {o.includeExt.has_value(), "include-ext"}, {o.excludeExt.has_value(), "exclude-ext"},
        {o.zip.has_value(), "zip"}, {o.zipPassword.has_value(), "zip-password"},
        {o.zipEncryption.has_value(), "zip-encryption"}, {o.zipLevel.has_value(), "zip-level"},
        {o.noCompressExt.has_value(), "no-compress-ext"}, {o.removeOldFirst, "remove-old-first"},
        {o.toFtp.has_value(), "to-ftp"}, {o.toCloud.has_value(), "to-cloud"}, {o.apps.has_value(), "apps"}};
    for (const auto &[given, option] : filesOnly) {
        if (given)
            usage(QStringLiteral("The option --%1 is not for drive-image jobs.").arg(QLatin1String(option)));
    }
    auto job = std::make_unique<TJob_DriveImage>(name);
    // The drives: mounted file systems, by their mount points.
    if (!o.drives || o.drives->trimmed().isEmpty())
        usage(Translate(QStringLiteral("Please add one or more sources to the list")) + QStringLiteral(" (--drives /,/home)."));
    const QStringList mounts = MountPoints::All();
    for (const QString &given : o.drives->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString drive = QDir::cleanPath(QFileInfo(given.trimmed()).absoluteFilePath());
        if (!mounts.contains(drive))
            usage(QStringLiteral("Not a mounted file system: %1 (a drive is a mount point such as / or /home).").arg(drive));
        if (job->SourceDrivesList.contains(drive))
            usage(QStringLiteral("The drive %1 is given twice.").arg(drive));
        job->SourceDrivesList.append(drive);
    }
    TDestinationSettings &d = job->DestinationSettings;
    exclusive(o.to, "to", o.toSmb, "to-smb");
    if (!o.to && !o.toSmb)
        usage(QStringLiteral("The job needs a destination: --to DIR or --to-smb UNC."));
    if (!o.toSmb && (o.user || o.password))
        usage(QStringLiteral("The options --user and --password belong to --to-smb."));
    if (o.to) {
        const QString folder = QDir::cleanPath(QFileInfo(o.to->trimmed()).absoluteFilePath());
        if (o.to->trimmed().isEmpty())
            usage(QStringLiteral("The option --to needs a folder."));
        // A drive image keeps no subfolder: the versions go into the job's
        // folder in the chosen one.
        d.DestinationType = dtLocalOrExternalDrive;
        d.LocalOrExternalDrive.Disk = folder;
        d.LocalOrExternalDrive.Subfolder = QString();
        if (!QFileInfo(folder).isDir() && warnings)
            warnings->append(Translate(QStringLiteral("The directory does not exist:")) + QLatin1Char('\n') + folder);
    } else {
        setNetworkDestination(d, o);
    }
    if (o.keepVersions) {
        bool ok = false;
        const int keep = o.keepVersions->trimmed().toInt(&ok);
        if (!ok || keep < 1 || keep > 9999)
            usage(QStringLiteral("The option --keep-versions takes a number from 1 to 9999 (not \"%1\").").arg(*o.keepVersions));
        job->AutocleanOldBackups = true;
        job->NumberOfBackupVersionsToKeep = QString::number(keep);
    }
    readSchedule(o, job->SchedulingSettings);
    job->SetDerivedFields();
    return job;
}
std::unique_ptr<TJob> JobFromCreateArguments(const QStringList &args, QStringList *warnings)
{
    const CreateOptions o = readOptions(args);

    // The name.
    const QString name = o.name.trimmed();
    if (name.isEmpty())
        usage(QStringLiteral("The job needs a name: quorvane-cli create NAME --source PATH --to DIR"));
    const QString nameError = JobNameErrorText(CheckJobName(name), name);
    if (!nameError.isEmpty())
        usage(nameError);
    if (o.driveImage)
        return driveImageJob(o, name, warnings);
    if (o.drives || o.keepVersions)
        usage(QStringLiteral("The options --drives and --keep-versions need --drive-image."));
    if (o.apps)
        return appsDataJob(name, o, warnings);
    auto job = std::make_unique<TJob_FilesAndFolders>(name);
    TSpecificSettings &s = job->Settings;

    // What to back up.
    if (o.sources.isEmpty())
        usage(Translate(QStringLiteral("Please add one or more sources to the list")) + QStringLiteral(" (--source PATH)."));
    for (const QString &source : o.sources)
        s.Sources.List.append(sourceItem(source));
    refuseDuplicateNames(s.Sources.List);
    exclusive(o.includeExt, "include-ext", o.excludeExt, "exclude-ext");
    if (o.includeExt) {
        s.Sources.FilterType = ftIncludeOnly;
        s.Sources.Extensions = NormaliseExtensionList(QStringLiteral("include-ext"), *o.includeExt);
    } else if (o.excludeExt) {
        s.Sources.FilterType = ftExclude;
        s.Sources.Extensions = NormaliseExtensionList(QStringLiteral("exclude-ext"), *o.excludeExt);
    }

    readDestination(o, job->DestinationSettings, warnings);
    if (o.to) {
        // The job stays valid: its runs leave their own set out of the scan.
        const QString folder = QDir::cleanPath(QFileInfo(*o.to).absoluteFilePath());
        if (!SourceItemHoldingFolder(s.Sources.List, JoinPath(folder, name)).isEmpty() && warnings)
            warnings->append(Translate(QStringLiteral("The destination is inside the source and is left out of the backup:"))
                             + QLatin1Char('\n') + folder);
    }

    // The backup type and its conditions.
    TBackupSettings &b = s.Backup;
    if (o.type) {
        static const TBackupType types[] = {btIncremental, btDifferential, btFull, btSynchronization};
        b.BackupType = types[choice(QStringLiteral("type"), *o.type,
                                    {QStringLiteral("incremental"), QStringLiteral("differential"), QStringLiteral("full"),
                                     QStringLiteral("sync")})];
    }
    const bool chain = b.BackupType == btIncremental || b.BackupType == btDifferential;
    const bool sync = b.BackupType == btSynchronization;
    exclusive(o.fullEvery, "full-every", o.fullPercent, "full-when-percent");
    if ((o.fullEvery || o.fullPercent) && !chain)
        usage(QStringLiteral("--full-every and --full-when-percent belong to incremental and differential jobs."));
    if (o.fullEvery) {
        b.PerformFullBackup_Condition = bcEveryCopies;
        b.PerformFullBackup_EveryCopies = ParseNumber(QStringLiteral("full-every"), *o.fullEvery, 1, 100000);
    } else if (o.fullPercent) {
        b.PerformFullBackup_Condition = bcSumExceedsPercentOfFullBackup;
        b.PerformFullBackup_SumExceedsPercentOfFullBackup =
            ParseNumber(QStringLiteral("full-when-percent"), *o.fullPercent, 1, 100000);
    }
    if ((o.keep || o.removeOldFirst) && sync)
        usage(QStringLiteral("--keep and --remove-old-first do not apply to a mirror (--type sync): it keeps one copy."));
    if (o.keep)
        b.NumberFullCopiesToKeep = ParseNumber(QStringLiteral("keep"), *o.keep, 0, 100000);
    b.RemoveOldBackupsBeforeStartingNewBackup = o.removeOldFirst;

    // Compression.
    TCompression &c = s.Compression;
    if (!o.zip && (o.zipPassword || o.zipEncryption || o.zipLevel || o.noCompressExt))
        usage(QStringLiteral("The options --zip-password, --zip-encryption, --zip-level and --no-compress-ext need --zip."));
    if (o.zip) {
        if (sync)
            usage(Translate(QStringLiteral("Compression is not supported for Mirror type.")));
        c.Enabled = true;
        c.CreateIndividualZipForEachItem =
            choice(QStringLiteral("zip"), *o.zip, {QStringLiteral("single"), QStringLiteral("each")}) == 1;
        c.CompressionLevel = quint8(o.zipLevel ? choice(QStringLiteral("zip-level"), *o.zipLevel,
                                                        {QStringLiteral("none"), QStringLiteral("fastest"),
                                                         QStringLiteral("normal"), QStringLiteral("max")})
                                               : 2);
        c.NoCompressionExtensions =
            o.noCompressExt ? NormaliseExtensionList(QStringLiteral("no-compress-ext"), *o.noCompressExt)
                            : kDefaultNoCompression;
        const QString password =
            PasswordFrom(o.zipPassword.value_or(QString()), o.zipPassword.has_value(), "QV_ZIP_PASSWORD");
        if (o.zipPassword && password.isEmpty())
            usage(QStringLiteral("--zip-password: ") + Translate(QStringLiteral("Password is not set")));
        if (o.zipEncryption && password.isEmpty())
            usage(QStringLiteral("--zip-encryption needs a password (--zip-password or QV_ZIP_PASSWORD)."));
        if (!password.isEmpty()) {
            c.ProtectWithPassword = true;
            c.Password = password;
            c.EncryptionMethod = quint8(o.zipEncryption ? choice(QStringLiteral("zip-encryption"), *o.zipEncryption,
                                                                 {QStringLiteral("pkzip"), QStringLiteral("aes128"),
                                                                  QStringLiteral("aes192"), QStringLiteral("aes256")})
                                                        : 3);
        }
    }

    readSchedule(o, job->SchedulingSettings);

    job->SetDerivedFields();
    return job;
}
