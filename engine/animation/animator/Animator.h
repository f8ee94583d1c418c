#pragma once
// The animator: the director player that animates its game object's hierarchy from a controller asset. It
// owns a controller playable for its controller, which the director's prepare walk advances; each frame
// its first pass evaluates the tree into its evaluation output, fires the clips' events and moves the root
// by the root motion, and its second pass writes the values through the animator's bindings. Bindings are
// built when first needed and only thrown away when something they depend on changes.
// An animator without a transform hierarchy writes no transforms: its second pass builds the global pose
// of its avatar's skeleton (a skeleton made from the hierarchy below it when the avatar holds none), which
// skinned meshes read through the skin-matrix job; such jobs go in the animator's job fence, which the
// animator waits for before it changes the pose or its bindings.
#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/animator/AnimatorSkinMatrices.h"
#include "engine/animation/kinemor/Memory.h"
#include "engine/animation/kinemor/Workspace.h"
#include "engine/animation/playables/AnimationPlayable.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/DependentList.h"
#include "engine/objects/PPtr.h"

#include <cstdint>
#include <vector>

class AnimatorControllerPlayable;
namespace TorvoEngine
{
struct AnimatorStateInfo;
struct AnimatorClipInfo;
} // namespace TorvoEngine
using AnimatorStateInfoRecord = TorvoEngine::AnimatorStateInfo;
using AnimatorClipInfoRecord = TorvoEngine::AnimatorClipInfo;
class Avatar;
class Renderer;
class RuntimeAnimatorController;
struct AnimationSetBindings;
struct AnimatorBindings;
struct ClipEventRequest;

