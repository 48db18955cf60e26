#include "support/testdestination.h"

#include "support/ftptestdestination.h"
#include "support/dropboxtestdestination.h"
#include "support/idcloudtestdestination.h"
#include "support/localtestdestination.h"
#include "support/smbtestdestination.h"

#include <cstdlib>
#include <functional>

namespace {

struct Registration {
    const char *kind;
    std::function<std::unique_ptr<TestDestination>()> make;
    // The kind's destination is offered by the program, so every suite runs
    // on it; the others are made only when asked for by name.
    bool offered = true;
};

// One line per destination kind.
const Registration kRegistrations[] = {
    {"local", [] { return std::make_unique<LocalTestDestination>(); }},
    {"smb", [] { return std::make_unique<SmbTestDestination>(); }},
    {"ftp", [] { return std::make_unique<FtpTestDestination>(false); }},
    {"ftps", [] { return std::make_unique<FtpTestDestination>(true); }},
    {"dropbox", [] { return std::make_unique<DropboxTestDestination>(); }},
    {"gdrive", [] { return std::make_unique<IdCloudTestDestination>(CloudService::GoogleDrive); }, false},
    {"onedrive", [] { return std::make_unique<IdCloudTestDestination>(CloudService::OneDrive); }, false},
};

} // namespace

std::unique_ptr<TestDestination> MakeTestDestination(const std::string &kind)
{
    for (const Registration &r : kRegistrations) {
        if (kind == r.kind)
            return r.make();
    }
    return nullptr;
}

std::vector<std::string> TestDestinationKinds()
{
    std::vector<std::string> kinds;
    for (const Registration &r : kRegistrations) {
        if (r.offered)
            kinds.emplace_back(r.kind);
    }
    return kinds;
}

std::string SelectedTestDestinationKind()
{
    const char *kind = std::getenv("QV_TEST_DESTINATION");
    return kind && *kind ? std::string(kind) : std::string("local");
}
