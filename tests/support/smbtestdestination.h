#pragma once
// A folder on a share of the test program's private Samba server
// (SambaServer::Shared(), started once per program), the destination kind
// "smb". Each test works in a folder of its own on the one share.
#include "support/testdestination.h"

class SmbTestDestination : public TestDestination {
public:
    std::string Kind() const override { return "smb"; }
    bool SetUp(const QString &scratch, QString *error) override;
    void Apply(TDestinationSettings &settings, const QString &subfolder) const override;
    QString ApplyUnreachable(TDestinationSettings &settings) const override;
    QString FilesFolder() const override;
    QString StoragePath() const override;
    bool IsLocalFolder() const override { return false; }
    QString StoredName(const QString &name) const override;
    bool StopServer() override;
    bool StartServer(QString *error) override;

private:
    QString m_folder; // below the share
};
