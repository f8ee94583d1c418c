// The animator of the animator bundle (samples/animator.txt: "Stepper" plays the "Walker" controller of
// samples/controllers.txt) through the player's loop, run once with each of 0, 1 and 7 job workers: Idle
// holds the Arm at x = 0 and names the state CRC("Idle"); once the bool "Walk" is set the Arm follows
// x = 2 x the Walk state's time; a trigger "Jump" reads true until the update that consumes it; a trigger
// call on a float and on a missing name give their texts and change nothing; the curve-driven "Drive"
// refuses a setter. The three runs print the same lines and end on the same hash of the Arm's positions.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/playables/AnimatorControllerPlayable.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/api/animation/Animator.h"
#include "tools/databuilder/tests/AnimatorBundle.h"
#include "tools/player/LegacyProbe.h"

namespace
{
using legacy_bundle::Clocked;
using legacy_bundle::FindGameObject;
namespace TE = TorvoEngine;

constexpr uint32_t kWalk = 0x2DA3D56Bu;

uint32_t Hash(const char* name)
{
    return CRC32(name, std::strlen(name));
}

AnimatorController* FindController(const char* name)
{
    dynamic_array<Object*, alignof(Object*)> found;
    Object::FindObjectsOfType(AnimatorController::kClassID, found, false);
    for (Object* object : found)
        if (std::string(object->GetName()) == name)
            return static_cast<AnimatorController*>(object);
    return nullptr;
}

struct StoryRun
{
    std::vector<std::string> lines;
    uint64_t hash = 1469598103934665603ull;
};

void Mix(StoryRun& run, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        run.hash = (run.hash ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211ull;
}

// One pass of the whole story on a fresh controller memory.
StoryRun Play(uint32_t workers)
{
    StoryRun run;
    DestroyJobQueue();
    CreateJobQueueWithWorkerCount(workers);
    GameObject* stepper = FindGameObject("Stepper");
    AnimatorController* walker = FindController("Walker");
    EXPECT_NE(stepper, nullptr);
    EXPECT_NE(walker, nullptr);
    if (stepper == nullptr || walker == nullptr)
        return run;
    Animator* animator = stepper->QueryComponent<Animator>();
    EXPECT_NE(animator, nullptr);
    Transform* arm = stepper->GetTransform()->GetChildCount() == 1 ? &stepper->GetTransform()->GetChild(0) : nullptr;
    EXPECT_NE(arm, nullptr);
    if (animator == nullptr || arm == nullptr)
        return run;
    EXPECT_EQ(animator->GetRuntimeAnimatorController(), walker);
    // A fresh start of the state machines.
    animator->SetRuntimeAnimatorController(nullptr);
    animator->SetRuntimeAnimatorController(walker);
    arm->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));

    auto state = [&]()
    {
        TE::AnimatorStateInfo info = {};
        EXPECT_TRUE(animator->GetAnimatorStateInfo(0, kCurrentState, info));
        return info;
    };
    auto frame = [&](Clocked& clock, const char* what)
    {
        clock.Frame(0.1);
        const float x = arm->GetLocalPosition().x;
        Mix(run, x);
        const TE::AnimatorStateInfo info = state();
        run.lines.push_back(Format("%s: x %.4f, state %08x, time %.4f", what, x, uint32_t(info.m_NameHash),
                                   info.m_NormalizedTime * info.m_Length));
        return std::pair<float, TE::AnimatorStateInfo>(x, info);
    };

