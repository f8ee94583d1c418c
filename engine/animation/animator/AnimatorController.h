#pragma once
// The controller asset as it is stored: the compiled controller constant in the asset's own arena, the
// table that turns name hashes back into names, the clips the states play, the behaviours of its states
// with their index, and whether its machines may run in worker jobs.
#include "engine/animation/animator/RuntimeAnimatorController.h"
#include "engine/animation/kinemor/Memory.h"

#include <cstdint>
#include <map>
#include <string>

class AnimatorController : public RuntimeAnimatorController
{
    TORVO_DECLARE_CLASS(AnimatorController, RuntimeAnimatorController, 91)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    // The arena chains blocks of this size past the reserved one.
    static constexpr size_t kArenaBlockSize = 4096;

    AnimatorController(MemoryLabel label, CreationRegistration mode)
        : RuntimeAnimatorController(label, mode), m_Allocator(kArenaBlockSize)
    {
    }
    ~AnimatorController() override;

    // Null when none was loaded or when its indices do not fit its own tables and clip list.
    const kinemor::ControllerConstant* GetControllerConstant() override
    {
        return m_ConstantValid ? m_Controller : nullptr;
    }
    // Built from the clips after load; null before, and for a controller without a usable constant.
    AnimationSetBindings* GetAnimationSetBindings() override { return m_SetBindings; }
    const dynamic_array<PPtr<AnimationClip>>& GetClipList() const override { return m_AnimationClips; }
    const dynamic_array<PPtr<MonoBehaviour>>& GetBehaviours() const override
    {
        return m_StateMachineBehaviours;
    }
    const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    bool IsMultiThreaded() const override { return m_MultiThreadedStateMachine; }

    void CleanupBeforeDestroy() override;
    // Builds the set bindings once.
    void AfterLoad(int32_t awakeMode) override;

    // The name stored for a hash; "" for a hash the table lacks.
    std::string StringFromID(uint32_t id) const;
    // Back to the empty asset: no constant, bindings, names, clips or behaviours.
    void Clear();
    // Links the clips and builds their set bindings when a valid constant is there and none are built.
    void BuildClipBindings();

    uint32_t GetControllerSize() const { return m_ControllerSize; }
    const std::map<uint32_t, std::string>& GetStringTable() const { return m_TOS; }
    const kinemor::memory::ChainedAllocator& GetArena() const { return m_Allocator; }

    // For a constant built in code (the sample builder): records allocated from `GetArena()`, `size` the
    // stored bytes a reader reserves, the names of its hashes and the clips its leaves index.
    kinemor::memory::ChainedAllocator& GetArena() { return m_Allocator; }
    void SetBuiltController(kinemor::ControllerConstant* constant, uint32_t size,
                            std::map<uint32_t, std::string> names, const dynamic_array<PPtr<AnimationClip>>& clips);

    // The state machine behaviours of a controller made in code and the states they sit on.
    void SetStateMachineBehaviours(const dynamic_array<PPtr<MonoBehaviour>>& behaviours,
                                   const StateMachineBehaviourVectorDescription& description)
    {
        m_StateMachineBehaviours = behaviours;
        m_StateMachineBehaviourVectorDescription = description;
    }

private:
    void CheckConstant();

    // Declared so that destruction frees the behaviour list, its index, the string table, the arena and
    // then the clip list.
    dynamic_array<PPtr<AnimationClip>> m_AnimationClips = dynamic_array<PPtr<AnimationClip>>(kMemAnimation);
    kinemor::memory::ChainedAllocator m_Allocator;
    kinemor::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    std::map<uint32_t, std::string> m_TOS;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    dynamic_array<PPtr<MonoBehaviour>> m_StateMachineBehaviours =
        dynamic_array<PPtr<MonoBehaviour>>(kMemAnimation);
    bool m_MultiThreadedStateMachine = true;
    AnimationSetBindings* m_SetBindings = nullptr;
    bool m_ConstantValid = false;
};

void RegisterAnimatorControllerClassCallbacks();
