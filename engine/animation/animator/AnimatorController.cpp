/*
 * Reads a controller asset, checks its constant against the clip list and builds the clip bindings
 * that animators play from. Loading goes through Transfer, which ends in CheckConstant, then
 * AfterLoad, which calls BuildClipBindings; a controller made in code reaches the same two steps
 * through SetBuiltController. The constant and the bindings depend on the asset's arena, so Clear
 * takes them down together. Clip change messages are passed on to the controller's users.
 */
#include "engine/animation/animator/AnimatorController.h"

#include "engine/animation/bindings/AnimationSetBindings.h"

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/kinemor/BlobTransfer.h"
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/serialize/SerializeTraitsMap.h"

#include <algorithm>
#include <new>

TORVO_IMPLEMENT_CLASS(AnimatorController, "AnimatorController")

template <class TransferFunction> void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Align();
    // The size goes first because the arena transfer that follows takes it as an argument.
    TRANSFER(m_ControllerSize);
    kinemor::TransferArenaRoot(transfer, m_Allocator, m_Controller, m_ControllerSize, 8, "m_Controller");
    TRANSFER(m_TOS);
    TRANSFER(m_AnimationClips);
    TRANSFER(m_StateMachineBehaviourVectorDescription);
    TRANSFER(m_StateMachineBehaviours);
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", kMetaFlagHidden);
    transfer.Align();
    // Checked once, here: a constant whose indices leave its tables or its clip list is never played.
    if constexpr (TransferFunction::IsReading())
        CheckConstant();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AnimatorController)

AnimatorController::~AnimatorController()
{
    Clear();
}

void AnimatorController::CleanupBeforeDestroy()
{
    Clear();
    Super::CleanupBeforeDestroy();
}

void AnimatorController::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    BuildClipBindings();
}

void AnimatorController::CheckConstant()
{
    // The clip count is part of the test, so both callers run this after the clip list is filled:
    // with 3 clips, a leaf that indexes clip 3 lies outside the list.
    m_ConstantValid = m_Controller != nullptr &&
                      kinemor::IsControllerConstantValid(*m_Controller, uint32_t(m_AnimationClips.size()));
    if (m_ConstantValid)
        kinemor::MarkCheckedNeighbourLists(*m_Controller);
}

void AnimatorController::BuildClipBindings()
{
    // Bindings are built once and kept until Clear resets the pointer, so a repeated call returns
    // at once; a missing or rejected constant gets none.
    if (m_SetBindings != nullptr || !m_ConstantValid)
        return;
    RebuildDependencies();
    m_SetBindings = CreateControllerAnimationSetBindings(m_Controller, m_AnimationClips.data(),
                                                         uint32_t(m_AnimationClips.size()), m_Allocator);
}

std::string AnimatorController::StringFromID(uint32_t id) const
{
    const auto found = m_TOS.find(id);
    return found != m_TOS.end() ? found->second : std::string();
}

void AnimatorController::Clear()
{
    // The bindings go first, while the arena they were created with and the constant they were
    // built from still exist. Both pointers are null afterwards, so the second Clear, from the
    // destructor after CleanupBeforeDestroy, finds no bindings to destroy.
    if (m_SetBindings != nullptr)
        DestroyAnimationSetBindings(m_SetBindings, m_Allocator);
    m_SetBindings = nullptr;
    m_Controller = nullptr;
    m_ConstantValid = false;
    m_TOS.clear();
    m_Allocator.ReleaseAll();
    m_AnimationClips.clear();
    m_StateMachineBehaviours.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.clear();
    m_MultiThreadedStateMachine = true;
}

void AnimatorController::SetBuiltController(kinemor::ControllerConstant* constant, uint32_t size,
                                            std::map<uint32_t, std::string> names,
                                            const dynamic_array<PPtr<AnimationClip>>& clips)
{
    m_Controller = constant;
    m_ControllerSize = size;
    m_TOS = std::move(names);
    m_AnimationClips = clips;
    CheckConstant();
    BuildClipBindings();
}

namespace
{
// A clip of the controller changed or went away: every animator and playable that uses the controller
// throws its bindings away and binds again at its next update.
void PassMotionChangeToUsers(Object* receiver, int32_t, MessageData&)
{
    // The users get a fresh message record; the data of the clip's own message is not passed on.
    MessageData data;
    static_cast<AnimatorController*>(receiver)->GetUsers().SendToAll(kOnDidModifyAnimatorController, data);
}

void AnimatorControllerClassInitialize()
{
    // Both messages share one handler because a changed and a deleted clip call for the same
    // rebinding.
    for (const EngineMessage* message : {&kOnDidModifyMotion, &kOnDidDeleteMotion})
        RegisterMessageCallback(AnimatorController::kClassID, *message, &PassMotionChangeToUsers, 0);
}
} // namespace

void RegisterAnimatorControllerClassCallbacks()
{
    RegisterClassCallbacks(AnimatorController::kClassID, &AnimatorController::RegisterClassInfoStatic,
                           &AnimatorControllerClassInitialize, nullptr, nullptr);
}