    Clocked clock(10.0);
    {
        const auto [x, info] = frame(clock, "idle");
        EXPECT_NEAR(x, 0.0f, 1e-5f) << "Idle holds the Arm at 0, over its rest of 5";
        EXPECT_EQ(uint32_t(info.m_NameHash), 0x7C161A2Bu);
        EXPECT_EQ(animator->GetLayerCount(), 1);
        EXPECT_FLOAT_EQ(animator->GetLayerWeight(0), 1.0f);
    }
    EXPECT_EQ(animator->SetBool(kWalk, true), kParameterDone);
    for (int i = 0; i < 4; ++i)
    {
        const auto [x, info] = frame(clock, "walk");
        EXPECT_EQ(uint32_t(info.m_NameHash), Hash("Walk"));
        const float stateTime = info.m_NormalizedTime * info.m_Length;
        EXPECT_NEAR(x, 2.0f * (stateTime - std::floor(stateTime)), 1e-3f) << "frame " << i;
        std::vector<TE::AnimatorClipInfo> clips;
        EXPECT_TRUE(animator->GetAnimatorClipInfo(0, true, clips));
        EXPECT_EQ(clips.size(), 1u);
    }
    EXPECT_EQ(animator->SetBool(kWalk, false), kParameterDone);
    frame(clock, "back to idle");
    EXPECT_EQ(uint32_t(state().m_NameHash), 0x7C161A2Bu);

    bool jump = false;
    EXPECT_EQ(animator->SetTrigger(Hash("Jump")), kParameterDone);
    EXPECT_EQ(animator->GetBool(Hash("Jump"), jump), kParameterDone);
    EXPECT_TRUE(jump) << "a set trigger waits for an update";
    frame(clock, "jump");
    EXPECT_EQ(uint32_t(state().m_NameHash), Hash("Walk")) << "the trigger took Idle to Walk";
    EXPECT_EQ(animator->GetBool(Hash("Jump"), jump), kParameterDone);
    EXPECT_FALSE(jump) << "the update consumed the trigger";

    {
        objects_test::LogCapture log;
        TE::Animator* script =
            reinterpret_cast<TE::Animator*>(Scripting::GetOrCreateScriptingObject(animator));
        script->SetTrigger(RT_STR("Speed"));
        script->SetTrigger(RT_STR("Nope"));
        script->ResetTrigger(RT_STR("Nope"));
        EXPECT_EQ(log.CountExact("Parameter type 'Speed' does not match."), 1u);
        EXPECT_EQ(log.CountExact("Parameter 'Nope' does not exist."), 2u);
        run.lines.push_back(Format("script layers %d, weight %.2f", script->get_layerCount(),
                                   script->GetLayerWeight(0)));
    }
    float speed = 0.0f;
    EXPECT_EQ(animator->GetFloat(Hash("Speed"), speed), kParameterDone);
    EXPECT_FLOAT_EQ(speed, 1.0f) << "the failed trigger call changed nothing";
    EXPECT_EQ(animator->SetFloat(Hash("Drive"), 2.0f), kParameterCurveDriven);
    run.lines.push_back(Format("hash %016llx", static_cast<unsigned long long>(run.hash)));
    return run;
}

TEST(AnimatorTransitions, IdleToWalkOnABoolAndATriggerWithEveryWorkerCount)
{
    std::vector<StoryRun> runs;
    for (uint32_t workers : {0u, 1u, 7u})
    {
        SCOPED_TRACE(workers);
        runs.push_back(Play(workers));
    }
    for (const std::string& line : runs[0].lines)
        std::printf("%s\n", line.c_str());
    EXPECT_FALSE(runs[0].lines.empty());
    EXPECT_EQ(runs[0].lines, runs[1].lines) << "1 worker";
    EXPECT_EQ(runs[0].lines, runs[2].lines) << "7 workers";
    EXPECT_EQ(runs[0].hash, runs[2].hash);
}

