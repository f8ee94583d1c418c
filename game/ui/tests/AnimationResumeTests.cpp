// The animation resume: the default clip continues from the time it had when the object was disabled while
// playing; a disable while not playing keeps the earlier time; without an animation or a default clip the
// enable does nothing.
#include <gtest/gtest.h>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/AnimationResume.h"
#include "platform/runtime/ClassBuilder.h"

namespace animation_resume_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// Stands in for the engine's playback state: the replaced bodies below read and write it. Nothing
// advances the time by itself, so it changes only where the test or the replaced setter writes it.
struct Clip
{
    bool hasClip = true;
    bool playing = false;
    float time = 0.0f;
    int plays = 0;
};
Clip g_clip;
// The replaced bodies capture nothing, so they reach the test's clip and state objects through
// these globals.
uint32_t g_clipHandle = 0, g_stateHandle = 0;
// Only its address matters, as a non-null pointer; the value is never read.
int g_placeholder = 0; // the state's native address

TEST(AnimationResumes, TheDefaultClipContinuesWhereItWasDisabled)
{
    g_clip = Clip{};
    auto* resume = gametest::Create<AnimationResume>();
    resume->OnEnable();
    EXPECT_EQ(g_clip.plays, 0) << "no animation: nothing";

    auto* animation = static_cast<TE::Animation*>(gametest::AddSibling(resume, rt::ClassOf<TE::Animation>()));
    auto* clip = rt::Cast<TE::AnimationClip>(
        static_cast<rt::Object*>(gametest::CreateComponent(rt::ClassOf<TE::AnimationClip>())));
    // The replaced state lookup answers for this name alone and returns null for any other.
    gametest::NativeOf(clip)->name = "Bob";
    auto* state = rt::NewObject<TE::AnimationState>();
    state->m_NativeAddress = &g_placeholder;
    g_clipHandle = rt::GCHandleNew(clip);
    g_stateHandle = rt::GCHandleNew(state);
    gametest::ReplaceBody<Id::Animation_get_clip>(
        [](TE::Animation*) -> TE::AnimationClip* {
            // Checked on each call, so the test can take the default clip away later without
            // replacing the body again.
            return g_clip.hasClip ? static_cast<TE::AnimationClip*>(rt::GCHandleGetTarget(g_clipHandle))
                                  : nullptr;
        });
    gametest::ReplaceBody<Id::Animation_GetState>(
        [](TE::Animation*, rt::String* name) -> TE::AnimationState*
        {
            return rt::StringToUtf8(name) == "Bob"
                       ? static_cast<TE::AnimationState*>(rt::GCHandleGetTarget(g_stateHandle))
                       : nullptr;
        });
    gametest::ReplaceBody<Id::Animation_get_isPlaying>([](TE::Animation*) { return g_clip.playing; });
    gametest::ReplaceBody<Id::Animation_PlayDefaultAnimation>(
        [](TE::Animation*, TE::PlayMode)
        {
            // Playing leaves the time untouched, so a time seen after an enable was not set by the
            // play itself.
            ++g_clip.plays;
            g_clip.playing = true;
            return true;
        });
    gametest::ReplaceBody<Id::AnimationState_get_time>([](TE::AnimationState*) { return g_clip.time; });
    gametest::ReplaceBody<Id::AnimationState_set_time>([](TE::AnimationState*, float t) { g_clip.time = t; });
    (void)animation;

    resume->OnEnable();
    EXPECT_EQ(g_clip.plays, 1);
    EXPECT_EQ(g_clip.time, 0.0f) << "from 0 the first time";
    g_clip.time = 0.75f;
    resume->OnDisable();
    // Clearing the time shows that the 0.75 expected next comes from what the component kept, not
    // from a leftover here.
    g_clip.time = 0.0f;
    resume->OnEnable();
    EXPECT_EQ(g_clip.time, 0.75f) << "continues where it was";
    // The replaced play had set this to true. With 2.0 as the current time, a disable that stored
    // it anyway would make the next enable resume at 2.0 instead of 0.75.
    g_clip.playing = false;
    g_clip.time = 2.0f;
    resume->OnDisable();
    resume->OnEnable();
    EXPECT_EQ(g_clip.time, 0.75f) << "a disable while not playing keeps the earlier time";
    g_clip.hasClip = false;
    const int plays = g_clip.plays;
    resume->OnEnable();
    EXPECT_EQ(g_clip.plays, plays) << "no default clip: nothing";
    // Freed only after the last enable, because the replaced bodies resolve these handles whenever
    // they are called.
    rt::GCHandleFree(g_clipHandle);
    rt::GCHandleFree(g_stateHandle);
    gametest::ResetEngine();
}
} // namespace animation_resume_tests
