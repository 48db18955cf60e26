// The main of the application-data tests: the private environment of every
// test process (testroot.h), and a session bus of their own, so that the
// settings database the tests change is a private one. The process runs
// itself again under dbus-run-session with XDG_CONFIG_HOME and
// XDG_RUNTIME_DIR below its private root (the settings service started on
// that bus keeps its database there), waits for that run and removes the
// root.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/testroot.h"

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QV_PRIVATE_BUS")) {
        QTemporaryDir root(QDir::tempPath() + QStringLiteral("/qvtest-XXXXXX"));
        if (!root.isValid() || !PrepareTestRoot(root.path()))
            return 2;
        const QString runtime = root.path() + QStringLiteral("/run");
        if (!QDir().mkpath(runtime)
            || !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return 2;
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        qputenv("QV_PRIVATE_BUS", "1");
        const pid_t child = fork();
        if (child < 0)
            return 2;
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            std::vector<char *> args;
            args.push_back(const_cast<char *>("dbus-run-session"));
            args.push_back(const_cast<char *>("--"));
            for (int i = 0; i < argc; ++i)
                args.push_back(argv[i]);
            args.push_back(nullptr);
            execvp("dbus-run-session", args.data());
            _exit(127);
        }
        int status = 0;
        if (waitpid(child, &status, 0) < 0)
            return 2;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
