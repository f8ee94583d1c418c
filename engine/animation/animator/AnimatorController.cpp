#include "engine/animation/animator/AnimatorController.h"

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/kinemor/BlobTransfer.h"
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/objects/ClassRegistry.h"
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
    TRANSFER(m_ControllerSize);
    kinemor::TransferArenaRoot(transfer, m_Allocator, m_Controller, m_ControllerSize, 8, "m_Controller");
    TRANSFER(m_TOS);
    TRANSFER(m_AnimationClips);
    TRANSFER(m_StateMachineBehaviourVectorDescription);
    TRANSFER(m_StateMachineBehaviours);
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", kMetaFlagHidden);
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AnimatorController)

void RegisterAnimatorControllerClassCallbacks()
{
    RegisterClassCallbacks(AnimatorController::kClassID, &AnimatorController::RegisterClassInfoStatic,
                           nullptr, nullptr, nullptr);
}
