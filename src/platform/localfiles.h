#pragma once
// The local file primitives a destination on a local or external drive is
// made of: status without following links, permission, removal, folder
// creation and a rename that never replaces. Paths are in the lossless form
// of filenamecodec.h. Each call returns 0 or the errno value of its failure
// and throws nothing; the storage layer turns a code into its error.
#include <QString>

namespace LocalFiles {

struct Status {
    bool exists = false;
    bool isFolder = false;
    bool isLink = false;   // a symbolic link (never followed)
    bool readOnly = false; // no write permission for its owner
    qint64 size = 0;
};

// What is at `path`; a missing entry (ENOENT, ENOTDIR) is 0 with exists false.
int Stat(const QString &path, Status *status);
// Gives the owner write permission back (a symbolic link is left alone).
int AllowOwnerWrite(const QString &path);
// Deletes a file; a missing one is 0.
int RemoveFile(const QString &path);
// Deletes an empty folder; a missing one is 0.
int RemoveEmptyFolder(const QString &path);
// Deletes a folder with everything in it, bottom-up, giving folders without
// write permission their owner's write permission first; links are removed,
// never followed. Goes on past failures and returns the first one.
int RemoveTree(const QString &path);
// Creates a folder with all missing parents (ENOTDIR when a file is in the way).
int MakePath(const QString &path);
// Moves a file or folder; EEXIST when `to` exists.
int RenameNoReplace(const QString &from, const QString &to);
// The system's message for an errno value.
QString ErrorText(int code);

} // namespace LocalFiles
