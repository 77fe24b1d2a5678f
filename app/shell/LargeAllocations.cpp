// The program's operator new: as the standard one, but large blocks (the
// editing component's text and style buffers of a big file, above all) are
// backed with huge pages, which halves the time to fault them in. The rest of
// the standard allocation functions stay as they are; they free with free().
#include "shared/HugePages.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)

namespace {

void* allocate(std::size_t size) noexcept
{
    if (size == 0)
        size = 1;
    for (;;) {
        if (void* block = std::malloc(size)) {
            // Blocks this large are fresh mappings, not yet touched.
            if (size >= ZOQ::memory::kHugePageWorthy)
                ZOQ::memory::adviseHugePages(block, size);
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            return nullptr;
        try {
            handler();
        } catch (...) {
            return nullptr;
        }
    }
}

} // namespace

void* operator new(std::size_t size)
{
    if (void* block = allocate(size))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

#endif
