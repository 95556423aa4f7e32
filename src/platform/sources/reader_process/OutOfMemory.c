/* In the workbook reader process every allocation that fails ends the process, with the status
 * that says it ran out of its memory, never a crash or a half-read workbook. The process's own
 * definitions take the place of the C library's for the C++ runtime and iconv as well. (Not under the
 * address sanitizer, which brings allocators of its own.) */
#include <stddef.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVINA_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CORVINA_OWN_ALLOCATOR 1
#endif

#ifndef CORVINA_OWN_ALLOCATOR

/* The exit status of XlsReplyFormat.h's kExitOutOfMemory. */
enum { kOutOfMemory = 4 };

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size)
{
    void* p = __libc_malloc(size);
    if (!p && size)
        _exit(kOutOfMemory);
    return p;
}

void* calloc(size_t count, size_t size)
{
    void* p = __libc_calloc(count, size);
    if (!p && count && size)
        _exit(kOutOfMemory);
    return p;
}

void* realloc(void* block, size_t size)
{
    void* p = __libc_realloc(block, size);
    if (!p && size)
        _exit(kOutOfMemory);
    return p;
}

#endif
