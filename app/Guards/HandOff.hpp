// Hand-off marks for ThreadSanitizer. Work that crosses threads through Qt's event queue is
// synchronised inside Qt, which a sanitizer build cannot see when Qt itself was built without the
// sanitizer: everything a thread did before release(token) happens before what another thread does
// after acquire(token) on the same token. In other builds both are empty.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define KORVANE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVANE_THREAD_SANITIZER 1
#endif
#endif

#ifdef KORVANE_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace korvane::HandOff {

inline void release([[maybe_unused]] void* token) {
#ifdef KORVANE_THREAD_SANITIZER
    __tsan_release(token);
#endif
}

inline void acquire([[maybe_unused]] void* token) {
#ifdef KORVANE_THREAD_SANITIZER
    __tsan_acquire(token);
#endif
}

}  // namespace korvane::HandOff
