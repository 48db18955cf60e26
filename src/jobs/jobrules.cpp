#include "jobs/jobrules.h"

#include "jobs/jobslist.h"
#include "jobs/jobtext.h"
#include "options/options.h"

JobNameCheck CheckJobName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return JobNameCheck::Empty;
    for (const QChar c : ForbiddenJobNameCharacters()) {
        if (trimmed.contains(c))
            return JobNameCheck::InvalidCharacters;
    }
    for (const QChar c : trimmed) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return JobNameCheck::ControlCharacters;
    }
    if (!IsUsableEntryName(trimmed))
        return JobNameCheck::Unusable;
    return JobNameCheck::Valid;
}

JobNameCheck CheckJobName(const QString &name, const JobsList &jobs)
{
    const JobNameCheck own = CheckJobName(name);
    if (own != JobNameCheck::Valid)
        return own;
    const QString trimmed = name.trimmed();
    for (const auto &job : jobs.Jobs()) {
        if (job->stJobName.trimmed().compare(trimmed, Qt::CaseInsensitive) == 0)
            return JobNameCheck::Duplicate;
    }
    return JobNameCheck::Valid;
}

QString JobNameErrorText(JobNameCheck check, const QString &name)
{
    switch (check) {
    case JobNameCheck::InvalidCharacters:
        return Translate(QStringLiteral("The following symbols are not allowed in the title:")) +
               QStringLiteral("\n\n") + ForbiddenJobNameCharacters();
    case JobNameCheck::ControlCharacters:
        return QStringLiteral("A job name cannot hold control characters such as tabs or line breaks.");
    case JobNameCheck::Unusable:
        return QStringLiteral("\"%1\" cannot be used as a job name.").arg(name.trimmed());
    case JobNameCheck::Duplicate:
        return FillPercentS(Translate(QStringLiteral("Job \"%s\" already exists. Please specify another name.")),
                            {name.trimmed()});
    case JobNameCheck::Valid:
    case JobNameCheck::Empty:
    default:
        return QString();
    }
}

ExtensionListCheck CheckExtensionList(QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    t = t.toLower();
    if (t.startsWith(QLatin1Char(';')))
        t.remove(0, 1);
    if (t.endsWith(QLatin1Char(';')))
        t.chop(1);
    text = t;
    if (t.isEmpty())
        return ExtensionListCheck::Empty;
    for (const QChar c : {QLatin1Char('*'), QLatin1Char('.'), QLatin1Char(','), QLatin1Char('\\'), QLatin1Char('/')}) {
        if (t.contains(c))
            return ExtensionListCheck::InvalidCharacters;
    }
    return ExtensionListCheck::Valid;
}

QString ExtensionListHint(const QString &lineBreak)
{
    return Translate(QStringLiteral("Please specify extensions separated by ;")) + lineBreak +
           Translate(QStringLiteral("Example:")) + QLatin1Char(' ') + QStringLiteral("txt;doc;exe");
}

QString ExtensionListCharactersText()
{
    return Translate(QStringLiteral("Characters * . , \\ / are not allowed."));
}
