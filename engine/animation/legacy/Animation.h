#pragma once
// Animation (class 111): the legacy animation component. It plays clips by name on the transform
// hierarchy of its game object: one AnimationState per listed clip, built on first lookup, a default
// clip, a wrap mode for clips that have none, and a culling rule. The component joins the frame or the
// fixed-step update list while it has states to advance.
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/animation/clips/AnimationState.h"
#include "engine/animation/legacy/LegacyCurveBinding.h"
#include "engine/core/utilities/EngineString.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/PPtr.h"

#include <cstdint>
#include <vector>

class Animation;
class GameObject;
class Renderer;
class Transform;

// One animated property of the component: what its curves write and which cached states have one.
struct LegacyBoundCurve
{
    BoundCurve bound;
    int32_t targetInstanceID = 0;
    uint32_t stateMask = 0;
};

// Writes one blended float into a bound property (fields, bools, the active flag, custom bindings, and
// material properties through the renderer's own copy of the material).
void ApplyBoundFloat(const LegacyBoundCurve& curve, float value);

// The two update lists a component may sit in.
enum class AnimationUpdateList : int32_t
{
    kNone = -1,
    kFrame = 0,
    kFixed = 1,
};

// Membership of one component in one update list (intrusive, doubly linked).
struct AnimationListNode
{
    AnimationListNode* previous = nullptr;
    AnimationListNode* next = nullptr;
    Animation* owner = nullptr;
    AnimationUpdateList list = AnimationUpdateList::kNone;
    // Waiting in the pass that runs the list right now.
    bool running = false;
};

// One play waiting in the component's queue for its layer to finish.
struct QueuedPlay
{
    int32_t playMode = 0;
    int32_t reserved = 0;
    float fadeLength = 0.0f;
    AnimationState* state = nullptr;
};

class Animation : public Behaviour
{
    TORVO_DECLARE_CLASS(Animation, Behaviour, 111)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    // Culling types; stored 2 and 3 read as kCullBasedOnRenderers.
    enum CullingType : int32_t
    {
        kCullAlwaysAnimate = 0,
        kCullBasedOnRenderers = 1,
    };
    // Bits of the dirty flags.
    enum DirtyFlags : uint32_t
    {
        kDirtyBindings = 1,
        kDirtySort = 2,
    };

    Animation(MemoryLabel label, CreationRegistration mode);
    ~Animation() override;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t deactivationMode) override;
    void AddToManager() override { UpdateListMembership(); }
    void RemoveFromManager() override { LeaveUpdateList(); }

    // Builds one state per listed legacy clip when there are none yet.
    void EnsureStates();
    // Lists a clip (a copy of it when renamed or cut to a frame range) and, when states exist, replaces
    // the state of that name.
    void AddClip(AnimationClip* clip, const EngineString& newName, int32_t firstFrame, int32_t lastFrame,
                 bool addLoopFrame);
    static constexpr int32_t kAllFramesFirst = INT32_MIN;
    static constexpr int32_t kAllFramesLast = INT32_MAX;

    // Lookups; each builds the states first.
    AnimationState* GetState(const EngineString& name);
    size_t GetStateCount();
    AnimationState* GetStateAtIndex(size_t index);
    const std::vector<AnimationState*>& GetStates() const { return m_States; }

    // Play modes: 0 affects the target's layer, bit 4 every layer; 1 queues in Play and
    // PlayDefaultAnimation.
    enum PlayMode : int32_t
    {
        kStopSameLayer = 0,
        kQueue = 1,
        kStopAll = 4,
    };

    // Plays a state by name (queued for mode 1); always true.
    bool Play(const EngineString& name, int32_t playMode);
    // Fades the named state in and the others of its layer (every layer with kStopAll) out.
    void CrossFade(const EngineString& name, float fadeLength, int32_t playMode);
    // Plays or queues the state of the default clip; false when there is none.
    bool PlayDefaultAnimation(int32_t playMode);
    bool IsPlaying(const EngineString& name);
    bool IsAnyStatePlaying() const;
    // Stops every state and empties the queue.
    void Stop();
    // Sets every state's time to 0.
    void Rewind();
    // Starts the queued plays whose layer has no time left; `started` tells that one did.
    void AdvanceQueue(bool& started);
    const std::vector<QueuedPlay>& GetQueue() const { return m_Queue; }

    // Leaves the current update list and joins the one the component's situation asks for.
    void UpdateListMembership();
    void LeaveUpdateList();
    AnimationUpdateList GetUpdateList() const { return m_ListNode.list; }
    // Stores the visibility flag and, while the world plays, rejoins the lists.
    void SetVisible(bool visible);
    bool GetVisible() const { return m_Visible; }

    AnimationClip* GetClip() const { return m_Animation; }
    void SetClip(AnimationClip* clip) { m_Animation = PPtr<AnimationClip>(clip); }
    std::vector<PPtr<AnimationClip>>& GetClips() { return m_Animations; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    // Stores the wrap mode and gives it to every existing state.
    void SetWrapMode(int32_t mode);
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool on) { m_PlayAutomatically = on; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool on) { m_AnimatePhysics = on; }
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type) { m_CullingType = (type == 2 || type == 3) ? kCullBasedOnRenderers : type; }
    uint32_t GetDirtyFlags() const { return m_DirtyFlags; }
    void ClearDirtyFlags(uint32_t bits) { m_DirtyFlags &= ~bits; }
    uint32_t GetActiveCacheCount() const { return m_ActiveCount; }

    // Collects the first renderer of every game object of the hierarchy (parent before children) for
    // culling, listening to their visibility, and recomputes the visible flag.
    void CollectRenderers();
    const std::vector<Renderer*>& GetRenderers() const { return m_Renderers; }

    // Ties every distinct curve of the states' clips to the property it drives and gives each state its
    // clip's curves by bound index.
    void RebuildBindings();
    // Drops every binding when a bound target is gone; true when they were dropped.
    bool CheckBindingTargets();
    void ReleaseBindings();
    const std::vector<LegacyBoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<Transform*>& GetAnimatedTransforms() const { return m_AnimatedTransforms; }
    uint32_t GetChangedChannels() const { return m_ChangedChannels; }

    // Advances the states to `time`, deletes finished clones, starts queued plays and writes the pose
    // when anything plays.
    void Tick(double time);
    // Writes the pose of the states at their current times.
    void Sample();
    void ApplyPose();
    bool IsTicking() const { return m_Ticking; }

    // The components in one update list, in joining order.
    static std::vector<Animation*> GetListMembers(AnimationUpdateList list);

