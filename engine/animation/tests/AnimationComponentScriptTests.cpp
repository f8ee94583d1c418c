// The script face of the legacy animation component on the engine: the short overloads reach the bodies
// with their declared defaults, the state lookups by name and index (the out-of-bounds exception), the
// enumerator that reads the count at every step, and the play, fade, stop and rewind calls.
#include <gtest/gtest.h>

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "platform/runtime/ClassBuilder.h"

#include <string>
#include <vector>

namespace animation_component_script_tests
{
namespace TE = TorvoEngine;
using apitest::Raised;

// The class names end with a null pointer, which marks the end of the list.
const char* const kTransformOnly[] = {"Transform", nullptr};

// A legacy clip of `length` seconds at 10 frames per second moving Arm along x.
AnimationClip* MakeClip(const char* name, float length = 1.0f)
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(true);
    // The rate turns AddClip's frame numbers into seconds: at 10 frames per second, frame 10 lies
    // at 1.0 s.
    clip->SetSampleRate(10.0f);
    Vector3Curve curve;
    curve.path = "Arm";
    curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    curve.curve.AddKey(KeyframeTpl<Vector3f>(length, Vector3f(2, 0, 0)));
    clip->GetPositionCurves().push_back(curve);
    // The curves were edited through a reference the clip hands out, so the clip has to be told
    // once the edit is complete.
    clip->NotifyChanged();
    return clip;
}

// A Root game object with an Animation component listing the clips, and its script wrapper.
struct Rig
{
    // Declared first, so it exists before the wrapper is made and goes last, after the destructor
    // body has destroyed the native objects.
    rt::Frame frame;
    GameObject* root = CreateGameObject("Root", kTransformOnly);
    ::Animation* native = static_cast<::Animation*>(AddComponent(*root, ::Animation::kClassID));
    TE::Animation* script = reinterpret_cast<TE::Animation*>(Scripting::GetOrCreateScriptingObject(native));
    // What the destructor destroys. Copies that AddClip makes must be pushed here by the test
    // itself.
    std::vector<AnimationClip*> clips;

    // Appends straight to the native clip list without going through AddClip, so no state is made
    // until the first lookup.
    AnimationClip* List(AnimationClip* clip)
    {
        clips.push_back(clip);
        native->GetClips().push_back(PPtr<AnimationClip>(clip));
        return clip;
    }
    ~Rig()
    {
        // The component goes before the clips, so its states have left the clips by the time those
        // are destroyed.
        DestroyObject(root);
        for (AnimationClip* clip : clips)
            DestroyObject(clip);
    }
};

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// Gives the same wrapper for the same clip while it lives, which lets the tests compare clips by
// pointer.
TE::AnimationClip* Wrap(AnimationClip* clip)
{
    return reinterpret_cast<TE::AnimationClip*>(Scripting::GetOrCreateScriptingObject(clip));
}

::AnimationState* Native(TE::AnimationState* state)
{
    // A null script state stays null, so a failed lookup shows up as a failed comparison and not
    // as a crash here.
    return state != nullptr ? static_cast<::AnimationState*>(state->m_NativeAddress) : nullptr;
}

TEST(AnimationComponentScript, StatesByNameAndIndexWithTheOutOfBoundsException)
{
    Rig rig;
    ASSERT_NE(rig.script, nullptr);
    rig.List(MakeClip("Walk"));
    rig.List(MakeClip("Run"));
    // This first lookup builds the states, one for each listed clip and in list order.
    EXPECT_EQ(rig.script->GetStateCount(), 2);
    TE::AnimationState* walk = rig.script->get_Item(S("Walk"));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(Native(walk), rig.native->GetState("Walk"));
    // The same script object while it lives.
    EXPECT_EQ(rig.script->GetState(S("Walk")), walk);
    EXPECT_EQ(rig.script->GetStateAtIndex(0), walk);
    EXPECT_EQ(Native(rig.script->GetStateAtIndex(1)), rig.native->GetState("Run"));
    EXPECT_EQ(rig.script->GetState(S("Swim")), nullptr);
    // With two states the valid indices are 0 and 1, so 2 is the first one past the end, and the
    // negative ones must raise the same exception.
    for (int32_t index : {-1, 2, INT32_MIN})
        EXPECT_EQ(Raised([&] { rig.script->GetStateAtIndex(index); }),
                  "TorvoException: Animation State out of bounds!")
            << index;
    EXPECT_EQ(rig.script->GetStateClip(S("Run")), Wrap(rig.clips[1]));
    EXPECT_EQ(rig.script->GetStateClip(S("Swim")), nullptr);
}

TEST(AnimationComponentScript, TheEnumeratorReadsTheCountAtEveryStep)
{
    Rig rig;
    rt::IEnumerator* empty = rig.script->GetEnumerator();
    auto* states = reinterpret_cast<TE::AnimationEnumerator*>(empty);
    // With no clips listed the first step already finds a count of 0. Reading the current item
    // then raises the same exception as an index out of bounds.
    EXPECT_FALSE(states->MoveNext());
    states->Reset();
    EXPECT_EQ(Raised([&] { states->get_Current(); }), "TorvoException: Animation State out of bounds!");

    rig.List(MakeClip("Walk"));
    auto* walker = reinterpret_cast<TE::AnimationEnumerator*>(rig.script->GetEnumerator());
    ASSERT_TRUE(walker->MoveNext());
    EXPECT_EQ(walker->get_Current(), reinterpret_cast<rt::Object*>(rig.script->get_Item(S("Walk"))));
    // A state added while walking is visited.
    rig.clips.push_back(MakeClip("Jump"));
    // Added under its own name the clip itself is listed and not a copy, so the one entry in
    // rig.clips is enough to destroy it.
    rig.script->AddClip(Wrap(rig.clips.back()), S("Jump"));
    ASSERT_TRUE(walker->MoveNext());
    EXPECT_EQ(Native(reinterpret_cast<TE::AnimationState*>(walker->get_Current()))->GetName(),
              EngineString("Jump"));
    EXPECT_FALSE(walker->MoveNext());

    // Creating an enumerator on a null component is accepted; the exception comes at the first
    // step. Its message is the full text, while a null clip or a destroyed component gives an
    // empty one.
    auto* orphan = rt::NewObject<TE::AnimationEnumerator>(static_cast<TE::Animation*>(nullptr));
    EXPECT_EQ(Raised([&] { orphan->MoveNext(); }),
              "NullReferenceException: Object reference not set to an instance of an object");
}

