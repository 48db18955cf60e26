#pragma once
// The options record as named fields ("Email.SMTPPort", "Proxy.Host"), so
// that a front end without the options window (quorvane-cli) can show and
// change them with the same rules as the window's controls: the same ranges
// for numbers and choices, ports as digits only, passwords never shown.
#include "options/options.h"

#include <QList>
#include <QString>

struct OptionField {
    enum Kind { Bool, Int, Text, Port, Password, List };
    QString Name;
    Kind Type = Text;
    int Min = 0; // Int only
    int Max = 0;
    // False for the fields whose change needs more than a value: the
    // folders (checked and created by the window's OK), the program
    // password and its switch, the log-on entry.
    bool Settable = true;
};

// Every field, in the order of the record.
const QList<OptionField> &OptionFields();

// The field's value as text: "true"/"false", decimal numbers, texts as they
// are, lists joined with ";", passwords as "***" when set and empty when not.
QString OptionValueText(const TOptions &options, const QString &name);

// Sets the field `name` from `value`. False with `error` (for the user) when
// there is no such field, it cannot be changed this way, or the value does
// not fit it. Booleans take true/false, yes/no, on/off, 1/0.
bool SetOptionFromText(TOptions &options, const QString &name, const QString &value, QString *error);
