#include "platform/process/Hardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace qor::platform {

void hardenProcess()
{
    ::umask(077);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    // Not dumpable also keeps other processes of the same user from attaching to read our memory.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace qor::platform
