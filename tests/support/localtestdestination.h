#pragma once
// A folder on the local disk, the destination kind "local".
#include "support/testdestination.h"

class LocalTestDestination : public TestDestination {
public:
    std::string Kind() const override { return "local"; }
    bool SetUp(const QString &scratch, QString *error) override;
    void Apply(TDestinationSettings &settings, const QString &subfolder) const override;
    QString ApplyUnreachable(TDestinationSettings &settings) const override;
    QString FilesFolder() const override { return m_folder; }
    QString StoragePath() const override { return m_folder; }
    bool IsLocalFolder() const override { return true; }
    QString StoredName(const QString &name) const override { return name; }

private:
    QString m_scratch;
    QString m_folder;
};
