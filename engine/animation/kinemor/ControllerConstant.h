#pragma once
// The records of an animator controller's constant: layers, state machines, states, transitions with their
// conditions, selectors and blend trees. They are plain, read-only, relocatable records linked by offset
// pointers, all allocated from the controller's arena in read order; fields are in their stored order and
// start at the defaults that a safe read keeps for a field the stored data lacks.
#include "engine/animation/kinemor/BlobTransfer.h"
#include "engine/animation/kinemor/HumanPose.h"
#include "engine/animation/kinemor/ValueArray.h"
#include "engine/core/math/Vector2.h"
#include "engine/serialize/MathSerializeTraits.h"
#include "engine/serialize/SerializeUtility.h"

#include <cstdint>
#include <vector>

namespace kinemor
{
// A destination of 30000 or more names a selector of the machine rather than a state.
constexpr uint32_t kSelectorStateEncoding = 30000;
constexpr uint32_t kNoBlendEvent = 0xFFFFFFFF;
constexpr uint32_t kNoClip = 0xFFFFFFFF;

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0;

    DECLARE_SERIALIZE_NO_PPTR(SkeletonMaskElement)
};

struct SkeletonMask
{
    OffsetArray<SkeletonMaskElement> m_Data;

    DECLARE_SERIALIZE_NO_PPTR(SkeletonMask)
};

struct Blend1dDataConstant
{
    OffsetArray<float> m_ChildThresholdArray;

    DECLARE_SERIALIZE_NO_PPTR(Blend1dDataConstant)
};

struct MotionNeighborList
{
    OffsetArray<uint32_t> m_NeighborArray;

    DECLARE_SERIALIZE_NO_PPTR(MotionNeighborList)
};

struct Blend2dDataConstant
{
    OffsetArray<Vector2f> m_ChildPositionArray;
    OffsetArray<float> m_ChildMagnitudeArray;
    OffsetArray<Vector2f> m_ChildPairVectorArray;
    OffsetArray<float> m_ChildPairAvgMagInvArray;
    OffsetArray<MotionNeighborList> m_ChildNeighborListArray;
    // Not stored: set by MarkCheckedNeighbourLists when every neighbour list of the node names other
    // children of it only, so the weights read the lists without checking them again.
    bool m_NeighboursChecked = false;

    DECLARE_SERIALIZE_NO_PPTR(Blend2dDataConstant)
};

struct BlendDirectDataConstant
{
    OffsetArray<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;

    DECLARE_SERIALIZE_NO_PPTR(BlendDirectDataConstant)
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = 0;
    uint32_t m_BlendEventID = kNoBlendEvent;
    uint32_t m_BlendEventYID = kNoBlendEvent;
    OffsetArray<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    uint32_t m_ClipID = kNoClip;
    float m_Duration = 0;
    float m_CycleOffset = 0;
    bool m_Mirror = false;

    DECLARE_SERIALIZE_NO_PPTR(BlendTreeNodeConstant)
};

struct BlendTreeConstant
{
    OffsetArray<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    DECLARE_SERIALIZE_NO_PPTR(BlendTreeConstant)
};

struct ConditionConstant
{
    uint32_t m_ConditionMode = 1;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0;
    float m_ExitTime = 0;

    DECLARE_SERIALIZE_NO_PPTR(ConditionConstant)
};

struct TransitionConstant
{
    OffsetArray<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    int32_t m_InterruptionSource = 0;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;

    DECLARE_SERIALIZE_NO_PPTR(TransitionConstant)
};

struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    OffsetArray<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

    DECLARE_SERIALIZE_NO_PPTR(SelectorTransitionConstant)
};

struct SelectorStateConstant
{
    OffsetArray<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;

    DECLARE_SERIALIZE_NO_PPTR(SelectorStateConstant)
};

// The clip IDs of one motion set of a state stored before version 3; only the safe reader meets them.
struct LeafInfoConstant
{
    std::vector<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;

    DECLARE_SERIALIZE_NO_PPTR(LeafInfoConstant)
};

template <class TransferFunction> void LeafInfoConstant::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_IDArray);
    TRANSFER(m_IndexOffset);
}

struct StateConstant
{
    OffsetArray<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    OffsetArray<int32_t> m_BlendTreeConstantIndexArray;
    OffsetArray<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1;
    float m_CycleOffset = 0;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    DECLARE_SERIALIZE_NO_PPTR(StateConstant)

private:
    template <class TransferFunction> void ConvertLeafInfos(TransferFunction& transfer);
};

struct StateMachineConstant
{
    OffsetArray<OffsetPtr<StateConstant>> m_StateConstantArray;
    OffsetArray<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    OffsetArray<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;

    DECLARE_SERIALIZE_NO_PPTR(StateMachineConstant)
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = 0;
    float m_DefaultWeight = 0;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    DECLARE_SERIALIZE_NO_PPTR(LayerConstant)
};

