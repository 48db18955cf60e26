#pragma once
// A folder in the test program's Dropbox fake (DropboxFake, started once
// per program), the destination kind "dropbox". The fake keeps its files as
// a folder tree on disk, so the scenarios look at them and damage them as
// in any folder. Each test works in a folder of its own, signed in with a
// refresh token the fake issued.
#include "support/testdestination.h"

class DropboxTestDestination : public TestDestination {
public:
    std::string Kind() const override { return "dropbox"; }
    bool SetUp(const QString &scratch, QString *error) override;
    void Apply(TDestinationSettings &settings, const QString &subfolder) const override;
    // Signed in with a token the fake rejects.
    QString ApplyUnreachable(TDestinationSettings &settings) const override;
    QString FilesFolder() const override;
    QString StoragePath() const override;
    bool IsLocalFolder() const override { return false; }
    QString StoredName(const QString &name) const override { return name; }
    int TimeResolutionMs() const override { return 1000; }
    // Names the service keeps out of every Dropbox (its own files, other
    // systems' folder files).
    bool NamesItRefuses(QString *file, QString *folder) const override
    {
        *file = QStringLiteral("Data/Thumbs.db");
        *folder = QStringLiteral("Data/Icon\r");
        return true;
    }
    bool KeepsReadOnly() const override { return false; }
    QString UploadText() const override { return QStringLiteral("Uploading:"); }
    QString FullFolderRemovalText() const override { return QStringLiteral("Removing not empty directory:"); }

private:
    QString m_folder; // "t1", below the fake's root
};
