#pragma once
// What every update test needs: the servers, the test CA trusted in the data
// folder, and the update site pointed at one case.
#include "net/tlstrust.h"
#include "platform/folders.h"
#include "updateservers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(UpdateServers::Start(&error)) << error.toStdString();
        ASSERT_TRUE(QDir().mkpath(Folders::DataFolder()));
        const QString trust = TlsTrust::UserCertificatesPath();
        if (!QFileInfo::exists(trust)) {
            ASSERT_TRUE(QFile::copy(UpdateServers::CaPath(), trust)) << UpdateServers::CaPath().toStdString();
        }
    }
    void TearDown() override { qunsetenv("QV_UPDATE_SITE"); }

    static void UseSite(const QString &site) { qputenv("QV_UPDATE_SITE", site.toUtf8()); }
};
