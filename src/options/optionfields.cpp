#include "options/optionfields.h"

#include <functional>

namespace {

// Where each field lives in the record.
struct Access {
    OptionField Field;
    std::function<QString(const TOptions &)> Get;
    std::function<void(TOptions &, const QString &)> Set; // the text already checked
};

QString BoolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

template <typename Rec>
Access BoolField(const char *name, Rec TOptions::*rec, bool Rec::*field, bool settable = true)
{
    return {{QLatin1String(name), OptionField::Bool, 0, 1, settable},
            [=](const TOptions &o) { return BoolText(o.*rec.*field); },
            [=](TOptions &o, const QString &v) { o.*rec.*field = v == QLatin1String("true"); }};
}

template <typename Rec>
Access IntField(const char *name, Rec TOptions::*rec, qint32 Rec::*field, int min, int max)
{
    return {{QLatin1String(name), OptionField::Int, min, max, true},
            [=](const TOptions &o) { return QString::number(o.*rec.*field); },
            [=](TOptions &o, const QString &v) { o.*rec.*field = v.toInt(); }};
}

template <typename Rec>
Access TextField(const char *name, Rec TOptions::*rec, QString Rec::*field, OptionField::Kind kind = OptionField::Text,
                 bool settable = true)
{
    return {{QLatin1String(name), kind, 0, 0, settable},
            [=](const TOptions &o) {
                const QString &value = o.*rec.*field;
                if (kind == OptionField::Password)
                    return value.isEmpty() ? QString() : QStringLiteral("***");
                return value;
            },
            [=](TOptions &o, const QString &v) { o.*rec.*field = v; }};
}

const QList<Access> &Table()
{
    using O = TOptions;
    static const QList<Access> table = {
        {{QStringLiteral("Language.LanguageOfInterface"), OptionField::Text, 0, 0, false},
         [](const O &o) { return o.Language.LanguageOfInterface; },
         {}},
        BoolField("General.RunProgramAtLogon", &O::General, &TGeneralOptions::RunProgramAtLogon, false),
        BoolField("General.BlockSleepModeifJobIsScheduled", &O::General, &TGeneralOptions::BlockSleepModeifJobIsScheduled),
        BoolField("General.ProtectConfigurationbyPassword", &O::General, &TGeneralOptions::ProtectConfigurationbyPassword,
                  false),
        TextField("General.strProtectConfiguration_Password", &O::General,
                  &TGeneralOptions::strProtectConfiguration_Password, OptionField::Password, false),
        IntField("General.ProcessPriority", &O::General, &TGeneralOptions::ProcessPriority, 0, 3),
        TextField("General.PathForTempFiles", &O::General, &TGeneralOptions::PathForTempFiles, OptionField::Text, false),
        IntField("Logging.MaxNumberOfLogsForEachJob", &O::Logging, &TLoggingOptions::MaxNumberOfLogsForEachJob, 0, 100000),
        IntField("Logging.MaxNumberOfLinesInHistory", &O::Logging, &TLoggingOptions::MaxNumberOfLinesInHistory, 0,
                 10000000),
        IntField("Logging.MaxNumberOfLinesInEventsLog", &O::Logging, &TLoggingOptions::MaxNumberOfLinesInEventsLog, 0,
                 1000000),
        BoolField("Logging.DontLogCopyingInternalFiles", &O::Logging, &TLoggingOptions::DontLogCopyingInternalFiles),
        TextField("Logging.PathForLogFiles", &O::Logging, &TLoggingOptions::PathForLogFiles, OptionField::Text, false),
        BoolField("Processing.RunOnlyOneJobAtATime", &O::Processing, &TProcessingOptions::RunOnlyOneJobAtATime),
        IntField("Processing.IfDestinationNotAvailable_Retry_Times", &O::Processing,
                 &TProcessingOptions::IfDestinationNotAvailable_Retry_Times, 0, 10000),
        IntField("Processing.IfDestinationNotAvailable_Wait_Sec", &O::Processing,
                 &TProcessingOptions::IfDestinationNotAvailable_Wait_Sec, 0, 86400),
        IntField("Processing.IfDestinationNotAvailable_Then", &O::Processing,
                 &TProcessingOptions::IfDestinationNotAvailable_Then, 0, 1),
        BoolField("Processing.PreventOtherAppsFromWritingDuringZipping", &O::Processing,
                  &TProcessingOptions::PreventOtherAppsFromWritingDuringZipping),
        BoolField("Processing.RemovePreviousBackupIfCancelled", &O::Processing,
                  &TProcessingOptions::RemovePreviousBackupIfCancelled),
        BoolField("Processing.DontUseBufferingForCopyOperations", &O::Processing,
                  &TProcessingOptions::DontUseBufferingForCopyOperations),
        BoolField("Processing.SkipHiddenSystemFiles", &O::Processing, &TProcessingOptions::SkipHiddenSystemFiles),
        BoolField("Processing.SkipLockedFiles", &O::Processing, &TProcessingOptions::SkipLockedFiles),
        {{QStringLiteral("ExcludedDirs"), OptionField::List, 0, 0, false},
         [](const O &o) { return o.ExcludedDirs.join(QLatin1Char(';')); },
         {}},
        BoolField("Email.SendEmailNotificationWhenFinishedBackup", &O::Email,
                  &TEmailOptions::SendEmailNotificationWhenFinishedBackup),
        BoolField("Email.SendOnlyIfJobIscancelledDueToErrors", &O::Email,
                  &TEmailOptions::SendOnlyIfJobIscancelledDueToErrors),
        TextField("Email.RecipientEmail", &O::Email, &TEmailOptions::RecipientEmail),
        TextField("Email.SMTPHost", &O::Email, &TEmailOptions::SMTPHost),
        TextField("Email.SMTPPort", &O::Email, &TEmailOptions::SMTPPort, OptionField::Port),
        TextField("Email.Username", &O::Email, &TEmailOptions::Username),
        TextField("Email.Password", &O::Email, &TEmailOptions::Password, OptionField::Password),
        IntField("Email.Security", &O::Email, &TEmailOptions::Security, 0, 2),
        BoolField("Proxy.Enabled", &O::Proxy, &TProxyOptions::Enabled),
        IntField("Proxy.PrType", &O::Proxy, &TProxyOptions::PrType, 0, 2),
        TextField("Proxy.Host", &O::Proxy, &TProxyOptions::Host),
        TextField("Proxy.Port", &O::Proxy, &TProxyOptions::Port, OptionField::Port),
        TextField("Proxy.Username", &O::Proxy, &TProxyOptions::Username),
        TextField("Proxy.Password", &O::Proxy, &TProxyOptions::Password, OptionField::Password),
    };
    return table;
}

const Access *Find(const QString &name)
{
    for (const Access &a : Table()) {
        if (a.Field.Name == name)
            return &a;
    }
    return nullptr;
}

// The value in the form the setter takes, or an error.
bool Normalise(const OptionField &f, const QString &value, QString *normal, QString *error)
{
    const QString v = value.trimmed();
    switch (f.Type) {
    case OptionField::Bool: {
        const QString l = v.toLower();
        if (l == QLatin1String("true") || l == QLatin1String("yes") || l == QLatin1String("on") || l == QLatin1String("1")) {
            *normal = QStringLiteral("true");
            return true;
        }
        if (l == QLatin1String("false") || l == QLatin1String("no") || l == QLatin1String("off") || l == QLatin1String("0")) {
            *normal = QStringLiteral("false");
            return true;
        }
        *error = QStringLiteral("%1 takes true or false, not \"%2\".").arg(f.Name, value);
        return false;
    }
    case OptionField::Int: {
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok || n < f.Min || n > f.Max) {
            *error = QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\".").arg(f.Name).arg(f.Min).arg(f.Max).arg(value);
            return false;
        }
        *normal = QString::number(n);
        return true;
    }
    case OptionField::Port: {
        // Digits only, as the window's port field takes them; empty is allowed.
        bool ok = v.isEmpty();
        if (!ok) {
            bool number = false;
            const int n = v.toInt(&number);
            ok = number && n >= 0 && n <= 65535 && !v.startsWith(QLatin1Char('+')) && !v.startsWith(QLatin1Char('-'));
        }
        if (!ok) {
            *error = QStringLiteral("%1 takes a port number from 0 to 65535, not \"%2\".").arg(f.Name, value);
            return false;
        }
        *normal = v;
        return true;
    }
    case OptionField::Password:
        // A password is taken as typed: blanks may belong to it.
        *normal = value;
        return true;
    case OptionField::Text:
    case OptionField::List:
        // The window stores its line edits trimmed.
        *normal = v;
        return true;
    }
    return false;
}

} // namespace

const QList<OptionField> &OptionFields()
{
    static const QList<OptionField> fields = [] {
        QList<OptionField> out;
        for (const Access &a : Table())
            out << a.Field;
        return out;
    }();
    return fields;
}

QString OptionValueText(const TOptions &options, const QString &name)
{
    const Access *a = Find(name);
    return a ? a->Get(options) : QString();
}

bool SetOptionFromText(TOptions &options, const QString &name, const QString &value, QString *error)
{
    const Access *a = Find(name);
    if (!a) {
        *error = QStringLiteral("There is no option \"%1\".").arg(name);
        return false;
    }
    if (!a->Field.Settable || !a->Set) {
        *error = QStringLiteral("%1 is changed in the options window only.").arg(name);
        return false;
    }
    QString normal;
    if (!Normalise(a->Field, value, &normal, error))
        return false;
    a->Set(options, normal);
    return true;
}
