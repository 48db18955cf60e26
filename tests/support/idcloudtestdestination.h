#pragma once
// A folder in the test program's Google Drive or OneDrive fake (started
// once per program), the destination kinds "gdrive" and "onedrive". Both
// fakes keep their files as a folder tree on disk, so the scenarios look at
// them and damage them as in any folder. Each test works in a folder of its
// own, signed in with a refresh token the fake issued.
#include "cloud/cloudservice.h"
#include "support/testdestination.h"

class CloudFake;

class IdCloudTestDestination : public TestDestination {
public:
    explicit IdCloudTestDestination(CloudService service) : m_service(service) {}

    std::string Kind() const override { return m_service == CloudService::GoogleDrive ? "gdrive" : "onedrive"; }
    bool SetUp(const QString &scratch, QString *error) override;
    void Apply(TDestinationSettings &settings, const QString &subfolder) const override;
    // Signed in with a token the fake rejects.
    QString ApplyUnreachable(TDestinationSettings &settings) const override;
    QString FilesFolder() const override;
    QString StoragePath() const override;
    bool IsLocalFolder() const override { return false; }
    QString StoredName(const QString &name) const override { return name; }
    bool KeepsSubsecondTimes() const override { return false; }
    // OneDrive refuses a few characters and a trailing full stop; Google
    // Drive takes every name.
    bool NamesItRefuses(QString *file, QString *folder) const override;
    bool RefusesNames() const override { return m_service == CloudService::OneDrive; }
    bool KeepsPermissions() const override { return false; }
    QString UploadEvent() const override { return QStringLiteral("Uploading:"); }
    QString RemoveTreeEvent() const override { return QStringLiteral("Removing not empty directory:"); }

private:
    const CloudFake &Fake() const;

    CloudService m_service;
    QString m_folder; // "t1", below the fake's root
};
