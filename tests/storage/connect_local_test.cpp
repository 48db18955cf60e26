// ConnectToStorage and DisconnectFromStorage on local folders, the connect
// result of each failure kind with its stored log lines, the connectors'
// capabilities, and the registry through which further destination kinds
// plug into the frame.
#include "base/errors.h"
#include "storage/localconnector.h"
#include "storage/shareconnector.h"
#include "storage/jobstoragehost.h"
#include "storage/storageconnector.h"
#include "storagetestutil.h"
#include "support/testnames.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace StorageTest;

namespace {

struct PathCase {
    const char *name;
    const char *disk;      // "<R>" is the temporary root
    const char *subfolder;
    const char *base;
    const char *folder;
};

void PrintTo(const PathCase &c, std::ostream *os)
{
    *os << c.name << ": " << TestNames::Quoted(c.disk) << " + " << TestNames::Quoted(c.subfolder) << " -> "
        << TestNames::Quoted(c.folder);
}

class ConnectLocalPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(ConnectLocalPaths, JobFolderPathAndLogLine)
{
    const PathCase c = GetParam();
    QTemporaryDir root;
    QDir().mkpath(root.path() + QStringLiteral("/sub"));
    const auto expand = [&](const char *s) { return QString::fromUtf8(s).replace(QStringLiteral("<R>"), root.path()); };
    auto job = MakeJob(QStringLiteral("Docs"), root.path() + QStringLiteral("/tmp"));
    job->DestinationSettings.LocalOrExternalDrive.Disk = expand(c.disk);
    job->DestinationSettings.LocalOrExternalDrive.Subfolder = expand(c.subfolder);
    const ConnectResult result = job->ConnectToStorage();
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.failure, ConnectResult::Failure::None);
    EXPECT_EQ(result.jobFolderPath, expand(c.folder));
    EXPECT_TRUE(result.reason.isEmpty());
    EXPECT_TRUE(result.errorLine.isEmpty());
    EXPECT_EQ(Untimed(job->RunLogSnapshot()),
              QStringList{QStringLiteral("Connecting to the external drive. Directory: ") + expand(c.base)});
    EXPECT_NE(job->Storage(), nullptr);
    EXPECT_EQ(job->CurrentFileOperationType.load(), atNone);
    job->DisconnectFromStorage();
    EXPECT_EQ(job->Storage(), nullptr);
    EXPECT_EQ(Untimed(job->RunLogSnapshot()).last(), QStringLiteral("Disconnecting from device."));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ConnectLocalPaths,
    ::testing::Values(PathCase{"root_subfolder", "<R>", "/", "<R>", "<R>/Docs"},
                      PathCase{"empty_subfolder", "<R>", "", "<R>", "<R>/Docs"},
                      PathCase{"leading_separator_removed", "<R>", "/sub", "<R>/sub", "<R>/sub/Docs"},
                      PathCase{"trailing_separators", "<R>/", "sub/", "<R>/sub/", "<R>/sub/Docs"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ConnectLocal, MissingFolderFailsWithTheErrorTextAndReleasesEverything)
{
    QTemporaryDir root;
    auto job = MakeJob(QStringLiteral("Docs"), root.path());
    UseLocalFolder(*job, root.path() + QStringLiteral("/absent"));
    const ConnectResult result = job->ConnectToStorage();
    const QString text = QStringLiteral("The directory does not exist: ") + root.path() + QStringLiteral("/absent");
    EXPECT_EQ(result.failure, ConnectResult::Failure::DirectoryMissing);
    EXPECT_TRUE(result.jobFolderPath.isEmpty());
    EXPECT_EQ(result.reason, text);
    EXPECT_EQ(result.errorLine, QStringLiteral("ERROR: ") + text);
    EXPECT_EQ(Untimed(job->RunLogSnapshot()),
              (QStringList{QStringLiteral("Connecting to the external drive. Directory: ") + root.path()
                               + QStringLiteral("/absent"),
                           QStringLiteral("ERROR: ") + text}));
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 1);
    EXPECT_EQ(job->Storage(), nullptr);
    // Disconnecting after a failed connection only writes its line.
    job->DisconnectFromStorage();
    EXPECT_EQ(Untimed(job->RunLogSnapshot()).last(), QStringLiteral("Disconnecting from device."));
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 1);
}

TEST(ConnectLocal, AJobNameThatCannotNameAFolderIsRefused)
{
    QTemporaryDir root;
    for (const QString &name : {QStringLiteral(".."), QStringLiteral("a/b"), QString()}) {
        auto job = MakeJob(name, root.path());
        UseLocalFolder(*job, root.path());
        const ConnectResult result = job->ConnectToStorage();
        EXPECT_EQ(result.failure, ConnectResult::Failure::InvalidJobName) << name.toStdString();
        EXPECT_EQ(result.reason, QStringLiteral("Invalid characters in path"));
        EXPECT_EQ(result.errorLine, QStringLiteral("ERROR: Invalid characters in path"));
        // Refused before any connector is asked: no connecting line.
        EXPECT_EQ(Untimed(job->RunLogSnapshot()), QStringList{QStringLiteral("ERROR: Invalid characters in path")});
        EXPECT_EQ(job->Storage(), nullptr);
    }
}