class Animator : public DirectorPlayer, public IAnimatorPoseSource
{
    TORVO_DECLARE_CLASS(Animator, DirectorPlayer, 95)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    enum CullingMode : int32_t
    {
        kCullAlways = 0,
        kCullSkipWriteWhenInvisible = 1,
        kCullSkipAllWhenInvisible = 2,
    };
    enum UpdateMode : int32_t
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaled = 2,
    };

    Animator(MemoryLabel label, CreationRegistration mode);
    ~Animator() override;

    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    void Reset() override;
    void Deactivate(int32_t deactivationMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void GetStageCallbacks(std::vector<DirectorStageCallbackEntry>& list) override;
    void OnTopologyChanged(const FrameData& frame, Playable* root, int32_t port) override;
    int32_t GetTimeUpdateMode() const override;
    void Play(Playable* root, void* playerData) override;
    void ApplyUpdateStage() override;

    // Builds the bindings, the controller playable and the evaluation constant; needs an active object.
    void Rebind();
    // Throws every binding away; the next pass rebuilds them.
    void ClearBindings();
    // The script class tables go away: the bindings built from them are freed (the next pass binds again).
    void OnGlobalReset();
    // Rebinds when not bound; copies the speed into the controller; answers whether it is bound.
    bool EnsureBound();
    void SetActivePlayable(AnimationPlayable* playable);
    void OnTransformChanged(int32_t mask);

    // The skeleton's global pose for the skin-matrix job: the last second pass's when it built one, else a
    // temporary pose of the avatar's default pose under the animator's root (to be released); no pose
    // without an avatar skeleton. Safe on a worker while the job sits in the animator's fence.
    AnimatorGlobalPose GetGlobalPose(int32_t rootIndex) override;
    void ReleaseGlobalPose(kinemor::SkeletonMatrixPose* pose) override;
    JobFence& GetJobFence() { return m_JobFence; }
    bool IsSkeletonPoseReady() const { return m_SkeletonPoseOutputReady; }

    // The two passes of a frame over the animators of a stage.
    static void UpdateFirstPass(std::vector<OutputEntry>& entries);
    static void UpdateSecondPass(std::vector<OutputEntry>& entries);

    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    Avatar* GetAvatar() const;
    // The avatar's constant, binding the avatar first when the animator is not yet initialised; null
    // without an avatar or a constant.
    const kinemor::AvatarConstant* GetAvatarConstant();
    void SetAvatar(Avatar* avatar);
    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode);
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    // False once the hierarchy is optimised away: skinned meshes then take their bones from the skeleton pose.
    void SetHasTransformHierarchy(bool has) { m_HasTransformHierarchy = has; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    bool IsVisible() const { return m_Visible; }
    // The renderers' visibility came or went (main thread only: scripts may run). Becoming visible makes
    // the pose current at once and, with culling mode 2, plays the controller again.
    void SetVisible(bool visible);
    // Tracks the first renderer of every object of the hierarchy (none with culling mode 0).
    void RecomputeRenderers();
    bool AnyRendererVisible() const;
    void ClearRenderers();
    void OnComponentAdded(Torvo::Component* component);
    const std::vector<Renderer*>& GetRenderers() const { return m_Renderers; }
    // The renderers whose material properties the bindings animate (each once), by instance ID; at
    // deactivation each still there drops the property sheet the animation wrote into it.
    const std::vector<int32_t>& GetMaterialRenderers() const { return m_MaterialRenderers; }
    void ReleaseMaterialRenderers();
    bool IsBound() const { return m_Initialized && m_Bindings != nullptr; }
    // An avatar with a human description: the evaluation gives human poses, and the second pass prepares,
    // solves and retargets them onto the avatar's skeleton before the transforms are written.
    bool IsHumanoid() const { return m_Humanoid; }
    // The avatar steps' records (root pose, feet, pivot; the human skeleton poses), null unless humanoid.
    const kinemor::AvatarMemory& GetAvatarMemory() const { return m_AvatarMemory; }
    const kinemor::AvatarWorkspace* GetAvatarWorkspace() const { return m_AvatarWorkspace; }
    // The avatar skeleton's local pose the last humanoid second pass built (node 0 the root pose).
    const kinemor::SkeletonPose* GetAvatarSkeletonPose() const { return m_AvatarPose; }
    // An inverse-kinematics goal (0 left foot, 1 right foot, 2 left hand, 3 right hand) for this frame's
    // solve, in world space. Only inside "OnAnimatorIK" (false elsewhere, for a bad goal, or when not
    // humanoid).
    bool SetIKGoal(int32_t goal, const Vector3f& position, float positionWeight);
    // Set while an "OnAnimatorIK" pass runs.
    bool InIKPass() const; // the IK pass bit

    // The controller playable that answers the parameter and state queries: the first one below the
    // active playable; null when none.
    AnimatorControllerPlayable* GetControllerPlayable();
    const AnimatorBindings* GetBindings() const { return m_Bindings; }
    const kinemor::EvaluationOutput* GetEvaluationOutput() const { return m_Output; }
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const dynamic_array<int32_t>* GetBehaviourList() const;

    // Parameter access and state queries, answered by the first controller playable. The statuses are
    // the controller playable's, 64 when there is none.
    uint32_t SetTrigger(uint32_t id);
    uint32_t ResetTrigger(uint32_t id);
    uint32_t SetBool(uint32_t id, bool value);
    uint32_t GetBool(uint32_t id, bool& value);
    uint32_t SetFloat(uint32_t id, float value);
    uint32_t GetFloat(uint32_t id, float& value);
    uint32_t SetInteger(uint32_t id, int32_t value);
    uint32_t GetInteger(uint32_t id, int32_t& value);
    // Reports the message of a failed access by name: 2, 4 and 16 have one; other statuses say nothing.
    void ReportParameterError(uint32_t status, const char* name) const;
    int32_t GetLayerCount();
    float GetLayerWeight(int32_t layer);
    bool GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfoRecord& info);
    bool GetAnimatorClipInfo(int32_t layer, bool current, std::vector<AnimatorClipInfoRecord>& infos);

    static constexpr int32_t kTypeVersion = 3;

