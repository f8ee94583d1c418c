// The animated menu elements: the lockable skeletal button (idle by its gate, the unlock one-shot once per
// object name for the life of the progress store, a locked press with no animations still calls both
// actions), the effect sets (a shared animated object cross-fades instead of stopping; a name no set has
// stops the current set and leaves none current), the idle repeater (again 3 s of scaled time after
// each end) and the time keeper (a playing clip goes on from its time, a finished one starts over).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/MethodReference.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/menus/AnimatedUi.h"
#include "platform/runtime/ClassBuilder.h"

namespace animated_ui_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// Each animation line gives a name and a length in seconds. The tests step just past these
// lengths: 0.6 s ends the 0.5 s unlock or wave, and 0.3 s ends the 0.25 s nudge.
constexpr const char* kSkeleton =
    "skeleton button\nanimation locked 1\nanimation idle 1\nanimation unlock 0.5\n"
    "animation nudge 0.25\nanimation wave 0.5\n";
// The calls that reached Probe, in order. SetUp empties it, so a test sees its own calls only.
std::vector<std::string> g_calls;

// The target of the button's two actions: Hit is called on an instance, Ping as a static method
// with a text argument. The actions find both by name, so the names registered below must match
// the strings the tests put into the references.
struct Probe : TE::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    void Hit() { g_calls.push_back("hit"); }
    static void Ping(rt::String* text) { g_calls.push_back("ping " + rt::StringToUtf8(text)); }
};