struct ControllerConstant
{
    OffsetArray<OffsetPtr<LayerConstant>> m_LayerArray;
    OffsetArray<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    DECLARE_SERIALIZE_NO_PPTR(ControllerConstant)
};

template <class TransferFunction> void SkeletonMaskElement::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_PathHash);
    TRANSFER(m_Weight);
}

template <class TransferFunction> void SkeletonMask::Transfer(TransferFunction& transfer)
{
    TransferBlobArray(transfer, m_Data, "m_Data");
}

template <class TransferFunction> void Blend1dDataConstant::Transfer(TransferFunction& transfer)
{
    TransferBlobArray(transfer, m_ChildThresholdArray, "m_ChildThresholdArray");
}

template <class TransferFunction> void MotionNeighborList::Transfer(TransferFunction& transfer)
{
    TransferBlobArray(transfer, m_NeighborArray, "m_NeighborArray");
}

template <class TransferFunction> void Blend2dDataConstant::Transfer(TransferFunction& transfer)
{
    TransferBlobArray(transfer, m_ChildPositionArray, "m_ChildPositionArray");
    TransferBlobArray(transfer, m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
    TransferBlobArray(transfer, m_ChildPairVectorArray, "m_ChildPairVectorArray");
    TransferBlobArray(transfer, m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
    TransferBlobArray(transfer, m_ChildNeighborListArray, "m_ChildNeighborListArray");
}

template <class TransferFunction> void BlendDirectDataConstant::Transfer(TransferFunction& transfer)
{
    TransferBlobArray(transfer, m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray");
    TRANSFER(m_NormalizedBlendValues);
    transfer.Align();
}

template <class TransferFunction> void BlendTreeNodeConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(m_BlendType);
    TRANSFER(m_BlendEventID);
    TRANSFER(m_BlendEventYID);
    TransferBlobArray(transfer, m_ChildIndices, "m_ChildIndices");
    TransferOffsetPtr<8>(transfer, m_Blend1dData, "m_Blend1dData");
    TransferOffsetPtr<8>(transfer, m_Blend2dData, "m_Blend2dData");
    TransferOffsetPtr<8>(transfer, m_BlendDirectData, "m_BlendDirectData");
    TRANSFER(m_ClipID);
    TRANSFER(m_Duration);
    TRANSFER(m_CycleOffset);
    TRANSFER(m_Mirror);
    transfer.Align();
    // Version 1 held the thresholds on the node.
    if constexpr (TransferFunction::IsSafeBinaryReader())
        if (transfer.IsVersionAtMost(1))
        {
            if (m_Blend1dData.IsNull())
                m_Blend1dData.Set(AllocateBlobElements<Blend1dDataConstant>(BlobAllocator(transfer), 1, 8));
            if (Blend1dDataConstant* data = m_Blend1dData.Get())
                TransferBlobArray(transfer, data->m_ChildThresholdArray, "m_ChildThresholdArray");
        }
}

template <class TransferFunction> void BlendTreeConstant::Transfer(TransferFunction& transfer)
{
    TransferRecordArray<8>(transfer, m_NodeArray, "m_NodeArray");
}

template <class TransferFunction> void ConditionConstant::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_ConditionMode);
    TRANSFER(m_EventID);
    TRANSFER(m_EventThreshold);
    TRANSFER(m_ExitTime);
}

template <class TransferFunction> void TransitionConstant::Transfer(TransferFunction& transfer)
{
    TransferRecordArray<4>(transfer, m_ConditionConstantArray, "m_ConditionConstantArray");
    TRANSFER(m_DestinationState);
    TRANSFER(m_FullPathID);
    TRANSFER(m_ID);
    TRANSFER(m_UserID);
    TRANSFER(m_TransitionDuration);
    TRANSFER(m_TransitionOffset);
    TRANSFER(m_ExitTime);
    TRANSFER(m_HasExitTime);
    TRANSFER(m_HasFixedDuration);
    transfer.Align();
    TRANSFER(m_InterruptionSource);
    TRANSFER(m_OrderedInterruption);
    TRANSFER(m_CanTransitionToSelf);
    transfer.Align();
}

template <class TransferFunction> void SelectorTransitionConstant::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Destination);
    TransferRecordArray<4>(transfer, m_ConditionConstantArray, "m_ConditionConstantArray");
}

template <class TransferFunction> void SelectorStateConstant::Transfer(TransferFunction& transfer)
{
    TransferRecordArray<8>(transfer, m_TransitionConstantArray, "m_TransitionConstantArray");
    TRANSFER(m_FullPathID);
    TRANSFER(m_IsEntry);
    transfer.Align();
}

