/*
 * Sets the limit on all clients' Applications to a quarter of the open-file limit, kept between 16
 * and 4096; for example, a soft limit of 1024 gives 256.
 */
#include "connections/automation/AutomationLimits.h"

#include <algorithm>

#include <sys/resource.h>

namespace quarn {

int AutomationApplicationsTotal(long openFiles) {
    if (openFiles <= 0) {
        rlimit limit{};
        openFiles = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                        ? static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 1L << 20))
                        : 1024;
    }
    return static_cast<int>(std::clamp(openFiles / 4, 16L, 4096L));
}

} // namespace quarn