void RegisterProbe()
{
    // SetUp runs before each test of the fixture, but the class is to be built once per process;
    // the flag makes the later calls return early.
    static bool done = false;
    if (done)
        return;
    done = true;
    rt::Image* image = rt::ImageGetOrCreate("AnimatedUiTests.dll");
    rt::ClassBuilder<Probe, TE::MonoBehaviour>(image, "AnimatedUiTests", "Probe",
                                               rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&Probe::Ctor>()
        .TORVO_RT_METHOD(Probe, Hit)
        .TORVO_RT_METHOD(Probe, Ping, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// The name of what plays on track 0, or an empty string when nothing does, so that the
// expectations can compare plain strings.
std::string Current(SkeletonAnimation* skeleton)
{
    rt::String* name = skeleton->GetCurrentAnimation(0);
    return name != nullptr ? rt::StringToUtf8(name) : "";
}

class AnimatedUiTest : public testing::Test
{
protected:
    // The progress store is opened afresh around each test, since the button remembers there which
    // object names have already shown their unlock animation.
    void SetUp() override
    {
        RegisterProbe();
        m_store.Open();
        g_calls.clear();
    }
    void TearDown() override
    {
        // The time keeper test replaces native animation bodies under this fixture; they are put
        // back here even when a test fails midway, so the next one starts with the real bodies.
        gametest::PutBackBodies();
        m_store.Close();
    }
    static SkeletonAnimation* Skeleton()
    {
        auto* skeleton = gametest::Create<SkeletonAnimation>();
        skeleton->Ctor();
        // With automatic updating off, time moves only through the tests' own UpdateState calls,
        // which makes the ends of animations exact.
        skeleton->m_autoUpdate = false;
        skeleton->InitializeWithText(S(kSkeleton));
        return skeleton;
    }
    // Builds a button the way the engine would start it. The name, animations and gate are set
    // before Awake and Start because the starting idle depends on the gate, and the unlock
    // animation is remembered by object name. A null gate is allowed.
    static SpineLockableButton* Button(const char* name, UnlockThreshold* gate)
    {
        auto* button = gametest::Create<SpineLockableButton>();
        button->get_gameObject()->set_name(S(name));
        button->m_skeleton = Skeleton();
        button->m_lockedIdle = S("locked");
        button->m_unlockedIdle = S("idle");
        button->m_unlockAnimation = S("unlock");
        button->m_gate = gate;
        button->Awake();
        button->Start();
        return button;
    }
    gametest::LiveOpsProgress m_store;
};

TEST_F(AnimatedUiTest, TheUnlockOneShotPlaysOncePerObjectNameThenOnlyTheUnlockedIdleRestarts)
{
    auto* gate = gametest::Create<UnlockThreshold>();
    SpineLockableButton* button = Button("PlayButton", gate);
    EXPECT_EQ(Current(button->m_skeleton), "locked");
    EXPECT_TRUE(button->m_locked);

    gate->SetLocked(false);
    EXPECT_EQ(Current(button->m_skeleton), "unlock");
    EXPECT_FALSE(button->m_locked);
    // 0.6 s passes the end of the 0.5 s unlock animation, so the idle queued behind it must have
    // taken over.
    button->m_skeleton->UpdateState(0.6f);
    EXPECT_EQ(Current(button->m_skeleton), "idle") << "the unlocked idle follows the one-shot";

    // Locking again must bring back the locked idle, but it must not make the button forget that
    // the unlock animation was shown.
    gate->SetLocked(true);
    EXPECT_EQ(Current(button->m_skeleton), "locked");
    gate->SetLocked(false);
    EXPECT_EQ(Current(button->m_skeleton), "idle") << "shown once: only the idle loop restarts";

    // Another object of the same name, later: still shown; another name plays it.
    auto* laterGate = gametest::Create<UnlockThreshold>();
    SpineLockableButton* again = Button("PlayButton", laterGate);
    laterGate->SetLocked(false);
    EXPECT_EQ(Current(again->m_skeleton), "idle");
    // The gate is already unlocked when this button is built. The name ShopButton has no record in
    // the store, so the next unlock notice still plays the one-shot.
    SpineLockableButton* other = Button("ShopButton", laterGate);
    laterGate->SetLocked(false);
    EXPECT_EQ(Current(other->m_skeleton), "unlock");
    // The buttons were started by calling Awake and Start directly, so they are ended by hand too.
    button->OnDestroy();
    again->OnDestroy();
    other->OnDestroy();

    // Without a gate the button counts as unlocked.
    SpineLockableButton* free = Button("FreeButton", nullptr);
    EXPECT_EQ(Current(free->m_skeleton), "idle");
    EXPECT_FALSE(free->m_locked);
}

// The gate's required count is the configuration's threshold under its key; without a key, a
// configuration or a threshold of that name it is the gate's own count.
TEST_F(AnimatedUiTest, TheGatesRequiredCountIsItsConfiguredThresholdElseItsOwn)
{
    // The gate's own count is 12 in all rows, while the configured values are 20 and 0, so the
    // result shows which source was used. The second row matters most: a configured "0" is a real
    // threshold and must give 0, not fall back to 12.
    const struct
    {
        const char* configuration; // null: none arrived
        const char* key;
        int32_t required;
    } cases[] = {{R"({"thresholds":{"second_mode":"20"}})", "second_mode", 20},
                 {R"({"thresholds":{"second_mode":"0"}})", "second_mode", 0},
                 {R"({"thresholds":{"other":"20"}})", "second_mode", 12},
                 {R"({"thresholds":{"second_mode":"20"}})", nullptr, 12},
                 {nullptr, "second_mode", 12}};
    for (const auto& c : cases)
    {
        // The sections are static and would otherwise carry over from the previous row, so the
        // last row, which loads nothing, would still find a threshold.
        GameConfiguration::s_sections = nullptr;
        if (c.configuration != nullptr)
            rt::NewObject<GameConfiguration>()->OnDataFileLoaded(rt::StringNew(c.configuration));
        auto* gate = gametest::Create<UnlockThreshold>();
        gate->m_requiredCount = 12;
        gate->m_configKey = c.key != nullptr ? rt::StringNew(c.key) : nullptr;
        EXPECT_EQ(gate->get_RequiredCount(), c.required) << (c.configuration ? c.configuration : "none");
    }
    // Leaves no configuration behind for the tests that follow.
    GameConfiguration::s_sections = nullptr;
}

TEST_F(AnimatedUiTest, ALockedPressWithoutAnimationsLeavesTheTracksAndStillCallsBothActions)
{
    auto* gate = gametest::Create<UnlockThreshold>();
    SpineLockableButton* button = Button("LockedButton", gate);
    auto* probe = gametest::Create<Probe>();
    // The instance action needs a target object, a component type and a method name, and is
    // resolved explicitly below. The static action needs no target, only the type, the method and
    // its argument.
    button->m_action = rt::NewObject<MethodReference>();
    button->m_action->m_target = probe->get_gameObject();
    button->m_action->m_componentTypeName = S("AnimatedUiTests.Probe");
    button->m_action->m_methodName = S("Hit");
    button->m_staticAction = rt::NewObject<StaticMethodReference>();
    button->m_staticAction->m_typeName = S("AnimatedUiTests.Probe");
    button->m_staticAction->m_methodName = S("Ping");
    button->m_staticAction->m_argument = S("locked");
    button->m_action->Resolve();
    // Puts an animation on the track that is neither idle nor press, so any interference by the
    // locked press would show as a change of name.
    button->m_skeleton->SetAnimation(0, S("wave"), true);
    button->m_lockedIdle = rt::StringEmpty();
    // Input 0 is the press and 1, used further down, the release. The locked idle is empty and no
    // press animation has been set, so there is nothing to play.
    button->OnInput(0, nullptr);
    EXPECT_EQ(Current(button->m_skeleton), "wave") << "no press or idle animation: tracks untouched";
    // The order is part of the expectation: the static action runs before the instance action.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ping locked", "hit"}));

    g_calls.clear();
    // With both animations present, the press plays the 0.25 s nudge and queues the locked idle
    // behind it; the 0.3 s step below reaches that idle.
    button->m_lockedPress = S("nudge");
    button->m_lockedIdle = S("locked");
    button->OnInput(0, nullptr);
    EXPECT_EQ(Current(button->m_skeleton), "nudge");
    button->m_skeleton->UpdateState(0.3f);
    EXPECT_EQ(Current(button->m_skeleton), "locked");
    EXPECT_EQ(g_calls.size(), 2u);
    button->OnInput(1, nullptr);
    EXPECT_EQ(g_calls.size(), 2u) << "a release calls nothing";
    button->OnDestroy();
}

// The log of the engine calls made by the effect sets, one string per call, such as "stop flag" or
// "fade body sway 0.25".
std::vector<std::string> g_effects;
class EffectSetsTest : public testing::Test
{
protected:
    // The native stop, cross-fade and particle bodies are replaced by recorders, so the test
    // checks which calls are made and in what order without any real animation running.
    void SetUp() override
    {
        gametest::ResetEngine();
        g_effects.clear();
        gametest::ReplaceBody<Id::Animation_INTERNAL_CALL_Stop>(
            [](TE::Animation* a)
            { g_effects.push_back("stop " + gametest::NativeOf(a->get_gameObject())->name); });
        gametest::ReplaceBody<Id::Animation_CrossFade>(
            [](TE::Animation* a, rt::String* clip, float fade, TE::PlayMode)
            {
                // std::to_string gives six decimals, so a fade of 0.25 becomes "0.250000" and its
                // first four characters "0.25".
                g_effects.push_back("fade " + gametest::NativeOf(a->get_gameObject())->name + " " +
                                    rt::StringToUtf8(clip) + " " + std::to_string(fade).substr(0, 4));
            });
        gametest::ReplaceBody<Id::ParticleSystem_Internal_Play>(
            [](TE::ParticleSystem* p)
            { g_effects.push_back("play " + gametest::NativeOf(p->get_gameObject())->name); });
        gametest::ReplaceBody<Id::ParticleSystem_Internal_Stop>(
            [](TE::ParticleSystem* p)
            { g_effects.push_back("stop " + gametest::NativeOf(p->get_gameObject())->name); });
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // The name is written on the native object because the recorders read it from there.
    template <class T> static T* Named(const char* name)
    {
        auto* component = gametest::Create<T>();
        gametest::NativeOf(component->get_gameObject())->name = name;
        return component;
    }
    // Builds one effect set from plain lists. Each animation entry pairs an animated object with
    // the clip to fade to, all with a fade length of 0.25 s; either list may be empty.
    static EffectSet* Set(const char* name, std::vector<TE::ParticleSystem*> particles,
                          std::vector<std::pair<TE::Animation*, const char*>> animations)
    {
        auto* set = rt::NewObject<EffectSet>();
        set->m_name = S(name);
        set->m_particleSystems = rt::NewArray<TE::ParticleSystem*>(static_cast<int32_t>(particles.size()));
        for (size_t i = 0; i < particles.size(); ++i)
            (*set->m_particleSystems)[static_cast<int32_t>(i)] = particles[i];
        set->m_animations = rt::NewArray<EffectAnimation*>(static_cast<int32_t>(animations.size()));
        for (size_t i = 0; i < animations.size(); ++i)
        {
            auto* entry = rt::NewObject<EffectAnimation>();
            entry->m_animation = animations[i].first;
            entry->m_clipName = S(animations[i].second);
            entry->m_fadeLength = 0.25f;
            (*set->m_animations)[static_cast<int32_t>(i)] = entry;
        }
        return set;
    }
};

TEST_F(EffectSetsTest, ASharedAnimatedObjectCrossFadesAndAnUnknownNameLeavesNoSetCurrent)
{
    // The body belongs to both sets, while smoke and flag belong to "calm" alone and sparks to
    // "angry" alone. The switch therefore shows both treatments: what only the old set used is
    // stopped, what the new set also drives is faded over.
    auto* sparks = Named<TE::ParticleSystem>("sparks");
    auto* smoke = Named<TE::ParticleSystem>("smoke");
    auto* body = Named<TE::Animation>("body");
    auto* flag = Named<TE::Animation>("flag");
    auto* sets = gametest::Create<SpriteEffectSets>();
    sets->m_sets = rt::NewArray<EffectSet*>(2);
    (*sets->m_sets)[0] = Set("calm", {smoke}, {{body, "sway"}, {flag, "flutter"}});
    (*sets->m_sets)[1] = Set("angry", {sparks}, {{body, "shake"}});

    sets->SelectSet(S("calm")); // no sprite component: applied at once
    EXPECT_EQ(g_effects,
              (std::vector<std::string>{"play smoke", "fade body sway 0.25", "fade flag flutter 0.25"}));
    g_effects.clear();
    // ApplySet is called directly here, without going through SelectSet. The stops of the old set
    // are expected before the new set's play and fade.
    sets->ApplySet(S("angry"));
    EXPECT_EQ(g_effects,
              (std::vector<std::string>{"stop smoke", "stop flag", "play sparks", "fade body shake 0.25"}))
        << "the body is driven by both sets: cross-faded, not stopped";
    EXPECT_EQ(sets->m_currentSet, (*sets->m_sets)[1]);

    g_effects.clear();
    // No incoming set claims the body this time, so it is stopped like the sparks instead of being
    // cross-faded.
    sets->ApplySet(S("no such set"));
    EXPECT_EQ(g_effects, (std::vector<std::string>{"stop sparks", "stop body"}));
    EXPECT_EQ(sets->m_currentSet, nullptr);
    g_effects.clear();
    sets->ApplySet(S("still none"));
    EXPECT_TRUE(g_effects.empty()) << "nothing current: nothing to stop";
}

TEST_F(AnimatedUiTest, TheIdleRepeaterPlaysAgainThreeScaledSecondsAfterEachEnd)
{
    // The skeleton's clock and the engine's clock are separate here: UpdateState ends the wave,
    // while the repeater's Update counts the 3 s wait from the engine's time. The wait starts at
    // the end notification, not at the start of the animation.
    auto* repeater = gametest::Create<SpineIdleRepeater>();
    repeater->m_skeleton = Skeleton();
    repeater->m_repeatDelay = 3.0f;
    repeater->m_animationName = S("wave");
    repeater->Start();
    EXPECT_TRUE(repeater->m_playing);
    EXPECT_EQ(Current(repeater->m_skeleton), "wave");
    repeater->m_skeleton->UpdateState(0.6f); // the wave ends: its end notification
    EXPECT_FALSE(repeater->m_playing);
    gametest::Engine().deltaTime = 1.0f;
    for (int i = 0; i < 2; ++i)
        repeater->Update();
    EXPECT_FALSE(repeater->m_playing) << "2 s of 3";
    // deltaTime is still 1, so if this update counted, the wait would reach 3 s and the wave would
    // start. With the scale back at 1, the next update supplies the missing third second.
    gametest::Engine().timeScale = 0.0f;
    repeater->Update();
    EXPECT_FALSE(repeater->m_playing) << "a stopped clock does not count";
    gametest::Engine().timeScale = 1.0f;
    repeater->Update();
    EXPECT_TRUE(repeater->m_playing);
    EXPECT_EQ(Current(repeater->m_skeleton), "wave");
}

// The time keeper: a clip disabled while playing goes on from its time when enabled again; one disabled
// after it finished starts from the beginning (nothing is set and nothing played at the enable).
struct KeptClip
{
    bool playing = false;
    float time = 0.0f;
    int plays = 0;
};
// The replaced bodies are lambdas without captures, so what they work on has to be global.
KeptClip g_kept;
uint32_t g_keptClip = 0, g_keptState = 0;
int g_keptAddress = 0;

TEST_F(AnimatedUiTest, TheTimeKeeperResumesAPlayingClipAndRestartsAFinishedOne)
{
    g_kept = KeptClip{};
    auto* keeper = gametest::Create<AnimationTimeKeeper>();
    // The keeper has no animation beside it yet; enabling and disabling must cope with that and
    // keep a time of 0.
    keeper->OnEnable();
    keeper->OnDisable();
    EXPECT_EQ(keeper->m_playTime, 0.0f) << "no animation: nothing kept";
    gametest::AddSibling(keeper, rt::ClassOf<TE::Animation>());
    auto* clip = rt::Cast<TE::AnimationClip>(
        static_cast<rt::Object*>(gametest::CreateComponent(rt::ClassOf<TE::AnimationClip>())));
    gametest::NativeOf(clip)->name = "Spin";
    auto* state = rt::NewObject<TE::AnimationState>();
    // Gives the animation state a non-null native address; the variable behind it is not otherwise
    // used.
    state->m_NativeAddress = &g_keptAddress;
    // The bodies reach the clip and its state through handles rather than raw pointers held in
    // globals; both handles are freed at the end of the test.
    g_keptClip = rt::GCHandleNew(clip);
    g_keptState = rt::GCHandleNew(state);
    gametest::ReplaceBody<Id::Animation_get_clip>(
        [](TE::Animation*) { return static_cast<TE::AnimationClip*>(rt::GCHandleGetTarget(g_keptClip)); });
    // Answers for "Spin" alone, so the keeper gets a state only when it asks by the name of the
    // animation's clip.
    gametest::ReplaceBody<Id::Animation_GetState>(
        [](TE::Animation*, rt::String* name) -> TE::AnimationState*
        {
            return rt::StringToUtf8(name) == "Spin"
                       ? static_cast<TE::AnimationState*>(rt::GCHandleGetTarget(g_keptState))
                       : nullptr;
        });
    gametest::ReplaceBody<Id::Animation_get_isPlaying>([](TE::Animation*) { return g_kept.playing; });
    // Counts the plays and marks the clip as playing, so the test can tell a resumed clip from one
    // the keeper left alone.
    gametest::ReplaceBody<Id::Animation_PlayDefaultAnimation>(
        [](TE::Animation*, TE::PlayMode)
        {
            ++g_kept.plays;
            g_kept.playing = true;
            return true;
        });
    gametest::ReplaceBody<Id::AnimationState_get_time>([](TE::AnimationState*) { return g_kept.time; });
    gametest::ReplaceBody<Id::AnimationState_set_time>([](TE::AnimationState*, float t) { g_kept.time = t; });

    keeper->OnEnable();
    EXPECT_EQ(g_kept.plays, 0) << "no time kept yet: the animation plays as authored";
    g_kept.playing = true;
    g_kept.time = 0.6f;
    keeper->OnDisable();
    EXPECT_EQ(keeper->m_playTime, 0.6f);
    // Wipes the fake, so the 0.6 s seen after the enable can come only from the keeper's stored
    // time.
    g_kept = KeptClip{};
    keeper->OnEnable();
    EXPECT_EQ(g_kept.time, 0.6f) << "goes on from where it was";
    EXPECT_EQ(g_kept.plays, 1);

    // The time is 1.5 s but the clip is no longer playing. The keeper must go by the playing flag:
    // storing 1.5 would make the next enable resume at the end instead of starting over.
    g_kept.playing = false; // the clip ran to its end
    g_kept.time = 1.5f;
    keeper->OnDisable();
    EXPECT_EQ(keeper->m_playTime, 0.0f) << "a finished clip keeps no time";
    // After this reset, zero plays and a time of 0 show that the keeper did nothing on enabling
    // and left the start to the animation itself.
    g_kept = KeptClip{};
    keeper->OnEnable();
    EXPECT_EQ(g_kept.plays, 0);
    EXPECT_EQ(g_kept.time, 0.0f) << "it starts from the beginning";
    rt::GCHandleFree(g_keptClip);
    rt::GCHandleFree(g_keptState);
}
} // namespace animated_ui_tests
