// Address-space limit checks by a reservation that touches no memory.
#include "kit/AddressSpace.h"

#include <sys/mman.h>
#include <sys/resource.h>

namespace kit {

bool addressSpaceLimited() {
    struct rlimit limit {};
    return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

bool addressSpaceLeft(std::size_t bytes) {
    if (!addressSpaceLimited()) return true;
    // PROT_NONE and never touched: counted against the limit, backed by
    // nothing.
    void* room = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    ::munmap(room, bytes);
    return true;
}

}  // namespace kit
