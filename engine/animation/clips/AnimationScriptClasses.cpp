/*
 * Finds the animation module's script classes by name and keeps them in one heap table built on
 * the first request. A fill looks up the entries not marked as reported, and the others wait until
 * GetAnimationScriptClass is asked for them. The first request also registers the fill and clear
 * functions as cache callbacks, so the table can be dropped and rebuilt while callers keep using
 * the same getter.
 */
#include "engine/animation/clips/AnimationScriptClasses.h"

#include <new>

#include "engine/core/memory/MemoryLabels.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/scripting/ScriptingManager.h"

namespace
{
struct Entry
{
    const char* nameSpace;
    const char* name;
    bool reported; // a missing class is reported, and only when the entry is first asked for
};

constexpr const char* kAssembly = "TorvoEngine.dll";
constexpr const char* kDirector = "TorvoEngine.Experimental.Director";
constexpr Entry kEntries[kAnimationScriptClassCount] = {
    {"TorvoEngine", "AnimationEvent", true},
    {"TorvoEngine", "AnimationState", false},
    {"TorvoEngine", "Animator", false},
    {"TorvoEngine", "AnimatorClipInfo", false},
    {"TorvoEngine", "AnimatorStateInfo", true},
    {"TorvoEngine", "AnimatorTransitionInfo", true},
    {kDirector, "AnimationClipPlayable", false},
    {kDirector, "AnimationLayerMixerPlayable", false},
    {kDirector, "AnimationMixerPlayable", false},
    {kDirector, "AnimationPlayable", false},
    {kDirector, "AnimatorControllerPlayable", false},
    {kDirector, "CustomAnimationPlayable", true},
    {"TorvoEngine", "HumanBone", true},
    {"TorvoEngine", "SkeletonBone", true},
};

AnimationScriptClasses* s_Classes = nullptr;

void FillAnimationScriptClasses()
{
    // A refill reuses the existing block and resets it, so no pointer or lookup bit of an earlier
    // fill survives.
    if (s_Classes == nullptr)
    {
        void* memory = LabeledAllocate(sizeof(AnimationScriptClasses), alignof(AnimationScriptClasses),
                                       kMemScriptingNativeRuntime, 0, "", __LINE__);
        s_Classes = new (memory) AnimationScriptClasses();
    }
    *s_Classes = AnimationScriptClasses();
    for (int32_t i = 0; i < kAnimationScriptClassCount; ++i)
    {
        if (kEntries[i].reported)
            continue;
        s_Classes->classes[i] =
            Scripting::ClassFromNameNested(kAssembly, kEntries[i].nameSpace, kEntries[i].name);
        // The bit is set even when the lookup gave null, so a missing class is not searched for
        // again; entry 2 sets 0x4.
        s_Classes->lookedUp |= 1u << i;
    }
}

void ClearAnimationScriptClasses()
{
    if (s_Classes == nullptr)
        return;
    // The object was built with placement new, so its destructor runs by hand before the block is
    // released.
    s_Classes->~AnimationScriptClasses();
    LabeledFree(s_Classes, kMemScriptingNativeRuntime);
    s_Classes = nullptr;
}
} // namespace

ScriptingClassPtr GetAnimationScriptClass(AnimationScriptClass which)
{
    static bool s_CallbacksRegistered = false;
    if (which < 0 || which >= kAnimationScriptClassCount)
        return nullptr;
    if (s_Classes == nullptr)
        FillAnimationScriptClasses();
    if (!s_CallbacksRegistered)
    {
        // Set before the call and never reset, so the callbacks are registered once even after the
        // table is freed and rebuilt.
        s_CallbacksRegistered = true;
        RegisterScriptingClassCacheCallbacks(&FillAnimationScriptClasses, &ClearAnimationScriptClasses);
    }
    const uint32_t bit = 1u << which;
    // After a fill only reported entries have a clear bit; their first request does the lookup
    // here and caches its result, null included.
    if ((s_Classes->lookedUp & bit) == 0)
    {
        s_Classes->classes[which] =
            Scripting::RequireClass(kAssembly, kEntries[which].nameSpace, kEntries[which].name);
        s_Classes->lookedUp |= bit;
    }
    return s_Classes->classes[which];
}

bool HasAnimationScriptClasses()
{
    return s_Classes != nullptr;
}