// Outer's Walker writes its Arm's x (0 in Idle) and the Arm's own animator writes the Arm's whole position
// (the Cube's bob at x = -0.45): the nested animator writes after the one above it, whichever of the two
// joined the director first.
TEST(AnimatorTransitions, ANestedAnimatorWritesAfterTheAnimatorAboveIt)
{
    GameObject* outer = FindGameObject("Outer");
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->GetTransform()->GetChildCount(), 1);
    Transform* arm = &outer->GetTransform()->GetChild(0);
    Animator* outerAnimator = outer->QueryComponent<Animator>();
    Animator* armAnimator = arm->GetGameObject().QueryComponent<Animator>();
    ASSERT_NE(outerAnimator, nullptr);
    ASSERT_NE(armAnimator, nullptr);
    // The Arm's animator joins first, so it comes first in the director's lists.
    outerAnimator->SetEnabled(false);
    armAnimator->SetEnabled(false);
    Clocked clock(10.0);
    armAnimator->SetEnabled(true);
    clock.Frame(0.1);
    outerAnimator->SetEnabled(true);
    for (int i = 0; i < 3; ++i)
        clock.Frame(0.1);
    EXPECT_NEAR(arm->GetLocalPosition().x, -0.45f, 1e-5f) << "the Arm's own animator wrote last";
    EXPECT_GT(arm->GetLocalPosition().y, 0.5f) << "the Cube's bob";
}

// The script class tables are dropped (as at a runtime shutdown): every animator frees the bindings built
// from them and binds again at its next update, playing on where it was.
TEST(AnimatorTransitions, DroppingTheScriptClassTablesUnbindsEveryAnimatorUntilItsNextUpdate)
{
    GameObject* stepper = FindGameObject("Stepper");
    ASSERT_NE(stepper, nullptr);
    Animator* animator = stepper->QueryComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    Transform* arm = &stepper->GetTransform()->GetChild(0);
    Clocked clock(10.0);
    ASSERT_EQ(animator->SetBool(kWalk, true), kParameterDone);
    clock.Frame(0.1);
    ASSERT_TRUE(animator->IsBound());
    RunScriptingClassCacheClearCallbacks();
    EXPECT_FALSE(animator->IsBound()) << "the bindings went with the class tables";
    RunScriptingClassCacheFillCallbacks();
    arm->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    clock.Frame(0.1);
    EXPECT_TRUE(animator->IsBound()) << "the update bound again";
    TE::AnimatorStateInfo info = {};
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, kCurrentState, info));
    EXPECT_EQ(uint32_t(info.m_NameHash), Hash("Walk"));
    const float stateTime = info.m_NormalizedTime * info.m_Length;
    EXPECT_NEAR(arm->GetLocalPosition().x, 2.0f * (stateTime - std::floor(stateTime)), 1e-3f)
        << "the Arm is written again";
    EXPECT_EQ(animator->SetBool(kWalk, false), kParameterDone);
}

// A change of the controller, a motion or the avatar only drops the bindings; the next update binds again.
// The controller tells the animators that use it through its users list.
TEST(AnimatorTransitions, AChangedControllerMotionOrAvatarUnbindsUntilTheNextUpdate)
{
    GameObject* stepper = FindGameObject("Stepper");
    ASSERT_NE(stepper, nullptr);
    Animator* animator = stepper->QueryComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    RuntimeAnimatorController* controller = animator->GetRuntimeAnimatorController();
    ASSERT_NE(controller, nullptr);
    Clocked clock(10.0);
    clock.Frame(0.1);
    ASSERT_TRUE(animator->IsBound());
    MessageData data;
    controller->GetUsers().SendToAll(kOnDidModifyAnimatorController, data);
    EXPECT_FALSE(animator->IsBound()) << "the controller's change reached its animator";
    clock.Frame(0.1);
    EXPECT_TRUE(animator->IsBound()) << "the update bound again";
    for (const EngineMessage* message :
         {&kOnDidModifyAnimatorController, &kOnDidModifyMotion, &kOnDidDeleteMotion, &kOnDidModifyAvatar})
    {
        stepper->SendMessage(*message, data);
        EXPECT_FALSE(animator->IsBound()) << message->name;
        clock.Frame(0.1);
        EXPECT_TRUE(animator->IsBound()) << message->name;
    }
}

