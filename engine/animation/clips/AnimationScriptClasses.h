#pragma once
// The animation module's table of script classes (assembly "TorvoEngine.dll"): 14 entries in the order
// below, built on first use. The silent entries are looked up when the table is filled and stay null when
// the script image lacks the class; the reported ones ("AnimationEvent", "AnimatorStateInfo",
// "AnimatorTransitionInfo", "CustomAnimationPlayable", "HumanBone", "SkeletonBone") are looked up the
// first time they are asked for, and a missing one is reported then ("Unable to find type ..."), so a
// process that never needs them logs nothing. The runtime's tear-down frees the table; its next set-up
// fills it again.
#include <cstdint>

typedef struct ScriptingClass* ScriptingClassPtr;

enum AnimationScriptClass : int32_t
{
    kScriptAnimationEvent,
    kScriptAnimationState,
    kScriptAnimator,
    kScriptAnimatorClipInfo,
    kScriptAnimatorStateInfo,
    kScriptAnimatorTransitionInfo,
    kScriptAnimationClipPlayable,
    kScriptAnimationLayerMixerPlayable,
    kScriptAnimationMixerPlayable,
    kScriptAnimationPlayable,
    kScriptAnimatorControllerPlayable,
    kScriptCustomAnimationPlayable,
    kScriptHumanBone,
    kScriptSkeletonBone,
    kAnimationScriptClassCount
};

struct AnimationScriptClasses
{
    ScriptingClassPtr classes[kAnimationScriptClassCount] = {};
    uint32_t lookedUp = 0; // bit per entry: its lookup has run
};

// The class of one entry, building the table first when it does not exist.
ScriptingClassPtr GetAnimationScriptClass(AnimationScriptClass which);
// Whether the table exists now (no lookup).
bool HasAnimationScriptClasses();
