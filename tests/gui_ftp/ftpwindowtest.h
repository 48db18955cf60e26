#pragma once
// Shared set-up of the FTP window tests: one FTPS-capable server for the
// whole program (its CA trusted by the data folder, as a user trusts a home
// server), a fresh data folder and options per test, and waiting for the
// FTP client window's requests.
#include "options/options.h"
#include "servers/ftp_server.h"
#include "servers/testca.h"

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

class TfrmFTPClient;
class QDialog;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

class FtpWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static FtpTestServer &Server();
    // An account of the test server (FTPS when asked).
    static TFTPAccount ServerAccount(const QString &name, bool ftps = false);
    // The options as the options file holds them now.
    static TOptions SavedOptions();

    // Waits until the window has no request under way (a hang fails after minutes).
    static void WaitIdle(TfrmFTPClient &window);

    template <typename T>
    static T *Child(QWidget &parent, const char *name)
    {
        T *w = parent.findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << "no child " << name;
        return w;
    }

    // A modal step that fills the account editor with `account` (the
    // password through the set-password dialog when it has one) and presses OK.
    static int FillEditor(QDialog &dialog, const TFTPAccount &account);

    QString m_data;
};