// The animator registers the seven state machine behaviour messages in the script method cache with
// their parameter checks: Demo.StateProbe keeps the methods of accepted parameters only.
TEST(AnimatorTransitions, TheMethodCacheKeepsBehaviourMessagesOfTheAcceptedParameters)
{
    const ScriptingClassPtr probe = Scripting::ClassFromName("Demo", "StateProbe");
    ASSERT_NE(probe, nullptr);
    MonoScriptCache* cache = MonoScriptCache::Create(probe, nullptr);
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->IsStateMachineBehaviour());
    const struct
    {
        int32_t entry;
        bool kept;
        const char* why;
    } cases[] = {
        {kScriptMessageAnimatorStateEnter, true, "(Animator, AnimatorStateInfo, Int32)"},
        {kScriptMessageAnimatorStateExit, false, "a float layer index"},
        {kScriptMessageAnimatorStateUpdate, true, "another parameter count is taken as found"},
        {kScriptMessageAnimatorStateMove, false, "no such method"},
        {kScriptMessageAnimatorStateIK, false, "a fourth parameter that is no controller playable"},
        {kScriptMessageAnimatorStateMachineEnter, true, "(Animator, Int32)"},
        {kScriptMessageAnimatorStateMachineExit, false, "a float path hash"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cache->GetMethod(c.entry).IsValid(), c.kept) << c.entry << ": " << c.why;
    EXPECT_STREQ(GetScriptMessageName(kScriptMessageAnimatorStateEnter), "OnStateEnter");
    EXPECT_STREQ(GetScriptMessageName(kScriptMessageAnimatorStateMachineExit), "OnStateMachineExit");
    cache->Release();
}
// Walker's Idle and Walk carry a Demo.StateLogger behaviour: the first frame enters Idle; each frame after
// updates the current state; setting "Walk" leaves Idle and enters Walk in one evaluation; every frame's
// "OnStateMove" takes the root motion over, so Walk's root motion no longer moves the Stepper. The
// behaviours are the controller playable's own copies. Equal with 0, 1 and 7 workers.
std::vector<std::string> PlayWithBehaviours(uint32_t workers)
{
    DestroyJobQueue();
    CreateJobQueueWithWorkerCount(workers);
    std::vector<std::string> lines;
    GameObject* stepper = FindGameObject("Stepper");
    AnimatorController* walker = FindController("Walker");
    if (stepper == nullptr || walker == nullptr)
    {
        ADD_FAILURE() << "no Stepper or Walker";
        return lines;
    }
    Animator* animator = stepper->QueryComponent<Animator>();
    const kinemor::ControllerConstant* constant = walker->GetControllerConstant();
    if (animator == nullptr || constant == nullptr)
    {
        ADD_FAILURE() << "no animator or constant";
        return lines;
    }
    MonoScript* script = MonoScript::CreateForClass(Scripting::ClassFromName("Demo", "StateLogger"));
    MonoBehaviour* logger = CreateObjectOfClass<MonoBehaviour>();
    logger->Reset();
    logger->SetScript(PPtr<MonoScript>(script));
    EXPECT_NE(logger->GetInstance(), nullptr);
    dynamic_array<PPtr<MonoBehaviour>> behaviours(kMemTempAlloc);
    behaviours.push_back(PPtr<MonoBehaviour>(logger));
    StateMachineBehaviourVectorDescription description;
    description.m_StateMachineBehaviourIndices.push_back(0);
    const kinemor::StateMachineConstant& machine = *constant->m_StateMachineArray[0].Get();
    for (uint32_t i = 0; i < machine.m_StateConstantArray.count; ++i)
        description
            .m_StateMachineBehaviourRanges[StateKey{machine.m_StateConstantArray[i].Get()->m_FullPathID, 0}] =
            StateRange{0, 1};
    walker->SetStateMachineBehaviours(behaviours, description);
    // A fresh controller playable, which copies the behaviours.
    animator->SetRuntimeAnimatorController(nullptr);
    animator->SetRuntimeAnimatorController(walker);
    const bool applied = animator->GetApplyRootMotion();
    animator->SetApplyRootMotion(true);
    const Vector3f start = stepper->GetTransform()->GetPosition();
    GetStateLoggerLog().clear();

    Clocked clock(10.0);
    auto frame = [&](const char* what)
    {
        clock.Frame(0.1);
        lines.push_back(what);
        // Other animators of the bundle play Walker too: only the Stepper's lines are kept.
        const std::string own = Format("%d: ", animator->GetInstanceID());
        for (const std::string& line : GetStateLoggerLog())
            if (line.compare(0, own.size(), own) == 0)
                lines.push_back("  " + line.substr(own.size()));
        GetStateLoggerLog().clear();
    };
    frame("idle 1");
    frame("idle 2");
    EXPECT_EQ(animator->SetBool(kWalk, true), kParameterDone);
    frame("walk 1");
    frame("walk 2");
    lines.push_back(Format("root moved %s", Magnitude(stepper->GetTransform()->GetPosition() - start) > 0.01f
                                                ? "by the clip"
                                                : "not at all"));

    // Back to the controller without behaviours.
    walker->SetStateMachineBehaviours(dynamic_array<PPtr<MonoBehaviour>>(kMemTempAlloc),
                                      StateMachineBehaviourVectorDescription());
    animator->SetRuntimeAnimatorController(nullptr);
    animator->SetRuntimeAnimatorController(walker);
    // Without them Walk's root motion moves the Stepper.
    EXPECT_EQ(animator->SetBool(kWalk, true), kParameterDone);
    const Vector3f before = stepper->GetTransform()->GetPosition();
    frame("walk without behaviours");
    frame("walk without behaviours");
    lines.push_back(Format("root moved %s", Magnitude(stepper->GetTransform()->GetPosition() - before) > 0.01f
                                                ? "by the clip"
                                                : "not at all"));
    EXPECT_EQ(animator->SetBool(kWalk, false), kParameterDone);
    animator->SetApplyRootMotion(applied);
    stepper->GetTransform()->SetPosition(start);
    DestroyObject(logger);
    DestroyObject(script);
    return lines;
}

