// The culled animator of the animator bundle (samples/animator.txt: "Culled", far out of view, plays the
// "Walker" controller with culling mode 1 over its Arm's cube) through the player's loop: while its
// renderer is not seen, its Walk state still fires the clip's "OnPulse" event and moves the root by its
// root motion, but nothing is written to the Arm; 125 copies of it all run in one frame.
#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/playables/AnimatorControllerPlayable.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/CloneObject.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "tools/databuilder/tests/AnimatorBundle.h"
#include "tools/player/LegacyProbe.h"

namespace
{
using legacy_bundle::Clocked;
using legacy_bundle::FindGameObject;


uint32_t Hash(const char* name)
{
    return CRC32(name, std::strlen(name));
}

Transform* ArmOf(GameObject& object)
{
    Transform* root = object.GetTransform();
    return root->GetChildCount() == 1 ? &root->GetChild(0) : nullptr;
}

TEST(AnimatorCulling, AnInvisibleAnimatorOfModeOneFiresEventsAndMovesItsRootButWritesNothing)
{
    GameObject* culled = FindGameObject("Culled");
    ASSERT_NE(culled, nullptr);
    Animator* animator = culled->QueryComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    Transform* arm = ArmOf(*culled);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(animator->GetCullingMode(), Animator::kCullSkipWriteWhenInvisible);
    EXPECT_EQ(animator->GetRenderers().size(), 1u) << "the Arm's cube is tracked";
    EXPECT_FALSE(animator->IsVisible());

    animator->SetApplyRootMotion(true);
    animator->ClearBindings();
    arm->SetLocalPosition(Vector3f(7.0f, 0.0f, 0.0f));
    const Vector3f start = culled->GetTransform()->GetPosition();
    Clocked clock(10.0);
    ASSERT_EQ(animator->SetBool(Hash("Walk"), true), kParameterDone);
    const int pulses = GetLegacyEventCounts().pulses;
    for (int i = 0; i < 8; ++i)
        clock.Frame(0.1);
    EXPECT_EQ(GetLegacyEventCounts().pulses, pulses + 1) << "Walk crossed its event at 0.5";
    EXPECT_NEAR(arm->GetLocalPosition().x, 7.0f, 1e-6f) << "nothing is written while unseen";
    const Vector3f moved = culled->GetTransform()->GetPosition() - start;
    EXPECT_GT(moved.z, 0.5f) << "root motion of 1 a second along z";
    EXPECT_LT(moved.z, 0.85f);
    EXPECT_NEAR(moved.x, 0.0f, 1e-4f);
    EXPECT_FALSE(animator->IsVisible());

    // 124 copies beside it: every one of the 125 runs the frame that crosses the event again.
    std::vector<GameObject*> copies;
    for (int i = 0; i < 124; ++i)
        copies.push_back(static_cast<GameObject*>(CloneObject(*culled)));
    std::vector<Animator*> animators{animator};
    for (GameObject* copy : copies)
        animators.push_back(copy->QueryComponent<Animator>());
    clock.Frame(0.1);
    for (Animator* each : animators)
    {
        ASSERT_NE(each, nullptr);
        each->SetBool(Hash("Walk"), false);
    }
    clock.Frame(0.1);
    for (Animator* each : animators)
        each->SetBool(Hash("Walk"), true);
    const int before = GetLegacyEventCounts().pulses;
    clock.Frame(0.1);
    clock.Frame(0.6);
    EXPECT_EQ(GetLegacyEventCounts().pulses, before + 125) << "one event for each of the 125 animators";
    for (GameObject* copy : copies)
    {
        EXPECT_NEAR(ArmOf(*copy)->GetLocalPosition().x, 7.0f, 1e-6f);
        DestroyObject(copy);
    }
    animator->SetBool(Hash("Walk"), false);
}

// A script handling "OnAnimatorMove" does not keep the state behaviours from their "OnStateMove": the
// Mover's Walker states carry a Demo.StateLogger, which logs its moves every frame while the probe still
// takes the root motion over.
TEST(AnimatorCulling, StateBehavioursStillMoveBesideAScriptHandlingOnAnimatorMove)
{
    GameObject* mover = FindGameObject("Mover");
    ASSERT_NE(mover, nullptr);
    Animator* animator = mover->QueryComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(mover->GetWantedMessageFlags() & kSupportsAnimatorMove, 0u);
    auto* walker = dynamic_cast<AnimatorController*>(animator->GetRuntimeAnimatorController());
    ASSERT_NE(walker, nullptr);
    const kinemor::ControllerConstant* constant = walker->GetControllerConstant();
    ASSERT_NE(constant, nullptr);
    MonoScript* script = MonoScript::CreateForClass(Scripting::ClassFromName("Demo", "StateLogger"));
    MonoBehaviour* logger = CreateObjectOfClass<MonoBehaviour>();
    logger->Reset();
    logger->SetScript(PPtr<MonoScript>(script));
    ASSERT_NE(logger->GetInstance(), nullptr);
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
    animator->SetRuntimeAnimatorController(nullptr);
    animator->SetRuntimeAnimatorController(walker);
    animator->SetApplyRootMotion(true);
    const Vector3f start = mover->GetTransform()->GetPosition();
    const int moves = GetLegacyEventCounts().animatorMoves;
    GetStateLoggerLog().clear();
    Clocked clock(10.0);
    ASSERT_EQ(animator->SetBool(Hash("Walk"), true), kParameterDone);
    for (int i = 0; i < 3; ++i)
        clock.Frame(0.1);
    const std::string own = Format("%d: move", animator->GetInstanceID());
    int stateMoves = 0;
    for (const std::string& line : GetStateLoggerLog())
        stateMoves += line.compare(0, own.size(), own) == 0 ? 1 : 0;
    // At least one a frame: the frame of the step into Walk moves the state left and the state entered.
    EXPECT_GT(GetLegacyEventCounts().animatorMoves, moves);
    EXPECT_GE(stateMoves, GetLegacyEventCounts().animatorMoves - moves) << "a state move beside each";
    EXPECT_EQ(mover->GetTransform()->GetPosition(), start) << "the root motion stays taken over";

    walker->SetStateMachineBehaviours(dynamic_array<PPtr<MonoBehaviour>>(kMemTempAlloc),
                                      StateMachineBehaviourVectorDescription());
    animator->SetRuntimeAnimatorController(nullptr);
    animator->SetRuntimeAnimatorController(walker);
    animator->SetBool(Hash("Walk"), false);
    GetStateLoggerLog().clear();
    DestroyObject(logger);
    DestroyObject(script);
}

// "Mover" plays Walker under Demo.RootMoveProbe, which handles "OnAnimatorMove": every first pass calls
// it once and the animator moves its root neither by the motion nor by its curves. Without the script the
// same animator moves by the Walk state's root motion.
TEST(AnimatorCulling, AScriptHandlingOnAnimatorMoveTakesTheRootMotionOver)
{
    GameObject* mover = FindGameObject("Mover");
    ASSERT_NE(mover, nullptr);
    Animator* animator = mover->QueryComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_TRUE(mover->WillHandleMessage(kOnAnimatorMove)) << "the probe script handles the message";
    ASSERT_NE(mover->GetWantedMessageFlags() & kSupportsAnimatorMove, 0u) << "so say the message bits";
    animator->SetApplyRootMotion(true);
    Clocked clock(10.0);
    ASSERT_EQ(animator->SetBool(Hash("Walk"), true), kParameterDone);
    const Vector3f start = mover->GetTransform()->GetPosition();
    const int moves = GetLegacyEventCounts().animatorMoves;
    for (int i = 0; i < 6; ++i)
        clock.Frame(0.1);
    EXPECT_EQ(GetLegacyEventCounts().animatorMoves, moves + 6) << "one call a frame";
    EXPECT_EQ(mover->GetTransform()->GetPosition(), start) << "the script took the motion over";

    // The same animator without a receiver: the Walk state's root motion moves it along z.
    Torvo::Component* probe = nullptr;
    for (int32_t i = 0; i < mover->GetComponentCount(); ++i)
        if (mover->GetComponentPtrAtIndex(i)->GetClassID() != Animator::kClassID &&
            mover->GetComponentPtrAtIndex(i)->GetClassID() != Transform::kClassID)
            probe = mover->GetComponentPtrAtIndex(i);
    ASSERT_NE(probe, nullptr);
    DestroyObject(probe);
    ASSERT_FALSE(mover->WillHandleMessage(kOnAnimatorMove));
    ASSERT_EQ(mover->GetWantedMessageFlags() & kSupportsAnimatorMove, 0u);
    for (int i = 0; i < 3; ++i)
        clock.Frame(0.1);
    EXPECT_GT(mover->GetTransform()->GetPosition().z - start.z, 0.15f);
    EXPECT_EQ(GetLegacyEventCounts().animatorMoves, moves + 6);
    animator->SetBool(Hash("Walk"), false);
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<animator_bundle::Environment, &animator_bundle::s_Scratch,
                                   animator_bundle::kScratchTemplate>();
}
