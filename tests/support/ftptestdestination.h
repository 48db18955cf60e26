#pragma once
// A folder on the test program's private FTP server (pyftpdlib, started
// once per program), the destination kinds "ftp" (plain FTP) and "ftps"
// (explicit TLS with a protected data channel, its certificate signed by a
// test CA that the test's data folder trusts). The job reaches it through
// an FTP account put into the options; each test works in a folder of its
// own on the one server.
#include "support/testdestination.h"

class FtpTestDestination : public TestDestination {
public:
    explicit FtpTestDestination(bool ftps) : m_ftps(ftps) {}

    std::string Kind() const override { return m_ftps ? "ftps" : "ftp"; }
    bool SetUp(const QString &scratch, QString *error) override;
    void Apply(TDestinationSettings &settings, const QString &subfolder) const override;
    QString ApplyUnreachable(TDestinationSettings &settings) const override;
    QString FilesFolder() const override;
    QString StoragePath() const override;
    bool IsLocalFolder() const override { return false; }
    QString StoredName(const QString &name) const override;
    bool KeepsSubsecondTimes() const override { return false; }
    bool KeepsPermissions() const override { return false; }
    int PathLimit() const override;
    QString UploadEvent() const override { return QStringLiteral("Uploading the file:"); }
    QString RemoveTreeEvent() const override { return QStringLiteral("Removing not empty directory:"); }
    bool StopServer() override;
    bool StartServer(QString *error) override;

    // The IDs of the two accounts SetUp puts into the options: the server's,
    // and one whose port nobody listens on.
    static constexpr qint32 kAccountId = 1;
    static constexpr qint32 kDeadAccountId = 2;

private:
    bool m_ftps;
    QString m_folder; // below the server's root
};
