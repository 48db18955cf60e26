#pragma once
// The rules a job's settings must meet wherever a job is made or renamed:
// the job wizard and the main window's New Job, Rename and Duplicate, and
// "quorvane-cli create". One rule, one text, for both.
#include <QString>

class JobsList;

// --- job names ---

enum class JobNameCheck { Valid, Empty, InvalidCharacters, ControlCharacters, Unusable, Duplicate };

// The nine characters no job name may hold, in the order the error shows them.
inline QString ForbiddenJobNameCharacters()
{
    return QStringLiteral("<>:\"/\\|?*");
}

// `name` as typed, trimmed first: empty; any of < > : " / \ | ? *; a
// control character (a tab, a line break), which no file name of the job
// should hold; a name no file can take ("." or ".."). Without a list of
// jobs to compare with.
JobNameCheck CheckJobName(const QString &name);
// The same, and then a duplicate: equal to an existing job's name without
// regard to letter case (both trimmed).
JobNameCheck CheckJobName(const QString &name, const JobsList &jobs);

// The error text of a refused name (empty for Valid and Empty).
QString JobNameErrorText(JobNameCheck check, const QString &name);

// --- extension lists ("txt;doc;exe") ---

enum class ExtensionListCheck { Valid, Empty, InvalidCharacters };

// Normalises an extension list as typed in `text` (blanks removed, lower
// case, one leading and one trailing ";" removed) and checks the result: not
// empty, and none of * . , \ /.
ExtensionListCheck CheckExtensionList(QString &text);
// "Please specify extensions separated by ;" and the example line, joined by
// `lineBreak`, translated.
QString ExtensionListHint(const QString &lineBreak);
// "Characters * . , \ / are not allowed.", translated.
QString ExtensionListCharactersText();