private:
    static void RendererEvent(void* userData, Object* renderer, int32_t eventCode);
    void ReleaseRenderers();
    bool AnyRendererVisible() const;
    void FadeToState(AnimationState& target, int32_t playMode, bool dropQueued, float fadeLength);
    void QueueState(AnimationState& state);
    AnimationState* CloneStateForQueue(AnimationState& state);
    AnimationState* FindStateByClip(AnimationClip* clip);
    bool HasState(const AnimationState* state) const;
    float MeasureRemainingTime(int32_t layer) const;
    // Fills the cache of active blending states; false when more than 32 are active.
    bool RefreshActiveCache();
    void BlendCached();
    void BlendAll();
    void ApplyAdditive();
    void NotifyTransforms();
    void MarkValuesChanged(Object* target);
    AnimationState* CreateState(AnimationClip* clip, const EngineString& name, double time);
    void StatesChanged();
    void DeleteStates();

    int32_t m_WrapMode = kWrapDefault;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    bool m_Visible = false;
    int32_t m_CullingType = kCullAlwaysAnimate;
    std::vector<Transform*> m_AnimatedTransforms;
    uint32_t m_ChangedChannels = 0;
    std::vector<Renderer*> m_Renderers;
    std::vector<LegacyBoundCurve> m_BoundCurves;
    std::vector<AnimationState*> m_States;
    AnimationState* m_ActiveCache[32] = {};
    uint32_t m_ActiveCount = 0;
    bool m_Ticking = false;
    Object* m_ChangedTarget = nullptr;
    uint32_t m_DirtyFlags = 0;
    // The registry's removal count when the bound targets were last found live (see CheckBindingTargets).
    uint64_t m_CheckedRemovals = 0;
    AnimationListNode m_ListNode;
    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    std::vector<QueuedPlay> m_Queue;
};

// The player-loop hook of slots 12 (each fixed step) and 25 (each frame): ticks the components of the
// fixed-step list during a fixed step, else those of the frame list.
void RunLegacyAnimationHook();
// The player-loop slots of the hook.
constexpr int32_t kLegacyAnimationFixedHookSlot = 12;
constexpr int32_t kLegacyAnimationFrameHookSlot = 25;

// Registers class 111; its initialisation installs the former field names and the player-loop hooks.
void RegisterLegacyAnimationClassCallbacks();

// The first renderer of each game object of the hierarchy below `gameObject` (itself included), depth
// first, parents before children, children in their order; nothing without a game object.
void CollectHierarchyRenderers(GameObject* gameObject, std::vector<Renderer*>& renderers);
// Takes a destroyed renderer out of a tracked list, the last one taking its place.
void RemoveTrackedRenderer(std::vector<Renderer*>& renderers, const Object* renderer);
