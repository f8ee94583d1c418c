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

// Readers and the stream writer place an empty constant in the asset's arena when there is none,
// reserving the stored constant size first. That size comes from the file, so it only hints: it is capped
// at the bytes the reader has left. The type tree is built from a default constant; the constant holds no
// references.
template <class TransferFunction> void AnimatorController::TransferConstant(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else if constexpr (TransferFunction::IsTypeTreeWriter())
    {
        kinemor::ControllerConstant constant;
        transfer.Transfer(constant, "m_Controller");
    }
    else
    {
        void* const previousUserData = transfer.GetUserData();
        transfer.SetUserData(static_cast<kinemor::memory::Allocator*>(&m_Allocator));
        if (m_Controller == nullptr)
        {
            size_t reserve = m_ControllerSize;
            if constexpr (TransferFunction::IsReading())
                reserve = std::min(reserve, kinemor::ReaderBytesLeft(transfer));
            m_Allocator.Reserve(reserve);
            if (void* memory = m_Allocator.Allocate(sizeof(kinemor::ControllerConstant), 8))
                m_Controller = new (memory) kinemor::ControllerConstant();
        }
        if (m_Controller != nullptr)
            transfer.Transfer(*m_Controller, "m_Controller");
        else if constexpr (!TransferFunction::IsSafeBinaryReader())
        {
            // Without memory for it the stored constant is still read past (and dropped); a writer writes
            // an empty one.
            transfer.SetUserData(nullptr);
            kinemor::ControllerConstant dropped;
            transfer.Transfer(dropped, "m_Controller");
        }
        transfer.SetUserData(previousUserData);
    }
}

template <class TransferFunction> void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Align();
    TRANSFER(m_ControllerSize);
    TransferConstant(transfer);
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
    RegisterClassCallbacks(AnimatorController::kClassID, &AnimatorController::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}
