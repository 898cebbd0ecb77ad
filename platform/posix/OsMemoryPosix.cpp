// Large buffers on transparent huge pages.
#include "OsPlatform.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

size_t RoundedToHugePages(size_t bytes)
{
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

} // namespace

void* OsAllocateLarge(size_t bytes)
{
    // Below one huge page the heap serves as well, and wastes nothing.
    if (bytes < kHugePage)
        return std::calloc(bytes != 0 ? bytes : 1, 1);
    const size_t rounded = RoundedToHugePages(bytes);
    if (rounded < bytes || rounded + kHugePage < rounded)
        return nullptr;
    // A mapping one huge page longer than needed, trimmed to a 2 MB-aligned start: the kernel can
    // back only aligned 2 MB ranges with huge pages. Anonymous pages are zeroed when first touched.
    void* region = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED)
        return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(region);
    const uintptr_t start = (first + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (start != first)
        munmap(region, start - first);
    const uintptr_t end = first + rounded + kHugePage;
    if (end != start + rounded)
        munmap(reinterpret_cast<void*>(start + rounded), end - (start + rounded));
    // A request, not a condition: where transparent huge pages are off the buffer keeps ordinary
    // pages and works the same.
    madvise(reinterpret_cast<void*>(start), rounded, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void OsFreeLarge(void* memory, size_t bytes)
{
    if (memory == nullptr)
        return;
    if (bytes < kHugePage)
        std::free(memory);
    else
        munmap(memory, RoundedToHugePages(bytes));
}