TEST(AnimatorTransitions, StateBehavioursGetTheirMessagesAndTakeTheRootMotionOver)
{
    std::vector<std::vector<std::string>> runs;
    for (uint32_t workers : {0u, 1u, 7u})
    {
        SCOPED_TRACE(workers);
        runs.push_back(PlayWithBehaviours(workers));
    }
    const std::vector<std::string> expected = {
        "idle 1", // the clock's first step runs five frames
        "  enter 7c161a2b layer 0",
        "  move 7c161a2b layer 0",
        "  update 7c161a2b layer 0",
        "  move 7c161a2b layer 0",
        "  update 7c161a2b layer 0",
        "  move 7c161a2b layer 0",
        "  update 7c161a2b layer 0",
        "  move 7c161a2b layer 0",
        "  update 7c161a2b layer 0",
        "  move 7c161a2b layer 0",
        "idle 2",
        "  update 7c161a2b layer 0",
        "  move 7c161a2b layer 0",
        "walk 1", // a transition of no duration: Idle left, Walk entered, both moved
        "  exit 7c161a2b layer 0",
        "  enter 2da3d56b layer 0",
        "  move 7c161a2b layer 0",
        "  move 2da3d56b layer 0",
        "walk 2",
        "  update 2da3d56b layer 0",
        "  move 2da3d56b layer 0",
        "root moved not at all",
        "walk without behaviours",
        "walk without behaviours",
        "root moved by the clip",
    };
    EXPECT_EQ(runs[0], expected);
    EXPECT_EQ(runs[1], runs[0]) << "1 worker";
    EXPECT_EQ(runs[2], runs[0]) << "7 workers";
}
// "Logged" (samples/controllers.txt) carries its behaviours from the builder's "controller.N.behaviours"
// line: a Demo.StateLogger on Idle and one on Walk (with a Demo.StateProbe after it), stored in the
// controller's file. Played on the Stepper they log Idle's entry and updates, then the step into Walk.
TEST(AnimatorTransitions, BehavioursListedForStatesInTheBundleGetTheirStatesMessages)
{
    AnimatorController* logged = FindController("Logged");
    ASSERT_NE(logged, nullptr);
    const dynamic_array<PPtr<MonoBehaviour>>& behaviours = logged->GetBehaviours();
    ASSERT_EQ(behaviours.size(), 3u);
    std::vector<std::string> classes;
    for (const PPtr<MonoBehaviour>& behaviour : behaviours)
    {
        MonoBehaviour* live = behaviour;
        ASSERT_NE(live, nullptr);
        classes.push_back(live->GetScriptClassName());
    }
    EXPECT_EQ(classes, (std::vector<std::string>{"StateLogger", "StateLogger", "StateProbe"}));
    const StateMachineBehaviourVectorDescription& description = logged->GetBehaviourDescription();
    const uint32_t idle = Hash("Base.Idle");
    const uint32_t walk = Hash("Base.Walk");
    ASSERT_EQ(description.m_StateMachineBehaviourRanges.count(StateKey{idle, 0}), 1u);
    ASSERT_EQ(description.m_StateMachineBehaviourRanges.count(StateKey{walk, 0}), 1u);
    EXPECT_EQ(description.m_StateMachineBehaviourRanges.at(StateKey{idle, 0}).m_Count, 1u);
    EXPECT_EQ(description.m_StateMachineBehaviourRanges.at(StateKey{walk, 0}).m_Count, 2u);
    const kinemor::ControllerConstant* constant = logged->GetControllerConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(constant->m_LayerArray[0].Get()->m_IKPass) << "the layer's \"ik\" option";

    GameObject* stepper = FindGameObject("Stepper");
    ASSERT_NE(stepper, nullptr);
    Animator* animator = stepper->QueryComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    RuntimeAnimatorController* before = animator->GetRuntimeAnimatorController();
    animator->SetRuntimeAnimatorController(logged);
    GetStateLoggerLog().clear();
    Clocked clock(10.0);
    std::vector<std::string> lines;
    auto frame = [&]()
    {
        clock.Frame(0.1);
        const std::string own = Format("%d: ", animator->GetInstanceID());
        for (const std::string& line : GetStateLoggerLog())
            if (line.compare(0, own.size(), own) == 0 && line.find("move") == std::string::npos)
                lines.push_back(line.substr(own.size()));
        GetStateLoggerLog().clear();
    };
    frame();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "enter 7c161a2b layer 0");
    EXPECT_EQ(lines.back(), "update 7c161a2b layer 0");
    lines.clear();
    EXPECT_EQ(animator->SetBool(kWalk, true), kParameterDone);
    frame();
    EXPECT_EQ(lines, (std::vector<std::string>{"exit 7c161a2b layer 0", "enter 2da3d56b layer 0"}));
    EXPECT_EQ(animator->SetBool(kWalk, false), kParameterDone);
    animator->SetRuntimeAnimatorController(before);
}