template <class TransferFunction> void StateConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    TransferRecordArray<8>(transfer, m_TransitionConstantArray, "m_TransitionConstantArray");
    TransferBlobArray(transfer, m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
    TransferRecordArray<8>(transfer, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
    TRANSFER(m_NameID);
    TRANSFER(m_PathID);
    TRANSFER(m_FullPathID);
    TRANSFER(m_TagID);
    TRANSFER(m_SpeedParamID);
    TRANSFER(m_MirrorParamID);
    TRANSFER(m_CycleOffsetParamID);
    TRANSFER(m_Speed);
    TRANSFER(m_CycleOffset);
    TRANSFER(m_IKOnFeet);
    TRANSFER(m_WriteDefaultValues);
    TRANSFER(m_Loop);
    TRANSFER(m_Mirror);
    transfer.Align();
    if constexpr (TransferFunction::IsSafeBinaryReader())
    {
        // Version 1 started every cycle at 0.
        if (transfer.IsVersionAtMost(1))
            m_CycleOffset = 0;
        if (transfer.IsVersionAtMost(2))
            ConvertLeafInfos(transfer);
    }
}

// Before version 3 the leaves named their clips by ID and each motion set listed its IDs: a leaf takes the
// index offset of the set plus the ID's position, the last match winning; an ID in no set stays. The index
// array takes one entry per set (entries that were not stored are -1).
template <class TransferFunction> void StateConstant::ConvertLeafInfos(TransferFunction& transfer)
{
    std::vector<LeafInfoConstant> leafInfos;
    transfer.Transfer(leafInfos, "m_LeafInfoArray");
    const uint32_t sets = static_cast<uint32_t>(leafInfos.size());
    if (sets != m_BlendTreeConstantIndexArray.count)
    {
        int32_t* indices = AllocateBlobElements<int32_t>(BlobAllocator(transfer), sets, 4);
        for (uint32_t k = 0; indices != nullptr && k < sets; ++k)
            indices[k] = k < m_BlendTreeConstantIndexArray.count ? m_BlendTreeConstantIndexArray[k] : -1;
        m_BlendTreeConstantIndexArray.count = indices != nullptr ? sets : 0;
        m_BlendTreeConstantIndexArray.data.Set(indices);
    }
    for (const OffsetPtr<BlendTreeConstant>& tree : m_BlendTreeConstantArray)
    {
        if (tree.IsNull())
            continue;
        for (const OffsetPtr<BlendTreeNodeConstant>& node : tree.Get()->m_NodeArray)
        {
            if (node.IsNull())
                continue;
            const uint32_t stored = node.Get()->m_ClipID;
            for (const LeafInfoConstant& info : leafInfos)
                for (size_t l = 0; l < info.m_IDArray.size(); ++l)
                    if (info.m_IDArray[l] == stored)
                        node.Get()->m_ClipID = info.m_IndexOffset + static_cast<uint32_t>(l);
        }
    }
}

template <class TransferFunction> void StateMachineConstant::Transfer(TransferFunction& transfer)
{
    TransferRecordArray<8>(transfer, m_StateConstantArray, "m_StateConstantArray");
    TransferRecordArray<8>(transfer, m_AnyStateTransitionConstantArray, "m_AnyStateTransitionConstantArray");
    TransferRecordArray<8>(transfer, m_SelectorStateConstantArray, "m_SelectorStateConstantArray");
    TRANSFER(m_DefaultState);
    TRANSFER(m_MotionSetCount);
}

template <class TransferFunction> void LayerConstant::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_StateMachineIndex);
    TRANSFER(m_StateMachineMotionSetIndex);
    TRANSFER(m_BodyMask);
    TransferOffsetPtr<8>(transfer, m_SkeletonMask, "m_SkeletonMask");
    TRANSFER(m_Binding);
    transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
    TRANSFER(m_DefaultWeight);
    TRANSFER(m_IKPass);
    TRANSFER(m_SyncedLayerAffectsTiming);
    transfer.Align();
}

template <class TransferFunction> void ControllerConstant::Transfer(TransferFunction& transfer)
{
    TransferRecordArray<8>(transfer, m_LayerArray, "m_LayerArray");
    TransferRecordArray<8>(transfer, m_StateMachineArray, "m_StateMachineArray");
    TransferOffsetPtr<8>(transfer, m_Values, "m_Values");
    TransferOffsetPtr<8>(transfer, m_DefaultValues, "m_DefaultValues");
}
// Whether every index of the constant lands inside what it indexes: layers to machines and their motion
// sets, default states, transition and selector destinations, blend-tree indices, node children and leaf
// clips (below `clipCount`), and the value slots of the parameters. Checked once after a load.
bool IsControllerConstantValid(const ControllerConstant& controller, uint32_t clipCount);
// Sets the freeform nodes' m_NeighboursChecked where every neighbour list names children of the node below
// its child count and never the child it belongs to; once, after the constant is found valid.
void MarkCheckedNeighbourLists(ControllerConstant& controller);
} // namespace kinemor