private:
    void BindAvatar();
    void BindController();
    void CreateControllerPlayable();
    void FillEvaluationConstant();
    void ReleaseControllerBindings();
    void ReleaseControllerPlayables();
    void WriteDefaultValues();
    void DeleteOwnPlayable();
    bool IsActiveAndEnabled() const;
    // The first pass of one animator: evaluation, events, root motion.
    void EvaluateFirstPass(float deltaTime);
    // After the evaluation, on the evaluating thread: an animator with nothing for the main thread this
    // frame (no clip events to fire, no behaviours, no script taking the root motion over, no root motion of
    // its own, not humanoid) finishes its first pass here and answers false; true leaves the rest to the
    // main thread.
    bool FinishFirstPassOffMainThread(bool clipsHoldEvents);
    void WriteSecondPass();
    // The second pass in two halves: whether the animator writes a transform hierarchy this frame (main
    // thread; waits for the skin jobs that read the last pose), the transform writes (any thread: they
    // touch only the poses and pending flags of the animator's own hierarchy), and the rest on the main
    // thread: the change messages, float and object-reference values.
    bool BeginHierarchyWrite();
    void WriteHierarchyTransforms();
    void FinishHierarchyWrite();
    // The root-motion step of the first pass (main thread): "OnAnimatorMove" to scripts that take the
    // motion over, else the animator's own motion when it applies root motion.
    void ApplyRootMotion();
    // Sends the due state machine behaviour messages of `mask` (1 enter, 2 exit, 4 update, 8 move, 16 IK)
    // through every controller playable that has run an update; true when a behaviour method ran
    // without a script exception. Main thread only.
    bool SendStateMachineMessages(uint32_t mask);
    // Offers the motion to the object's physics bodies ("OnAnimatorMoveBuiltin"), then moves the root
    // unless one of them did, or the motion is none.
    void ApplyBuiltinRootMotion();
    // The humanoid steps of the second pass (each touches only this animator's records).
    void PrepareIKJob();
    void IKJob();
    void WriteJob();
    // Whether some controller playable of the animator has layer `layer` with its own IK pass.
    bool NeedsIKPass(int32_t layer);
    // "OnAnimatorIK" with the layer index to the object's scripts, then the behaviours' "OnStateIK".
    void SendAnimatorIK(int32_t layer);
    void BindHumanoid();
    void ReleaseHumanoid();
    kinemor::AvatarOutput AvatarOutputView();
    void SyncAvatarRoot();
    static void RunHumanoidPasses(std::vector<Animator*>& humanoids, int32_t layerCount);
    // Optimised hierarchy: the skeleton pose from the evaluated values (the root from its transform).
    void BuildSkeletonPose();
    void CacheRootPose();
    void FreeSkeletonPoses();
    void CollectMaterialRenderers();
    static void RendererEvent(void* userData, Object* renderer, int32_t eventCode);

    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = kCullAlways;
    int32_t m_UpdateMode = kUpdateNormal;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;

    AnimatorEvaluationConstant m_EvaluationConstant;
    bool m_Visible = true;
    uint32_t m_PassFlags = 0;
    kinemor::memory::KinemorAllocator m_Allocator{kMemAnimation};
    kinemor::AvatarInput m_AvatarInput;
    kinemor::EvaluationOutput* m_Output = nullptr;
    bool m_Initialized = false;
    AnimationSetBindings* m_SetBindings = nullptr;
    // Set bindings the animator built itself (a controller playable connected by script), else null.
    AnimationSetBindings* m_OwnSetBindings = nullptr;
    AnimatorBindings* m_Bindings = nullptr;
    kinemor::memory::KinemorAllocator m_BindingsAllocator{kMemAnimation};
    Vector3f m_DeltaPosition = Vector3f::zero;
    float m_Speed = 1.0f;
    bool m_EventsEnabled = true;
    DependentList m_ControllerLink;
    std::vector<ClipEventRequest>* m_PendingEvents = nullptr;
    std::vector<AnimationPlayable*> m_ControllerPlayables;
    std::vector<AnimationClip*> m_Clips;
    AnimatorControllerPlayable* m_OwnPlayable = nullptr;
    AnimationPlayable* m_ActivePlayable = nullptr;
    // The frame's time step the first pass evaluated with.
    float m_FrameDeltaTime = 0.0f;
    bool m_Evaluated = false;
    // Between BeginHierarchyWrite and FinishHierarchyWrite: the transforms are written by the wave.
    bool m_HierarchyWritePending = false;
    // The wave found no listener anywhere under the root and cleared the written flags: no change
    // message is due.
    bool m_HierarchyUnheard = false;
    // Set when bound and when the animator becomes visible: the next first pass runs even when culled.
    bool m_FirstEval = true;
    std::vector<Renderer*> m_Renderers;

    // The avatar constant the bindings and the evaluation use: the avatar's, or the default one built for
    // an optimised hierarchy when the avatar holds none (owned then).
    const kinemor::AvatarConstant* m_AvatarConstant = nullptr;
    struct DefaultAvatar* m_OwnAvatar = nullptr;
    JobFence m_JobFence;
    kinemor::xform m_RootX;
    kinemor::SkeletonPose* m_LocalPose = nullptr;
    kinemor::SkeletonPose* m_GlobalPose = nullptr;
    kinemor::SkeletonMatrixPose* m_GlobalMatrices = nullptr;
    bool m_SkeletonPoseOutputReady = false;
    std::vector<int32_t> m_MaterialRenderers;
    // A script took this frame's root motion over ("OnAnimatorMove").
    bool m_RootMovedByScript = false;

    // The avatar binding bundle of a humanoid: the root pose, feet and pivot kept between evaluations, the
    // human skeleton poses of the IK steps, the avatar skeleton's output pose and its bound transforms.
    bool m_Humanoid = false;
    kinemor::AvatarMemory m_AvatarMemory;
    kinemor::AvatarWorkspace* m_AvatarWorkspace = nullptr;
    kinemor::SkeletonPose* m_AvatarPose = nullptr;
    struct AvatarSkeletonBindings* m_SkeletonBindings = nullptr;
};

void RegisterAnimatorClassCallbacks();
