#pragma once
// The destination a test's backups go to, chosen when the test program runs
// so that one program of end-to-end scenarios covers every destination kind.
// ctest runs such a program once per kind, naming the kind in the
// environment:
//
//   QV_TEST_DESTINATION=smb tests/qv_engine_destination_tests
//
// (unset: "local"). A kind is one implementation of TestDestination and one
// line in the table of testdestination.cpp; what the scenarios ask of a kind
// beyond its folder is a capability here, never a test of the kind's name.
//
// Setting up a kind that needs a server starts it (once per test program)
// and fails with a message when the server cannot start: the test fails,
// it never passes by skipping.
#include "jobs/jobtypes.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class TestDestination {
public:
    virtual ~TestDestination() = default;

    // The kind's name as ctest and the test names show it ("local", "smb").
    virtual std::string Kind() const = 0;

    // Makes a fresh, empty destination folder for one test; a local kind
    // makes it below `scratch`, the test's own temporary folder. Starts the
    // server the kind needs. False with the reason when it cannot.
    virtual bool SetUp(const QString &scratch, QString *error) = 0;

    // Points a job at the destination folder, or at `subfolder` inside it.
    virtual void Apply(TDestinationSettings &settings, const QString &subfolder = QString()) const = 0;
    // Points a job at a destination that refuses the connection, and
    // returns the text the refused run reports when it is known exactly
    // (empty when it comes from the server).
    virtual QString ApplyUnreachable(TDestinationSettings &settings) const = 0;

    // The local folder that holds the destination folder's files, for
    // looking at them and planting damage.
    virtual QString FilesFolder() const = 0;
    // The destination folder as the storage layer names it in the run log.
    virtual QString StoragePath() const = 0;

    // The engine writes the files itself, with the local file system's
    // rules: sparse copies, symbolic links, a destination inside the source.
    virtual bool IsLocalFolder() const = 0;
    // The name a source file's copy has in FilesFolder() (a share maps the
    // characters that Windows refuses in names).
    virtual QString StoredName(const QString &name) const = 0;

    // Whether the destination keeps a file's modification time to the
    // millisecond (an FTP server keeps whole seconds): the scenarios' source
    // files then have whole-second times, so that restored trees compare
    // exactly.
    virtual bool KeepsSubsecondTimes() const { return true; }
    // The longest path the destination holds (as StoragePath() names it).
    virtual int PathLimit() const { return 4095; } // PATH_MAX without its terminator
    // Whether a copy keeps the permission bits of its file, so that a
    // restore gives a read-only file back read-only.
    virtual bool KeepsPermissions() const { return true; }
    // The run log's words for an upload straight from a local file and for
    // the removal of a folder with its content (the kinds of the storage
    // primitive name them differently).
    virtual QString UploadEvent() const { return QStringLiteral("Copying the file:"); }
    virtual QString RemoveTreeEvent() const { return QStringLiteral("Removing the full directory:"); }

    // Whether the kind refuses some names a source may hold (Google Drive
    // takes every name).
    virtual bool RefusesNames() const { return true; }
    // A file name and a folder name (below "Data/") that the kind's
    // service refuses outright, when it has such names.
    virtual bool NamesItRefuses(QString *file, QString *folder) const
    {
        (void)file;
        (void)folder;
        return false;
    }

    // Stops the server as one that goes away in the middle of a run, and
    // starts it again. A kind without a server returns false from StopServer.
    virtual bool StopServer() { return false; }
    virtual bool StartServer(QString *error)
    {
        (void)error;
        return true;
    }
};

// A destination of the named kind; null for a kind the table does not know.
std::unique_ptr<TestDestination> MakeTestDestination(const std::string &kind);
// The kinds of the destinations the program offers: every suite runs on
// each of them.
std::vector<std::string> TestDestinationKinds();
// The kind this test program runs against: QV_TEST_DESTINATION, "local"
// when it is not set.
std::string SelectedTestDestinationKind();
