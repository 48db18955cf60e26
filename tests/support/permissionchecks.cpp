#include "support/permissionchecks.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace {

struct Capabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

bool Read(Capabilities &caps)
{
    return ::syscall(SYS_capget, &caps.header, caps.data) == 0;
}

bool Write(Capabilities &caps)
{
    return ::syscall(SYS_capset, &caps.header, caps.data) == 0;
}

constexpr std::uint32_t kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

} // namespace

PermissionChecks::PermissionChecks()
{
    Capabilities caps;
    if (!Read(caps))
        return;
    if ((caps.data[0].effective & kOverrides) == 0) {
        m_active = true;
        return;
    }
    caps.data[0].effective &= ~kOverrides;
    m_dropped = Write(caps);
    m_active = m_dropped;
}

PermissionChecks::~PermissionChecks()
{
    if (!m_dropped)
        return;
    Capabilities caps;
    if (Read(caps)) {
        caps.data[0].effective |= kOverrides & caps.data[0].permitted;
        Write(caps);
    }
}