TEST(AnimationComponentScript, AddClipsShortFormsPassTheWholeRangeAndNoLoopFrame)
{
    Rig rig;
    // Two seconds at 10 frames per second, so frames 0 to 10 below cover just the first half.
    AnimationClip* source = rig.List(MakeClip("Wave", 2.0f));
    rig.script->AddClip(Wrap(source), S("WaveAgain"));
    // Renamed with the whole range: a copy of the whole clip.
    ::AnimationState* whole = rig.native->GetState("WaveAgain");
    ASSERT_NE(whole, nullptr);
    EXPECT_NE(whole->GetClip(), source);
    EXPECT_FLOAT_EQ(whole->GetClipStop(), 2.0f);
    // The copy was made inside AddClip, so it is handed to the rig to be destroyed with the rest.
    rig.clips.push_back(whole->GetClip());
    // Frame 10 divided by the rate of 10 gives the expected stop of 1.0 s.
    rig.script->AddClip(Wrap(source), S("WaveHalf"), 0, 10);
    ::AnimationState* half = rig.native->GetState("WaveHalf");
    ASSERT_NE(half, nullptr);
    EXPECT_FLOAT_EQ(half->GetClipStop(), 1.0f);
    rig.clips.push_back(half->GetClip());
    EXPECT_EQ(Raised([&] { rig.script->AddClip(nullptr, S("Nothing")); }), "NullReferenceException: ");
}

TEST(AnimationComponentScript, PlayFadeStopRewindAndTheDefaultClip)
{
    Rig rig;
    rig.List(MakeClip("Walk"));
    AnimationClip* run = rig.List(MakeClip("Run"));
    // No default clip: false, without a word.
    objects_test::LogCapture log;
    EXPECT_FALSE(rig.script->Play());
    EXPECT_TRUE(log.Entries().empty());
    // Run is already listed, so it has a state to play. Setting a default clip does not list it.
    rig.script->set_clip(Wrap(run));
    EXPECT_EQ(rig.native->GetClip(), run);
    EXPECT_EQ(rig.script->get_clip(), Wrap(run));
    EXPECT_TRUE(rig.script->Play());
    EXPECT_TRUE(rig.script->IsPlaying(S("Run")));
    EXPECT_TRUE(rig.script->get_isPlaying());

    // A name alone plays with the default mode: the other states of the layer stop.
    EXPECT_TRUE(rig.script->Play(S("Walk")));
    EXPECT_TRUE(rig.script->IsPlaying(S("Walk")));
    EXPECT_FALSE(rig.script->IsPlaying(S("Run")));
    // A missing name logs the error and still answers true.
    EXPECT_TRUE(rig.script->Play(S("Swim"), TE::PlayMode::StopAll));
    EXPECT_EQ(log.Count("The animation state Swim could not be played because it couldn't be found!"), 1u);

    // Run is enabled at once, and its weight then moves towards the target of 1 over the fade.
    rig.script->CrossFade(S("Run"), 0.5f);
    ::AnimationState* runState = rig.native->GetState("Run");
    EXPECT_TRUE(runState->GetEnabled());
    EXPECT_FLOAT_EQ(runState->GetWeightTarget(), 1.0f);

    // Moved off the start first, so that the zero read after Rewind can only come from the rewind.
    rig.native->GetState("Walk")->SetTime(0.5);
    rig.script->Rewind();
    EXPECT_EQ(rig.native->GetState("Walk")->GetTime(), 0.0);
    rig.script->Stop();
    EXPECT_FALSE(rig.script->get_isPlaying());

    // runState was looked up before this call, so the check below shows that existing states
    // change too and not just later ones.
    rig.script->set_wrapMode(TE::WrapMode::PingPong);
    EXPECT_EQ(rig.native->GetWrapMode(), kWrapPingPong);
    EXPECT_EQ(runState->GetWrapMode(), kWrapPingPong);
    rig.script->set_playAutomatically(false);
    EXPECT_FALSE(rig.native->GetPlayAutomatically());
}

TEST(AnimationComponentScript, AGoneComponentRaisesTheNullReference)
{
    rt::Frame frame;
    GameObject* root = CreateGameObject("Root", kTransformOnly);
    ::Animation* native = static_cast<::Animation*>(AddComponent(*root, ::Animation::kClassID));
    auto* script = reinterpret_cast<TE::Animation*>(Scripting::GetOrCreateScriptingObject(native));
    // The component goes with its game object, while the script pointer is still held. Each call
    // through it must then raise the exception instead of reaching the destroyed component.
    DestroyObject(root);
    EXPECT_EQ(Raised([&] { script->GetStateCount(); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { script->Play(); }), "NullReferenceException: ");
}
} // namespace animation_component_script_tests
