#pragma once
// Pauses the leak checker over a scope where a target makes what it keeps for the whole process (warm-up
// inputs, first-use tables). The replay programs of a release tree link no sanitizer: there the pause is
// nothing.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define TORVO_FUZZ_HAS_LEAK_CHECK 1
#endif
#endif
#if !defined(TORVO_FUZZ_HAS_LEAK_CHECK) && defined(__SANITIZE_ADDRESS__)
#define TORVO_FUZZ_HAS_LEAK_CHECK 1
#endif

#if defined(TORVO_FUZZ_HAS_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

namespace fuzz
{
#if defined(TORVO_FUZZ_HAS_LEAK_CHECK)
using LeakCheckPause = __lsan::ScopedDisabler;
#else
struct LeakCheckPause
{
    LeakCheckPause() {} // user-provided: a paused scope is not an unused variable
};
#endif
} // namespace fuzz