TEST(ConnectLocal, OperationsWithoutAConnectionFailAsRemote)
{
    QTemporaryDir root;
    auto job = MakeJob(QStringLiteral("Docs"), root.path());
    EXPECT_EQ(job->FileOperation(atCreateRemoteFolder, QString(), root.path() + QStringLiteral("/x"), 0, true),
              orERROR_RemoteAccess);
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 1);
    EXPECT_EQ(job->FileOperation(atNone, QString(), QString(), 0, true), orSuccess);
}

// A destination kind plugs in through the registry alone: the frame runs
// its operations with the usual retries and log lines.
class RecordingSession : public StorageSession {
public:
    explicit RecordingSession(QStringList *calls) : m_calls(calls) {}
    QString ShownPath(const QString &remote) const override { return QStringLiteral("shown:") + remote; }
    void PrepareAttempt(FileOperationContext &) override { *m_calls << QStringLiteral("prepare"); }
    TOperationResult Perform(FileOperationContext &ctx, TFileOperationType op, const QString &local,
                             const QString &remote) override
    {
        *m_calls << QStringLiteral("perform %1 %2 %3").arg(int(op)).arg(local, remote);
        ctx.LogEvent(QStringLiteral("Removing the file:"), remote);
        if (m_calls->count(QStringLiteral("prepare")) < 3)
            throw QvError(QStringLiteral("server busy"));
        return orSuccess;
    }
    void AttemptFailed(FileOperationContext &) override { *m_calls << QStringLiteral("failed"); }
    void Disconnect() override { *m_calls << QStringLiteral("disconnect"); }

private:
    QStringList *m_calls;
};

// A connector of a test kind: logs through the host, opens a
// RecordingSession or fails as told.
class TestConnector : public StorageConnector {
public:
    explicit TestConnector(std::function<StorageConnection(StorageHost &)> connect) : m_connect(std::move(connect)) {}
    ConnectorCapabilities Capabilities() const override { return {}; }
    StorageConnection Connect(StorageHost &host) override { return m_connect(host); }

private:
    std::function<StorageConnection(StorageHost &)> m_connect;
};

// Puts a connector in place for one test and the earlier one back after it.
class ConnectorSwap {
public:
    ConnectorSwap(TDestinationType kind, std::shared_ptr<StorageConnector> connector)
        : m_kind(kind), m_previous(FindStorageConnector(kind))
    {
        RegisterStorageConnector(kind, std::move(connector));
    }
    ~ConnectorSwap() { RegisterStorageConnector(m_kind, m_previous); }

private:
    TDestinationType m_kind;
    std::shared_ptr<StorageConnector> m_previous;
};

TEST(StorageRegistry, ANewDestinationKindRunsInTheSameFrame)
{
    QTemporaryDir root;
    QStringList calls;
    ConnectorSwap swap(dtFTP, std::make_shared<TestConnector>([&calls](StorageHost &host) {
        host.Log(QStringLiteral("Connecting to the test kind"));
        return StorageConnection::Opened(std::make_unique<RecordingSession>(&calls),
                                         QStringLiteral("/remote/") + host.JobName());
    }));
    auto job = MakeJob(QStringLiteral("Docs"), root.path());
    job->DestinationSettings.DestinationType = dtFTP;
    EXPECT_EQ(job->ConnectToStorage().jobFolderPath, QStringLiteral("/remote/Docs"));
    EXPECT_EQ(job->FileOperation(atRemoveRemoteFile, QString(), QStringLiteral("/remote/Docs/a"), 5, true),
              orSuccess);
    EXPECT_EQ(job->CurrentFileOperationPath(), QStringLiteral("shown:/remote/Docs/a"));
    job->DisconnectFromStorage();

    EXPECT_EQ(calls.count(QStringLiteral("failed")), 2);
    EXPECT_EQ(calls.last(), QStringLiteral("disconnect"));
    const QStringList log = Untimed(job->RunLogSnapshot());
    EXPECT_EQ(log, (QStringList{"Connecting to the test kind", "Removing the file: /remote/Docs/a",
                                "ERROR: server busy", "Retry after 0 seconds.",
                                "Removing the file: /remote/Docs/a", "ERROR: server busy",
                                "Retry after 0 seconds.", "Removing the file: /remote/Docs/a",
                                "Disconnecting from device."}));
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 2);
}

