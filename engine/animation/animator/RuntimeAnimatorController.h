#pragma once
// The asset an animator plays: the compiled controller constant, the clips it plays, the set bindings of
// those clips, and the state machine behaviours attached to its states. Animators and controller playables
// link themselves to its users and hear through that link when it changes or goes away; it links itself to
// its clips.
#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/DependentList.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/PPtr.h"
#include "engine/serialize/SerializeTraits.h"

#include <cstdint>
#include <map>

class AnimationClip;
class MonoBehaviour;
struct AnimationSetBindings;

namespace kinemor
{
struct ControllerConstant;
}

// Which behaviours sit on a state of a layer: a range of the index list, whose entries index the
// controller's behaviour list.
struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = -1;

    DECLARE_SERIALIZE_NO_PPTR(StateKey)

    friend bool operator<(const StateKey& a, const StateKey& b)
    {
        return a.m_StateID != b.m_StateID ? a.m_StateID < b.m_StateID : a.m_LayerIndex < b.m_LayerIndex;
    }
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;

    DECLARE_SERIALIZE_NO_PPTR(StateRange)
};

struct StateMachineBehaviourVectorDescription
{
    std::map<StateKey, StateRange> m_StateMachineBehaviourRanges;
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices = dynamic_array<uint32_t>(kMemDynamicArray);

    DECLARE_SERIALIZE_NO_PPTR(StateMachineBehaviourVectorDescription)
};

template <class TransferFunction> inline void StateKey::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_StateID);
    TRANSFER(m_LayerIndex);
}

template <class TransferFunction> inline void StateRange::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_StartIndex);
    TRANSFER(m_Count);
}

template <class TransferFunction>
inline void StateMachineBehaviourVectorDescription::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_StateMachineBehaviourRanges);
    TRANSFER(m_StateMachineBehaviourIndices);
}

// The positions of the index list that hold the behaviours of a state (or state machine) of a layer:
// [m_Begin, m_End), empty when the description has no entry for it. A stored range reaching past the
// index list is cut at its end.
struct BehaviourIndexSpan
{
    uint32_t m_Begin = 0;
    uint32_t m_End = 0;
};
BehaviourIndexSpan FindStateBehaviours(const StateMachineBehaviourVectorDescription& description,
                                       uint32_t stateID, int32_t layerIndex);

class RuntimeAnimatorController : public NamedObject
{
    TORVO_DECLARE_CLASS(RuntimeAnimatorController, NamedObject, 93)

public:
    RuntimeAnimatorController(MemoryLabel label, CreationRegistration mode)
        : NamedObject(label, mode), m_Users(this), m_Dependencies(this)
    {
    }
    ~RuntimeAnimatorController() override {}

    // Tells every user "OnDidModifyAnimatorController", then dissolves both link lists.
    void CleanupBeforeDestroy() override;

    // Null when the asset holds no usable constant.
    virtual const kinemor::ControllerConstant* GetControllerConstant() = 0;
    virtual AnimationSetBindings* GetAnimationSetBindings() = 0;
    virtual const dynamic_array<PPtr<AnimationClip>>& GetClipList() const = 0;
    virtual const dynamic_array<PPtr<MonoBehaviour>>& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const = 0;
    // Whether the state machines may be evaluated in worker jobs.
    virtual bool IsMultiThreaded() const = 0;
    virtual void* GetReservedPointer() const { return nullptr; }

    // Links this controller with every live clip of its list, anew.
    void RebuildDependencies();
    DependentList& GetUsers() { return m_Users; }
    int32_t GetDependencyCount() const { return m_Dependencies.GetCount(); }

protected:
    DependentList m_Users;
    DependentList m_Dependencies;
};