// The dispatch itself, on the Stepper's controller playable after one frame: two loggers on Idle listed
// with an index past the behaviour list between them; each case sends one message bit to a state.
TEST(AnimatorTransitions, TheBehaviourDispatchSkipsWhatItCannotCallAndWarnsOfUnknownBits)
{
    GameObject* stepper = FindGameObject("Stepper");
    AnimatorController* walker = FindController("Walker");
    ASSERT_NE(stepper, nullptr);
    ASSERT_NE(walker, nullptr);
    Animator* animator = stepper->QueryComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    MonoScript* script = MonoScript::CreateForClass(Scripting::ClassFromName("Demo", "StateLogger"));
    dynamic_array<PPtr<MonoBehaviour>> behaviours(kMemTempAlloc);
    std::vector<MonoBehaviour*> loggers;
    for (int i = 0; i < 2; ++i)
    {
        MonoBehaviour* logger = CreateObjectOfClass<MonoBehaviour>();
        logger->Reset();
        logger->SetScript(PPtr<MonoScript>(script));
        behaviours.push_back(PPtr<MonoBehaviour>(logger));
        loggers.push_back(logger);
    }
    animator->SetRuntimeAnimatorController(nullptr);
    animator->SetRuntimeAnimatorController(walker);
    Clocked clock(10.0);
    clock.Frame(0.1);
    TE::AnimatorStateInfo idle = {};
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, kCurrentState, idle));
    StateMachineBehaviourVectorDescription description;
    for (uint32_t index : {0u, 7u, 1u})
        description.m_StateMachineBehaviourIndices.push_back(index);
    description.m_StateMachineBehaviourRanges[StateKey{uint32_t(idle.m_FullPathHash), 0}] = StateRange{0, 3};
    description.m_StateMachineBehaviourRanges[StateKey{777u, 0}] = StateRange{0, 3};
    walker->SetStateMachineBehaviours(behaviours, description);
    animator->SetRuntimeAnimatorController(nullptr);
    animator->SetRuntimeAnimatorController(walker);
    clock.Frame(0.1);
    AnimatorControllerPlayable* controller = animator->GetControllerPlayable();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->BehaviourList().size(), 2u);
    MonoBehaviour* secondCopy = PPtr<MonoBehaviour>::FromInstanceID(controller->BehaviourList()[1]);
    ASSERT_NE(secondCopy, nullptr);
    EXPECT_NE(secondCopy, loggers[1]) << "the playable calls its own copies";

    TE::AnimatorStateInfo elsewhere = idle;
    elsewhere.m_FullPathHash = 12345;
    const struct
    {
        const char* what;
        const TE::AnimatorStateInfo* state;
        uint32_t message;
        bool disableSecond;
        bool result;
        size_t calls;
        size_t warnings;
    } cases[] = {
        {"enter reaches both copies past the bad index", &idle, 1, false, true, 2, 0},
        {"a disabled copy is skipped", &idle, 1, true, true, 1, 0},
        {"an unknown bit warns for each callable copy", &idle, 3, false, false, 0, 2},
        {"a method the class lacks runs nothing", &idle, 64, false, false, 0, 0},
        {"a state without behaviours", &elsewhere, 1, false, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        secondCopy->SetEnabled(!c.disableSecond);
        objects_test::LogCapture log;
        GetStateLoggerLog().clear();
        EXPECT_EQ(controller->SendStateMessage(*c.state, 0, c.message), c.result);
        EXPECT_EQ(GetStateLoggerLog().size(), c.calls);
        EXPECT_EQ(log.CountExact(Format("Unknow Message ID: %x", c.message)), c.warnings);
    }
    secondCopy->SetEnabled(true);
    // The state machine form: the path hash is the key and the argument.
    GetStateLoggerLog().clear();
    controller->SendStateMachineMessage(777u, 0, 32);
    const std::string own = Format("%d: machine enter 777", animator->GetInstanceID());
    EXPECT_EQ(GetStateLoggerLog(), std::vector<std::string>({own, own}));

    walker->SetStateMachineBehaviours(dynamic_array<PPtr<MonoBehaviour>>(kMemTempAlloc),
                                      StateMachineBehaviourVectorDescription());
    animator->SetRuntimeAnimatorController(nullptr);
    animator->SetRuntimeAnimatorController(walker);
    for (MonoBehaviour* logger : loggers)
        DestroyObject(logger);
    DestroyObject(script);
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<animator_bundle::Environment, &animator_bundle::s_Scratch,
                                   animator_bundle::kScratchTemplate>();
}