// Each way a connection fails: the result's kind and texts, and the exact
// lines the frame stores in the run log (the connector itself writes none
// of them).
struct FailureCase {
    const char *name;
    std::function<StorageConnection(StorageHost &)> connect; // empty: no connector registered
    ConnectResult::Failure failure;
    QString reason;
    QString errorLine;
    QStringList log;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConnectFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ConnectFailures, TheResultAndTheStoredLines)
{
    const FailureCase &c = GetParam();
    QTemporaryDir root;
    ConnectorSwap swap(dtCloud, c.connect ? std::make_shared<TestConnector>(c.connect) : nullptr);
    auto job = MakeJob(QStringLiteral("Docs"), root.path());
    job->DestinationSettings.DestinationType = dtCloud;
    const ConnectResult result = job->ConnectToStorage();
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_TRUE(result.jobFolderPath.isEmpty());
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_EQ(result.errorLine, c.errorLine);
    EXPECT_EQ(Untimed(job->RunLogSnapshot()), c.log);
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 1);
    EXPECT_EQ(job->Storage(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ConnectFailures,
    ::testing::Values(
        FailureCase{"no_connector", {}, ConnectResult::Failure::KindNotAvailable,
                    "This kind of destination is not available.",
                    "ERROR: This kind of destination is not available.",
                    {"ERROR: This kind of destination is not available."}},
        FailureCase{"directory_missing",
                    [](StorageHost &host) {
                        host.Log(QStringLiteral("Connecting"));
                        return StorageConnection::Failed(ConnectResult::Failure::DirectoryMissing,
                                                         QStringLiteral("The directory does not exist: /x"));
                    },
                    ConnectResult::Failure::DirectoryMissing, "The directory does not exist: /x",
                    "ERROR: The directory does not exist: /x",
                    {"Connecting", "ERROR: The directory does not exist: /x"}},
        FailureCase{"refused_with_hint_lines",
                    [](StorageHost &) {
                        return StorageConnection::Failed(ConnectResult::Failure::ConnectionFailed,
                                                         QStringLiteral("first\r\nsecond"),
                                                         {QStringLiteral("***** hint"), QString()},
                                                         QStringLiteral("Read the log for details."));
                    },
                    ConnectResult::Failure::ConnectionFailed, "Read the log for details.",
                    "ERROR: Read the log for details.", {"ERROR: firstsecond", "***** hint", ""}},
        FailureCase{"connector_throws",
                    [](StorageHost &) -> StorageConnection { throw QvError(QStringLiteral(" Host is down ")); },
                    ConnectResult::Failure::ConnectionFailed, "Host is down", "ERROR:  Host is down ",
                    {"ERROR:  Host is down "}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ConnectNetwork, MultipleConnectionsErrorCarriesTheHint)
{
    QTemporaryDir root;
    auto job = MakeJob(QStringLiteral("Docs"), root.path());
    JobStorageHost host(*job);
    const StorageConnection hinted = NetworkShareConnectFailure(
        host, QStringLiteral("Multiple connections to a server or shared resource by the same user are not allowed."));
    EXPECT_EQ(hinted.failure, ConnectResult::Failure::ConnectionFailed);
    EXPECT_EQ(hinted.extraLogLines,
              (QStringList{"***** Try to use the IP address of the remote server (instead of the hostname) in the UNC "
                           "path. For example: \\\\IP_Address\\folder\\",
                           ""}));
    EXPECT_EQ(hinted.shortText, QStringLiteral("Read the log for details."));
    const StorageConnection plain = NetworkShareConnectFailure(host, QStringLiteral("Access denied: x"));
    EXPECT_TRUE(plain.extraLogLines.isEmpty());
    EXPECT_TRUE(plain.shortText.isEmpty());
    EXPECT_EQ(plain.message, QStringLiteral("Access denied: x"));
    EXPECT_TRUE(job->RunLogSnapshot().isEmpty()); // only the frame writes the log
}

// What the engine asks of the built-in kinds instead of testing their type,
// and what it assumes of a kind without a connector.
TEST(ConnectorCapabilities, OfTheBuiltInKinds)
{
    const ConnectorCapabilities local = LocalFolderConnector().Capabilities();
    EXPECT_TRUE(local.uploadsAtomically);
    EXPECT_TRUE(local.hasLocalPath);
    EXPECT_FALSE(local.needsTempStaging);
    const ConnectorCapabilities share = NetworkShareConnector().Capabilities();
    EXPECT_TRUE(share.uploadsAtomically);
    EXPECT_FALSE(share.hasLocalPath);
    EXPECT_FALSE(share.needsTempStaging);
    ConnectorSwap none(dtCloud, nullptr);
    const ConnectorCapabilities unknown = CapabilitiesOf(dtCloud);
    EXPECT_FALSE(unknown.uploadsAtomically);
    EXPECT_FALSE(unknown.hasLocalPath);
    EXPECT_TRUE(unknown.needsTempStaging);
}

} // namespace
