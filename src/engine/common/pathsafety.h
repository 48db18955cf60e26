#pragma once
// The one rule for relative paths that a run reads from a state list or a
// source scan and then joins below a folder of its own.
#include <QString>

// True when `path` stays below any folder it is joined to: not empty, not
// absolute, and without empty, "." or ".." components or a NUL character.
bool IsSafeRelativePath(const QString &path);
