#include "engine/animation/animator/Animator.h"

#include "engine/animation/animator/Avatar.h"
#include "engine/animation/animator/AvatarRootSearch.h"
#include "engine/animation/animator/RuntimeAnimatorController.h"
#include "engine/animation/bindings/AnimationSetBindings.h"
#include "engine/animation/bindings/AnimatorBindings.h"
#include "engine/animation/bindings/AvatarSkeletonBindings.h"
#include "engine/animation/bindings/RendererAnimationBindings.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/kinemor/AvatarMotion.h"
#include "engine/animation/kinemor/ClipValues.h"
#include "engine/animation/kinemor/QuaternionMath.h"
#include "engine/animation/kinemor/Skeleton.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/animation/playables/AnimationClipPlayable.h"
#include "engine/animation/playables/AnimationMixerPlayables.h"
#include "engine/animation/playables/AnimatorControllerPlayable.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/JobRanges.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/meshes/Renderer.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ImmediateDestroyForbidden.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/AnimatorMoveRecord.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/serialize/SafeBinaryReader.h"

#include <algorithm>
#include <cstring>
#include <new>

TORVO_IMPLEMENT_CLASS(Animator, "Animator")

namespace
{
// The pass bits of an animator: set while the step runs.
constexpr uint32_t kPassRootMotion = 2;
constexpr uint32_t kPassIK = 4;
constexpr uint32_t kPassFiringEvents = 8;

struct PassFlagScope
{
    uint32_t& flags;
    uint32_t bit;
    PassFlagScope(uint32_t& f, uint32_t b) : flags(f), bit(b) { flags |= bit; }
    ~PassFlagScope() { flags &= ~bit; }
};

// Each pass asks this of every entry: registered players answer by their class ID, others by a cast.
Animator* AnimatorOf(const OutputEntry& entry)
{
    DirectorPlayer* player = entry.player;
    if (player != nullptr && player->GetStoredClassID() != 0)
        return player->IsDerivedFromClass(Animator::kClassID) ? static_cast<Animator*>(player) : nullptr;
    return dynamic_cast<Animator*>(player);
}

Vector3f ToVector(const kinemor::float3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Temporary poses of the skin-matrix job are made and freed within one job call.
kinemor::memory::KinemorAllocator& TemporaryPoseAllocator()
{
    static kinemor::memory::KinemorAllocator allocator{kMemAnimation};
    return allocator;
}

// The pose a skeleton rests in: the avatar's default pose, else its skeleton's own.
const kinemor::SkeletonPose* RestPose(const kinemor::AvatarConstant& avatar)
{
    return avatar.m_DefaultPose != nullptr ? avatar.m_DefaultPose : avatar.m_AvatarSkeletonPose;
}

kinemor::xform ToXform(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    kinemor::xform x;
    x.t = {t.x, t.y, t.z};
    x.q = {q.x, q.y, q.z, q.w};
    x.s = {s.x, s.y, s.z};
    return x;
}
} // namespace

// The skeleton of an optimised hierarchy whose avatar holds none: one node per transform below the
// animator (the root first, depth first), each named by the hash of its path, resting where the
// transform stood when the animator bound. The arrays never move once the offset pointers point at them.
struct DefaultAvatar
{
    kinemor::AvatarConstant constant;
    kinemor::Skeleton skeleton;
    kinemor::SkeletonPose pose;
    std::vector<kinemor::SkeletonNode> nodes;
    std::vector<uint32_t> ids;
    std::vector<kinemor::xform> rest;
};

namespace
{
DefaultAvatar* BuildDefaultAvatar(Transform& root, kinemor::memory::Allocator& allocator)
{
    uint32_t count = 0;
    AnimatorHierarchyEntry* entries = CollectAnimatorHierarchy(root, nullptr, false, count, allocator);
    if (entries == nullptr || count == 0)
    {
        allocator.Deallocate(entries);
        return nullptr;
    }
    DefaultAvatar* avatar = new DefaultAvatar();
    avatar->nodes.resize(count);
    avatar->ids.resize(count);
    avatar->rest.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform& transform = *entries[i].m_Transform;
        avatar->ids[i] = entries[i].m_PathHash;
        for (uint32_t j = 0; j < i; ++j)
            if (entries[j].m_Transform == transform.GetParent())
                avatar->nodes[i].m_ParentIndex = int32_t(j);
        avatar->rest[i] =
            ToXform(transform.GetLocalPosition(), transform.GetLocalRotation(), transform.GetLocalScale());
    }
    allocator.Deallocate(entries);
    avatar->skeleton.m_NodeCount = count;
    avatar->skeleton.m_Nodes.Set(avatar->nodes.data());
    avatar->skeleton.m_IDs.Set(avatar->ids.data());
    avatar->pose.m_X.count = count;
    avatar->pose.m_X.data.Set(avatar->rest.data());
    avatar->constant.m_AvatarSkeleton = &avatar->skeleton;
    avatar->constant.m_AvatarSkeletonPose = &avatar->pose;
    return avatar;
}
} // namespace

Animator::Animator(MemoryLabel label, CreationRegistration mode)
    : DirectorPlayer(label, mode), m_ControllerLink(this)
{
}

Animator::~Animator()
{
    ClearBindings();
    FreeSkeletonPoses();
    DeleteOwnPlayable();
    delete m_PendingEvents;
}

template <class TransferFunction> void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTypeVersion);
    transfer.Align();
    TRANSFER(m_Avatar);
    TRANSFER(m_Controller);
    TRANSFER(m_CullingMode);
    TRANSFER(m_UpdateMode);
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kMetaFlagDoNotAnimate);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kMetaFlagDoNotAnimate);
    transfer.Align();
    // Version 2 and older said whether the animator follows the physics steps.
    if constexpr (TransferFunction::IsSafeBinaryReader())
        if (transfer.IsVersionAtMost(2))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? kUpdateAnimatePhysics : kUpdateNormal;
        }
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kMetaFlagDoNotAnimate);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization",
                      kMetaFlagDoNotAnimate);
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Animator)

void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = kCullAlways;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

void Animator::CleanupBeforeDestroy()
{
    ClearRenderers();
    m_ControllerLink.Clear();
    ClearBindings();
    DeleteOwnPlayable();
    Super::CleanupBeforeDestroy();
}

void Animator::DeleteOwnPlayable()
{
    if (m_OwnPlayable == nullptr)
        return;
    if (m_ActivePlayable == m_OwnPlayable)
        m_ActivePlayable = nullptr;
    m_OwnPlayable->SetController(nullptr);
    m_OwnPlayable->DeleteTree(m_Allocator);
    m_OwnPlayable = nullptr;
}

void Animator::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    ClearBindings();
    m_ActivePlayable = m_OwnPlayable;
    Rebind();
    RecomputeRenderers();
}

void Animator::Deactivate(int32_t deactivationMode)
{
    Super::Deactivate(deactivationMode);
    ReleaseMaterialRenderers();
    ClearBindings();
    ClearRenderers();
}

bool Animator::IsActiveAndEnabled() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return GetEnabled() && gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void Animator::AddToManager()
{
    Super::AddToManager();
    // The first enabling of an animator that was never bound makes its controller playable.
    if (IsActiveAndEnabled() && m_OwnPlayable == nullptr && m_Controller.GetInstanceID() != 0)
        Rebind();
    if (IsActiveAndEnabled() && m_OwnPlayable != nullptr &&
        (GetGraph() == nullptr || GetGraph()->roots.empty() || GetGraph()->roots[0] != m_OwnPlayable))
        Play(m_OwnPlayable, nullptr);
    if (m_ActivePlayable != nullptr)
        BindTree(m_ActivePlayable, m_EvaluationConstant);
}

void Animator::RemoveFromManager()
{
    Super::RemoveFromManager();
    if (!IsActiveAndEnabled())
        Stop();
}

void Animator::GetStageCallbacks(std::vector<DirectorStageCallbackEntry>& list)
{
    const bool physics = m_UpdateMode == kUpdateAnimatePhysics;
    list.push_back({&Animator::UpdateFirstPass, physics ? 0 : 3});
    list.push_back({&Animator::UpdateSecondPass, physics ? 1 : 4});
}

int32_t Animator::GetTimeUpdateMode() const
{
    return m_UpdateMode == kUpdateUnscaled ? kDirectorTimeUnscaled : kDirectorTimeScaled;
}

void Animator::ApplyUpdateStage()
{
    if (GetGraph() != nullptr)
        SetGraphStage(*GetGraph(), m_UpdateMode == kUpdateAnimatePhysics ? 0 : 3);
}

void Animator::SetCullingMode(int32_t mode)
{
    m_CullingMode = mode;
    if (IsAddedToManager())
        RecomputeRenderers();
}

void Animator::SetUpdateMode(int32_t mode)
{
    if (mode == m_UpdateMode)
        return;
    m_UpdateMode = mode;
    // The stage and the callbacks are taken when the graph starts: play it again under the new mode.
    if (GetGraph() != nullptr && m_OwnPlayable != nullptr && m_ActivePlayable == m_OwnPlayable)
        Play(m_OwnPlayable, nullptr);
}

void Animator::Play(Playable* root, void* playerData)
{
    Super::Play(root, playerData);
    // The controller playable reached from the root through port 0 past playables of another kind.
    Playable* walk = root;
    AnimatorControllerPlayable* found = nullptr;
    for (int guard = 0; walk != nullptr && found == nullptr && guard < 1024; ++guard)
    {
        found = dynamic_cast<AnimatorControllerPlayable*>(walk);
        if (found == nullptr)
            walk = walk->GetKind() != kAnimationPlayableKind && walk->GetInputCount() > 0 ? walk->GetInput(0)
                                                                                           : nullptr;
    }
    SetActivePlayable(found);
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    return m_Controller;
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    if (m_Controller.GetInstanceID() == (controller != nullptr ? controller->GetInstanceID() : 0))
        return;
    ClearBindings();
    m_Controller = controller;
    if (m_OwnPlayable != nullptr)
        m_OwnPlayable->SetController(controller);
    if (IsAddedToManager())
        Rebind();
}

Avatar* Animator::GetAvatar() const
{
    return m_Avatar;
}

void Animator::SetAvatar(Avatar* avatar)
{
    ClearBindings();
    m_Avatar = avatar;
}

void Animator::SetVisible(bool visible)
{
    // Renderer events come from the main thread's culling; the immediate update below runs scripts.
    if (!CurrentThread::IsMainThread())
        return;
    visible = visible || m_CullingMode == kCullAlways;
    const bool becomes = visible && !m_Visible;
    m_Visible = visible;
    if (!IsWorldPlayingForScripts())
        return;
    if (becomes)
    {
        TimeManager* time = GetTimeManagerPtr();
        const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
        if (dt == 0.0f || GetGraph() == nullptr)
            return;
        if (EnsureBound())
        {
            // The pose is made current before it is drawn: both passes when the controller was paused
            // (culling mode 2) or never evaluated, else the write of the last evaluation.
            const bool firstNeeded = m_CullingMode == kCullSkipAllWhenInvisible || m_FirstEval;
            m_FirstEval = true;
            m_AvatarMemory.m_FirstEval = true;
            if (firstNeeded && m_OwnPlayable != nullptr)
                EvaluateFirstPass(dt);
            if (m_Humanoid && m_Evaluated)
            {
                std::vector<Animator*> self{this};
                // Scripts called from the passes may not destroy objects at once.
                ImmediateDestroyForbidden noDestroy;
                RunHumanoidPasses(self, GetLayerCount());
            }
            WriteSecondPass();
        }
    }
    if (m_ActivePlayable != nullptr)
        m_ActivePlayable->SetPlayState(visible || m_CullingMode != kCullSkipAllWhenInvisible ? 1 : 0);
}

void Animator::RecomputeRenderers()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    ClearRenderers();
    if (m_CullingMode == kCullAlways)
    {
        m_Visible = true;
        return;
    }
    CollectHierarchyRenderers(gameObject, m_Renderers);
    for (Renderer* renderer : m_Renderers)
        Object::AddEventCallback(renderer, &Animator::RendererEvent, this);
    SetVisible(AnyRendererVisible());
}

bool Animator::AnyRendererVisible() const
{
    for (Renderer* renderer : m_Renderers)
        if (renderer->IsInScene() && renderer->IsVisible())
            return true;
    return false;
}

void Animator::ClearRenderers()
{
    for (Renderer* renderer : m_Renderers)
        Object::RemoveEventCallback(renderer, &Animator::RendererEvent, this);
    m_Renderers.clear();
}

void Animator::OnComponentAdded(Torvo::Component* component)
{
    if (component != nullptr && IsClassDerivedFrom(component->GetClassID(), Renderer::kClassID))
        RecomputeRenderers();
}

void Animator::RendererEvent(void* userData, Object* renderer, int32_t eventCode)
{
    Animator& self = *static_cast<Animator*>(userData);
    switch (eventCode)
    {
    case kBecameVisibleEvent:
        self.SetVisible(true);
        break;
    case kBecameInvisibleEvent:
        self.SetVisible(self.AnyRendererVisible());
        break;
    case kWillDestroyEvent:
        RemoveTrackedRenderer(self.m_Renderers, renderer);
        self.SetVisible(self.AnyRendererVisible());
        break;
    default:
        break;
    }
}

void Animator::SetActivePlayable(AnimationPlayable* playable)
{
    if (playable == m_ActivePlayable)
        return;
    ClearBindings();
    if (m_OwnPlayable != nullptr && m_ActivePlayable == m_OwnPlayable && playable != m_OwnPlayable)
    {
        m_Controller = nullptr;
        DeleteOwnPlayable();
    }
    m_ActivePlayable = playable;
}

void Animator::ClearBindings()
{
    // Skinned meshes on this animator's skeleton drop their bone mapping; jobs still reading the pose end.
    NotifyEventCallbacks(this, kAnimatorEvent);
    m_JobFence.Sync();
    m_SkeletonPoseOutputReady = false;
    m_Evaluated = false;
    if (m_Output != nullptr)
        kinemor::DestroyEvaluationOutput(m_Output, m_Allocator);
    m_Output = nullptr;
    m_Initialized = false;
    ReleaseControllerBindings();
    ReleaseControllerPlayables();
    FreeSkeletonPoses();
    ReleaseHumanoid();
    m_AvatarConstant = nullptr;
    delete m_OwnAvatar;
    m_OwnAvatar = nullptr;
    if (m_ActivePlayable != nullptr)
        m_ActivePlayable->ReleaseStateMachineBehaviours();
    if (!IsActiveAndEnabled())
        Stop();
    m_ControllerLink.Clear();
    FillEvaluationConstant();
}

void Animator::ReleaseControllerBindings()
{
    m_Clips.clear();
    if (m_Bindings != nullptr)
        DestroyAnimatorBindings(m_Bindings, m_BindingsAllocator);
    m_Bindings = nullptr;
    if (m_OwnSetBindings != nullptr)
        DestroyAnimationSetBindings(m_OwnSetBindings, m_Allocator);
    m_OwnSetBindings = nullptr;
    m_SetBindings = nullptr;
}

void Animator::OnGlobalReset()
{
    m_JobFence.Sync();
    m_SkeletonPoseOutputReady = false;
    m_Evaluated = false;
    ReleaseControllerBindings();
    FillEvaluationConstant();
}

void Animator::ReleaseControllerPlayables()
{
    if (m_ActivePlayable != nullptr)
        m_ActivePlayable->ReleaseMemory();
    m_ControllerPlayables.clear();
}

void Animator::Rebind()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    ClearBindings();
    BindAvatar();
    BindController();
    CreateControllerPlayable();
    CollectMaterialRenderers();
    m_FirstEval = true;
}

void Animator::CollectMaterialRenderers()
{
    if (m_Bindings == nullptr)
        return;
    const BoundCurve* curves = m_Bindings->m_Curves.arrays[kAnimatorFloatCurves];
    const Object* previous = nullptr;
    for (size_t i = 0; curves != nullptr && i < m_Bindings->m_Curves.counts[kAnimatorFloatCurves]; ++i)
    {
        const BoundCurve& curve = curves[i];
        if (curve.targetType != RendererMaterialAnimationBinding::kCustomType || curve.targetObject == nullptr ||
            curve.targetObject == previous)
            continue;
        previous = curve.targetObject;
        // Each renderer once, however often the animator binds again.
        const int32_t id = curve.targetObject->GetInstanceID();
        if (std::find(m_MaterialRenderers.begin(), m_MaterialRenderers.end(), id) == m_MaterialRenderers.end())
            m_MaterialRenderers.push_back(id);
    }
}

void Animator::ReleaseMaterialRenderers()
{
    for (int32_t id : m_MaterialRenderers)
        if (Renderer* renderer = dynamic_cast<Renderer*>(Object::IDToPointer(id)))
            renderer->SetCustomProperties(nullptr);
    m_MaterialRenderers.clear();
}

const kinemor::AvatarConstant* Animator::GetAvatarConstant()
{
    if (!m_Initialized)
        BindAvatar();
    return m_AvatarConstant;
}

void Animator::BindAvatar()
{
    m_AvatarConstant = nullptr;
    if (Avatar* avatar = m_Avatar)
    {
        DependentList::LinkBothWays(avatar->GetUsers(), m_ControllerLink);
        m_AvatarConstant = avatar->GetAvatarConstant();
    }
    GameObject* gameObject = GetGameObjectPtr();
    if (m_AvatarConstant == nullptr && !m_HasTransformHierarchy && gameObject != nullptr &&
        gameObject->GetTransform() != nullptr)
    {
        delete m_OwnAvatar;
        m_OwnAvatar = BuildDefaultAvatar(*gameObject->GetTransform(), m_BindingsAllocator);
        if (m_OwnAvatar != nullptr)
            m_AvatarConstant = &m_OwnAvatar->constant;
    }
    if (gameObject != nullptr)
        CacheRootPose();
    BindHumanoid();
    m_AvatarInput = kinemor::AvatarInput{};
    m_AvatarInput.m_LinearVelocityBlending = m_LinearVelocityBlending ? 1 : 0;
    m_Initialized = true;
}

void Animator::BindController()
{
    RuntimeAnimatorController* controller = m_Controller;
    const kinemor::ControllerConstant* constant = nullptr;
    if (controller != nullptr)
    {
        for (const PPtr<AnimationClip>& clip : controller->GetClipList())
            if (AnimationClip* live = clip)
                m_Clips.push_back(live);
        constant = controller->GetControllerConstant();
        m_SetBindings = controller->GetAnimationSetBindings();
        DependentList::LinkBothWays(controller->GetUsers(), m_ControllerLink);
    }
    else if (m_ActivePlayable != nullptr)
    {
        m_ActivePlayable->CollectClips(m_Clips);
        m_OwnSetBindings = CreateAnimationSetBindings(m_Clips.data(), uint32_t(m_Clips.size()), 1, nullptr,
                                                      m_Allocator);
        m_SetBindings = m_OwnSetBindings;
        m_ActivePlayable->AddControllerDependencies(m_ControllerLink);
        for (AnimationClip* clip : m_Clips)
            clip->AddDependent(m_ControllerLink);
    }
    if (m_SetBindings == nullptr)
        return;
    Transform& root = *GetGameObject().GetTransform();
    const kinemor::AvatarConstant* avatar = m_AvatarConstant;
    // Without a transform hierarchy the transform channels drive the avatar skeleton's nodes.
    if (!m_HasTransformHierarchy && avatar != nullptr && avatar->m_AvatarSkeleton != nullptr)
        m_Bindings = CreateAnimatorBindingsOptimized(*m_SetBindings, root, avatar, constant, nullptr, 0,
                                                     m_AllowConstantClipSamplingOptimization,
                                                     m_BindingsAllocator);
    else
        m_Bindings = CreateAnimatorBindings(*m_SetBindings, root, avatar, constant,
                                            m_AllowConstantClipSamplingOptimization, m_BindingsAllocator);
    if (m_Bindings == nullptr)
        return;
    const bool motion = m_ApplyRootMotion || m_SetBindings->animationSet->m_HasMotionCurves;
    if (m_Output != nullptr)
        kinemor::DestroyEvaluationOutput(m_Output, m_Allocator);
    // A humanoid evaluates human poses (the second one for the IK steps) and always a motion output, which
    // the pivot step reads.
    m_Output = kinemor::CreateEvaluationOutput(m_Bindings->m_Workspace->m_ValueArrayConstant, motion || m_Humanoid,
                                               m_Humanoid, !m_Humanoid, m_Allocator);
    if (m_Output != nullptr)
        kinemor::ValueArrayCopy(m_Bindings->m_Workspace->m_DefaultValues, m_Output->m_Values);
    FillEvaluationConstant();
}

void Animator::CreateControllerPlayable()
{
    RuntimeAnimatorController* controller = m_Controller;
    if (controller != nullptr)
    {
        if (m_OwnPlayable == nullptr)
        {
            void* block = m_Allocator.Allocate(sizeof(AnimatorControllerPlayable), alignof(AnimatorControllerPlayable));
            if (block == nullptr)
                return;
            m_OwnPlayable = new (block) AnimatorControllerPlayable();
        }
        m_OwnPlayable->SetController(controller);
        m_ActivePlayable = m_OwnPlayable;
        m_OwnPlayable->InitStateMachineBehaviours(this);
        if (IsActiveAndEnabled() && (GetGraph() == nullptr || GetGraph()->roots.empty() ||
                                     GetGraph()->roots[0] != m_OwnPlayable))
            Super::Play(m_OwnPlayable, nullptr);
        // Each layer takes its masks from the set bindings.
        AnimationLayerMixerPlayable* layers = m_OwnPlayable->GetLayerMixer();
        if (layers != nullptr && m_SetBindings != nullptr)
            for (int32_t i = 0; i < layers->GetInputCount(); ++i)
                if (LayerInfo* info = layers->GetLayerInfo(i);
                    info != nullptr && uint32_t(i) < m_SetBindings->animationSet->m_LayerCount)
                    info->m_ValueMask = m_SetBindings->animationSet->m_LayerMaskArray[i];
    }
    else if (m_ActivePlayable != nullptr)
        m_ActivePlayable->InitStateMachineBehaviours(this);
    FillEvaluationConstant();
    if (m_ActivePlayable == nullptr)
        return;
    BindTree(m_ActivePlayable, m_EvaluationConstant);
    m_ActivePlayable->SetEvaluationContext(m_EvaluationConstant, nullptr);
    if (m_ControllerPlayables.empty())
        m_ActivePlayable->CollectControllerPlayables(m_ControllerPlayables);
}

void Animator::FillEvaluationConstant()
{
    AnimatorEvaluationConstant& c = m_EvaluationConstant;
    c.m_Temporary = &m_Allocator;
    if (m_Bindings == nullptr || m_SetBindings == nullptr)
    {
        c.m_ValueArrayConstant = nullptr;
        c.m_DefaultValues = nullptr;
        c.m_Avatar = nullptr;
        c.m_SkeletonNodeValues = nullptr;
        c.m_ClipEntries = nullptr;
        c.m_ClipEntryCount = 0;
        return;
    }
    const AnimationSet& set = *m_SetBindings->animationSet;
    c.m_ValueArrayConstant = m_Bindings->m_Workspace->m_ValueArrayConstant;
    c.m_DefaultValues = m_Bindings->m_Workspace->m_DefaultValues;
    c.m_Avatar = m_AvatarConstant;
    c.m_SkeletonNodeValues = m_Bindings->m_Workspace->m_SkeletonNodeValues;
    c.m_ClipEntries = set.m_ClipConstant;
    c.m_ClipEntryCount = set.m_ClipCount;
    c.m_GravityWeightIndex = set.m_GravityWeightIndex;
    c.m_ObjectReferenceStride = set.m_IntegerRemapStride;
    c.m_UseUsedCurveCounts = m_Bindings->m_ConstantOptimized;
    c.m_Humanoid = m_Humanoid && m_Output != nullptr && m_Output->m_HumanPose != nullptr;
    c.m_GenericRootMotion = !c.m_Humanoid && m_Output != nullptr && m_Output->m_MotionOutput != nullptr;
    c.m_SkipSecondPose = m_AvatarInput.m_ForceStateTime != 0;
}

bool Animator::EnsureBound()
{
    if (!IsBound())
        Rebind();
    // Written only when it changes: the record stays in the cache of the thread that steps the controller.
    if (m_Controller.GetInstanceID() != 0 && m_OwnPlayable != nullptr && m_OwnPlayable->IsValid())
        if (kinemor::ControllerInput* input = m_OwnPlayable->GetControllerInput();
            input != nullptr && input->m_Scale != m_Speed)
            input->m_Scale = m_Speed;
    return IsBound();
}

void Animator::OnTopologyChanged(const FrameData&, Playable*, int32_t)
{
    if ((m_OwnPlayable != nullptr && m_OwnPlayable->GetController() == nullptr) || m_ActivePlayable == nullptr)
        return;
    if (!IsBound())
    {
        WriteDefaultValues();
        Rebind();
    }
    if (m_ActivePlayable == nullptr)
        return;
    if (m_ActivePlayable->HasChangedInputs())
    {
        WriteDefaultValues();
        ReleaseControllerBindings();
        ReleaseControllerPlayables();
        BindController();
        CreateControllerPlayable();
        CollectMaterialRenderers();
    }
    if (m_ActivePlayable != nullptr)
        BindTree(m_ActivePlayable, m_EvaluationConstant);
}

void Animator::WriteDefaultValues()
{
    if (m_Bindings == nullptr || m_Output == nullptr)
        return;
    WriteFloatValues(*m_Bindings, *m_Output->m_Values);
    WriteObjectReferenceValues(*m_Bindings, *m_Output->m_Values);
    WriteTransformValues(m_Bindings->TransformCurves(), m_Bindings->TransformCurveCount(),
                         *m_Bindings->m_Workspace->m_DefaultValues, nullptr);
}

void Animator::OnTransformChanged(int32_t)
{
    // The root pose that a skeleton pose made between second passes stands on.
    if (GetGameObjectPtr() != nullptr && GetGameObject().GetTransform() != nullptr)
        CacheRootPose();
}

AnimatorControllerPlayable* Animator::GetControllerPlayable()
{
    if (m_ControllerPlayables.empty() && m_ActivePlayable != nullptr)
        m_ActivePlayable->CollectControllerPlayables(m_ControllerPlayables);
    return m_ControllerPlayables.empty() || m_ControllerPlayables[0] == nullptr
               ? nullptr
               : m_ControllerPlayables[0]->AsControllerPlayable();
}

const dynamic_array<int32_t>* Animator::GetBehaviourList() const
{
    return m_Controller.GetInstanceID() != 0 && m_OwnPlayable != nullptr ? &m_OwnPlayable->BehaviourList()
                                                                        : nullptr;
}

uint32_t Animator::SetTrigger(uint32_t id)
{
    AnimatorControllerPlayable* playable = GetControllerPlayable();
    return playable != nullptr ? playable->SetTrigger(id) : kParameterNoControllerPlayable;
}

uint32_t Animator::ResetTrigger(uint32_t id)
{
    AnimatorControllerPlayable* playable = GetControllerPlayable();
    return playable != nullptr ? playable->ResetTrigger(id) : kParameterNoControllerPlayable;
}

uint32_t Animator::SetBool(uint32_t id, bool value)
{
    AnimatorControllerPlayable* playable = GetControllerPlayable();
    return playable != nullptr ? playable->SetBool(id, value) : kParameterNoControllerPlayable;
}

uint32_t Animator::GetBool(uint32_t id, bool& value)
{
    AnimatorControllerPlayable* playable = GetControllerPlayable();
    value = false;
    return playable != nullptr ? playable->GetBool(id, value) : kParameterNoControllerPlayable;
}

uint32_t Animator::SetFloat(uint32_t id, float value)
{
    AnimatorControllerPlayable* playable = GetControllerPlayable();
    return playable != nullptr ? playable->SetFloat(id, value) : kParameterNoControllerPlayable;
}

uint32_t Animator::GetFloat(uint32_t id, float& value)
{
    AnimatorControllerPlayable* playable = GetControllerPlayable();
    value = 0.0f;
    return playable != nullptr ? playable->GetFloat(id, value) : kParameterNoControllerPlayable;
}

uint32_t Animator::SetInteger(uint32_t id, int32_t value)
{
    AnimatorControllerPlayable* playable = GetControllerPlayable();
    return playable != nullptr ? playable->SetInteger(id, value) : kParameterNoControllerPlayable;
}

uint32_t Animator::GetInteger(uint32_t id, int32_t& value)
{
    AnimatorControllerPlayable* playable = GetControllerPlayable();
    value = 0;
    return playable != nullptr ? playable->GetInteger(id, value) : kParameterNoControllerPlayable;
}

void Animator::ReportParameterError(uint32_t status, const char* name) const
{
    const char* text = status == kParameterCurveDriven     ? "Parameter '%s' is controlled by a curve."
                       : status == kParameterMissing       ? "Parameter '%s' does not exist."
                       : status == kParameterTypeMismatch  ? "Parameter type '%s' does not match."
                                                           : nullptr;
    if (text != nullptr)
        TORVO_WARNING_OBJ(Format(text, name).c_str(), GetInstanceID());
}

int32_t Animator::GetLayerCount()
{
    AnimatorControllerPlayable* playable = GetControllerPlayable();
    return playable != nullptr ? playable->GetLayerCount() : 0;
}

float Animator::GetLayerWeight(int32_t layer)
{
    AnimatorControllerPlayable* playable = GetControllerPlayable();
    return playable != nullptr ? playable->GetLayerWeight(layer) : -1.0f;
}

bool Animator::GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfoRecord& info)
{
    AnimatorControllerPlayable* playable = GetControllerPlayable();
    return playable != nullptr && playable->GetStateInfo(layer, which, info);
}

bool Animator::GetAnimatorClipInfo(int32_t layer, bool current, std::vector<AnimatorClipInfoRecord>& infos)
{
    AnimatorControllerPlayable* playable = GetControllerPlayable();
    return playable != nullptr && playable->GetClipInfos(layer, current, infos);
}

void Animator::EvaluateFirstPass(float deltaTime)
{
    m_Evaluated = false;
    if (m_ActivePlayable == nullptr || m_Output == nullptr)
        return;
    const bool motion = m_Output->m_MotionOutput != nullptr;
    m_AvatarInput.m_DeltaTime = deltaTime;
    BeginAnimatorEvaluation(*m_Output, motion);
    PlayableEvaluationInput input;
    input.m_AvatarInput = &m_AvatarInput;
    PlayableEvaluationOutput result;
    result.m_Output = m_Output;
    m_ActivePlayable->Evaluate(m_EvaluationConstant, input, result);
    EndAnimatorEvaluation(m_EvaluationConstant, m_AvatarInput, *m_Output, motion);
    m_AvatarInput.m_Reserved = result.m_FootIK ? 1 : 0;
    if (m_Humanoid && m_Output->m_HumanPose != nullptr)
    {
        // The root moves about the pivot between the feet; the root pose follows the evaluated delta
        // (the transform, once the root-motion step has run, gives it again).
        kinemor::AvatarOutput view = AvatarOutputView();
        kinemor::ComputeRootWithPivot(m_AvatarConstant, m_AvatarInput, m_AvatarMemory, *m_AvatarWorkspace, view);
        kinemor::ApplyRootDelta(m_AvatarConstant, m_AvatarInput, view, m_AvatarMemory);
    }
    m_FrameDeltaTime = deltaTime;
    m_Evaluated = true;
}

void Animator::WriteSecondPass()
{
    if (BeginHierarchyWrite())
    {
        WriteHierarchyTransforms();
        FinishHierarchyWrite();
        return;
    }
    if (!m_Evaluated || m_Bindings == nullptr || m_Output == nullptr || !m_Visible || m_HasTransformHierarchy)
        return;
    // Skin jobs of the last frame may still read the pose.
    m_JobFence.Sync();
    WriteFloatValues(*m_Bindings, *m_Output->m_Values);
    WriteObjectReferenceValues(*m_Bindings, *m_Output->m_Values);
    BuildSkeletonPose();
}

bool Animator::BeginHierarchyWrite()
{
    if (m_HierarchyWritePending)
        m_HierarchyWritePending = false;
    if (!m_Evaluated || m_Bindings == nullptr || m_Output == nullptr || !m_Visible ||
        !m_HasTransformHierarchy)
        return false;
    // Skin jobs of the last frame may still read the pose.
    m_JobFence.Sync();
    m_HierarchyWritePending = true;
    return true;
}

void Animator::WriteHierarchyTransforms()
{
    Transform& root = *GetGameObject().GetTransform();
    const kinemor::ValueArray& values = *m_Output->m_Values;
    WriteTransformValues(m_Bindings->TransformCurves(), m_Bindings->TransformCurveCount(), values, &root);
    WriteRootValuesWithoutNotification(*m_Bindings, values, root, m_ApplyRootMotion || m_RootMovedByScript);
    // When nobody listens anywhere below the root, clearing the hierarchy's pending flags once leaves what
    // the flush of each written transform would leave (nobody is told either way); the flags and listener
    // bits read are the hierarchy's own.
    TransformTree* tree = root.GetTree();
    m_HierarchyUnheard = tree != nullptr && tree->ClearPendingIfUnheard(int32_t(root.GetTreeIndex()));
    // Nothing is left for the main thread when nobody listens and no float or object value is bound.
    if (m_HierarchyUnheard && m_Bindings->m_Curves.counts[kAnimatorFloatCurves] == 0 &&
        m_Bindings->m_Curves.counts[kAnimatorObjectReferenceCurves] == 0)
        m_HierarchyWritePending = false;
}

void Animator::FinishHierarchyWrite()
{
    if (!m_HierarchyWritePending)
        return;
    m_HierarchyWritePending = false;
    // A message of an animator written before may have let go of this one's bindings.
    if (m_Bindings == nullptr || m_Output == nullptr)
        return;
    const bool otherCurves = m_Bindings->m_Curves.counts[kAnimatorFloatCurves] != 0 ||
                             m_Bindings->m_Curves.counts[kAnimatorObjectReferenceCurves] != 0;
    if (m_HierarchyUnheard && !otherCurves)
        return;
    Transform& root = *GetGameObject().GetTransform();
    const kinemor::ValueArray& values = *m_Output->m_Values;
    if (!m_HierarchyUnheard)
        SendPendingTransformChanges(root);
    WriteFloatValues(*m_Bindings, values);
    WriteObjectReferenceValues(*m_Bindings, values);
    // As in the wave: a float or object value written may have added a listener or moved a transform.
    if (TransformTree* tree = root.GetTree();
        tree != nullptr && tree->ClearPendingIfUnheard(int32_t(root.GetTreeIndex())))
        return;
    const BoundCurve* curves = m_Bindings->TransformCurves();
    Transform* previous = nullptr;
    for (size_t i = 0; i < m_Bindings->TransformCurveCount(); ++i)
    {
        Transform* target = static_cast<Transform*>(curves[i].targetObject);
        if (target != nullptr && target != previous && target != &root)
            SendPendingTransformChanges(*target);
        previous = target;
    }
}

void Animator::CacheRootPose()
{
    Transform& root = *GetGameObject().GetTransform();
    m_RootX = ToXform(root.GetPosition(), root.GetRotation(), root.GetWorldScale());
}

void Animator::FreeSkeletonPoses()
{
    m_SkeletonPoseOutputReady = false;
    kinemor::DestroySkeletonPose(m_LocalPose, m_Allocator);
    kinemor::DestroySkeletonPose(m_GlobalPose, m_Allocator);
    kinemor::DestroySkeletonMatrixPose(m_GlobalMatrices, m_Allocator);
    m_LocalPose = m_GlobalPose = nullptr;
    m_GlobalMatrices = nullptr;
}

void Animator::BuildSkeletonPose()
{
    m_SkeletonPoseOutputReady = false;
    const kinemor::AvatarConstant* avatar = m_AvatarConstant;
    const kinemor::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton : nullptr;
    const kinemor::SkeletonPose* rest = avatar != nullptr ? RestPose(*avatar) : nullptr;
    const AnimatorBindingWorkspace* workspace = m_Bindings->m_Workspace;
    if (skeleton == nullptr || rest == nullptr || skeleton->m_NodeCount == 0 || workspace == nullptr)
        return;
    if (m_LocalPose == nullptr)
    {
        m_LocalPose = kinemor::CreateSkeletonPose(skeleton, m_Allocator);
        m_GlobalPose = kinemor::CreateSkeletonPose(skeleton, m_Allocator);
        m_GlobalMatrices = kinemor::CreateSkeletonMatrixPose(skeleton, m_Allocator);
    }
    if (m_LocalPose == nullptr || m_GlobalPose == nullptr || m_GlobalMatrices == nullptr)
        return;
    const uint32_t nodes = std::min({skeleton->m_NodeCount, rest->m_X.count, m_LocalPose->m_X.count});
    // A humanoid's human nodes stand where the retarget put them; the other nodes take their channels.
    const int32_t* humanNodes = m_Humanoid && m_AvatarPose != nullptr && m_AvatarPose->m_X.count >= nodes &&
                                        avatar->m_HumanSkeletonReverseIndexCount >= nodes
                                    ? avatar->m_HumanSkeletonReverseIndexArray
                                    : nullptr;
    for (uint32_t i = 0; i < nodes; ++i)
        m_LocalPose->m_X[i] = humanNodes != nullptr ? m_AvatarPose->m_X[i] : rest->m_X[i];
    if (workspace->m_SkeletonNodeValues != nullptr)
        kinemor::SkeletonPoseFromValues(std::min(nodes, workspace->m_SkeletonNodeCount), *rest,
                                        *m_Output->m_Values, workspace->m_SkeletonNodeValues, *m_LocalPose,
                                        humanNodes, 1);
    // Rotations as a transform would hold them (blends and euler curves leave them slightly off unit).
    for (uint32_t i = 1; i < nodes; ++i)
        m_LocalPose->m_X[i].q = kinemor::math::Normalize(m_LocalPose->m_X[i].q);
    // Node 0 stands where the animator's own object stands.
    CacheRootPose();
    m_LocalPose->m_X[0] = m_RootX;
    kinemor::ComputeGlobalPose(skeleton, m_LocalPose, m_GlobalPose);
    kinemor::SkeletonPoseToMatrices(m_GlobalPose, m_GlobalMatrices);
    m_SkeletonPoseOutputReady = true;
}

AnimatorGlobalPose Animator::GetGlobalPose(int32_t rootIndex)
{
    AnimatorGlobalPose result;
    const kinemor::AvatarConstant* avatar = m_AvatarConstant;
    const kinemor::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton : nullptr;
    if (skeleton == nullptr || skeleton->m_NodeCount == 0)
        return result;
    const bool rootInPose = rootIndex >= 0 && uint32_t(rootIndex) < skeleton->m_NodeCount;
    if (m_SkeletonPoseOutputReady && m_GlobalMatrices != nullptr)
    {
        result.m_Pose = m_GlobalMatrices;
        if (rootInPose && uint32_t(rootIndex) < m_GlobalPose->m_X.count)
            result.m_RootRotation = m_GlobalPose->m_X[uint32_t(rootIndex)].q;
        return result;
    }
    const kinemor::SkeletonPose* rest = RestPose(*avatar);
    if (rest == nullptr || rest->m_X.count < skeleton->m_NodeCount)
        return result;
    kinemor::memory::Allocator& temporary = TemporaryPoseAllocator();
    kinemor::SkeletonPose* local = kinemor::CreateSkeletonPose(skeleton, temporary);
    kinemor::SkeletonPose* global = kinemor::CreateSkeletonPose(skeleton, temporary);
    kinemor::SkeletonMatrixPose* matrices = kinemor::CreateSkeletonMatrixPose(skeleton, temporary);
    if (local != nullptr && global != nullptr && matrices != nullptr)
    {
        for (uint32_t i = 0; i < skeleton->m_NodeCount; ++i)
            local->m_X[i] = rest->m_X[i];
        local->m_X[0] = m_RootX;
        kinemor::ComputeGlobalPose(skeleton, local, global);
        kinemor::SkeletonPoseToMatrices(global, matrices);
        result.m_Pose = matrices;
        result.m_PoseToRelease = matrices;
        if (rootInPose)
            result.m_RootRotation = global->m_X[uint32_t(rootIndex)].q;
        matrices = nullptr;
    }
    kinemor::DestroySkeletonPose(local, temporary);
    kinemor::DestroySkeletonPose(global, temporary);
    kinemor::DestroySkeletonMatrixPose(matrices, temporary);
    return result;
}

void Animator::ReleaseGlobalPose(kinemor::SkeletonMatrixPose* pose)
{
    kinemor::DestroySkeletonMatrixPose(pose, TemporaryPoseAllocator());
}

namespace
{
struct PassJob
{
    std::vector<Animator*>* animators;
    std::vector<float>* deltas;
    void (*run)(Animator&, float);
};

void RunPassRange(void* data, int32_t start, int32_t count)
{
    PassJob& job = *static_cast<PassJob*>(data);
    for (int32_t i = start; i < start + count; ++i)
        job.run(*(*job.animators)[size_t(i)], (*job.deltas)[size_t(i)]);
}

// Runs `run` for every animator in one wave over the threads, each thread taking the same animators frame
// after frame while the list stays; the main thread returns once the wave is done.
void RunWave(std::vector<Animator*>& animators, std::vector<float>& deltas, void (*run)(Animator&, float))
{
    PassJob job{&animators, &deltas, run};
    RunThreadRangeWave(int32_t(animators.size()), &RunPassRange, &job);
}

// How many animators stand above this one's object: a nested animator writes after the ones whose
// hierarchy holds it, so that what it writes to its own transforms is what stays.
int32_t NestingDepth(const Animator& animator)
{
    int32_t depth = 0;
    for (Transform* up = animator.GetGameObject().GetTransform()->GetParent(); up != nullptr;
         up = up->GetParent())
        if (GameObject* owner = up->GetGameObjectPtr();
            owner != nullptr && owner->QueryComponent<Animator>() != nullptr)
            ++depth;
    return depth;
}

// The humanoids' pose writes (a list in nesting order): a wave for each nesting depth, so that a nested
// humanoid writes after the ones whose hierarchy holds it.
void RunHumanoidWriteWaves(std::vector<Animator*>& humanoids, void (*write)(Animator&, float))
{
    std::vector<Animator*> wave;
    std::vector<float> none;
    for (size_t begin = 0; begin < humanoids.size();)
    {
        const int32_t depth = NestingDepth(*humanoids[begin]);
        size_t end = begin + 1;
        while (end < humanoids.size() && NestingDepth(*humanoids[end]) == depth)
            ++end;
        wave.assign(humanoids.begin() + std::ptrdiff_t(begin), humanoids.begin() + std::ptrdiff_t(end));
        none.assign(wave.size(), 0.0f);
        RunWave(wave, none, write);
        begin = end;
    }
}
} // namespace

void Animator::UpdateFirstPass(std::vector<OutputEntry>& entries)
{
    std::vector<Animator*> animators;
    std::vector<float> deltas;
    animators.reserve(entries.size());
    deltas.reserve(entries.size());
    for (const OutputEntry& entry : entries)
    {
        Animator* animator = AnimatorOf(entry);
        if (animator == nullptr || !animator->IsActiveAndEnabled() || !animator->EnsureBound())
            continue;
        if (animator->m_CullingMode == kCullSkipAllWhenInvisible && !animator->m_Visible && !animator->m_FirstEval)
        {
            animator->m_Evaluated = false;
            continue;
        }
        // Flags written only when they change, so that the animator's lines stay in the cache of the thread
        // that evaluates it.
        if (animator->m_FirstEval)
            animator->m_FirstEval = false;
        animator->m_JobFence.Sync();
        // Until this frame's second pass builds it, a pose query gets the rest pose under the root.
        if (animator->m_SkeletonPoseOutputReady)
            animator->m_SkeletonPoseOutputReady = false;
        animators.push_back(animator);
        deltas.push_back(float(entry.graph->frame.time - entry.graph->frame.previousTime));
    }
    // Event requests are collected only while some clip holds events: the walk for them finds none otherwise.
    const bool clipsHoldEvents = AnimationClip::CountClipsWithEvents() > 0;
    // The controllers' state machines advanced in the stage's prepare walk; each animator's tree
    // evaluates into its own output, each thread taking the same animators frame after frame (their
    // second pass writes go the same way). An animator with nothing for the main thread finishes its
    // first pass there.
    // Which animators the main thread still has to see, kept apart from the animators' own records so that
    // the main thread's loops do not pull the lines of the animators other threads evaluated.
    std::vector<uint8_t> onMainThread(animators.size(), 0);
    struct Evaluation
    {
        Animator* const* animators;
        const float* deltas;
        uint8_t* onMainThread;
        bool clipsHoldEvents;
    } evaluation{animators.data(), deltas.data(), onMainThread.data(), clipsHoldEvents};
    RunThreadRangeWave(
        int32_t(animators.size()),
        [](void* data, int32_t start, int32_t count)
        {
            const Evaluation& job = *static_cast<const Evaluation*>(data);
            for (int32_t i = start; i < start + count; ++i)
            {
                Animator& animator = *job.animators[i];
                animator.EvaluateFirstPass(job.deltas[i]);
                job.onMainThread[i] = animator.FinishFirstPassOffMainThread(job.clipsHoldEvents) ? 1 : 0;
            }
        },
        &evaluation);

    // On the main thread, for the animators the wave left it: every animator's clip events and state
    // messages (the scripts they call may not destroy objects at once), then every animator's root motion.
    {
        ImmediateDestroyForbidden noDestroy;
        for (size_t i = 0; i < animators.size(); ++i)
        {
            Animator* animator = animators[i];
            if (onMainThread[i] == 0 || !animator->m_Evaluated)
                continue;
            if (clipsHoldEvents && animator->m_EventsEnabled && animator->m_ActivePlayable != nullptr)
            {
                PassFlagScope firing(animator->m_PassFlags, kPassFiringEvents);
                std::vector<ClipEventRequest> requests;
                animator->m_ActivePlayable->CollectEventRequests(requests, 1.0f);
                DispatchClipEventRequests(requests, animator);
            }
            // An event may have destroyed the animator's bindings.
            if (animator->IsBound() && animator->m_Output != nullptr)
                animator->SendStateMachineMessages(kinemor::kOnStateEnter | kinemor::kOnStateExit |
                                                   kinemor::kOnStateUpdate);
        }
    }
    for (size_t i = 0; i < animators.size(); ++i)
    {
        Animator* animator = animators[i];
        if (onMainThread[i] == 0 || !animator->m_Evaluated || !animator->IsBound() ||
            animator->m_Output == nullptr)
            continue;
        animator->ApplyRootMotion();
        // The humanoid steps place the body under the root pose where the transform now stands.
        if (animator->m_Humanoid && animator->IsBound())
            animator->SyncAvatarRoot();
        // The controllers' first evaluation is over: their states now get update messages, not enter.
        for (AnimationPlayable* playable : animator->m_ControllerPlayables)
            if (AnimatorControllerPlayable* controller =
                    playable != nullptr ? playable->AsControllerPlayable() : nullptr)
                controller->MarkUpdated();
    }
}

bool Animator::FinishFirstPassOffMainThread(bool clipsHoldEvents)
{
    if (!m_Evaluated || !IsBound() || m_Output == nullptr || m_Humanoid || m_ApplyRootMotion)
        return true;
    if (clipsHoldEvents && m_EventsEnabled && m_ActivePlayable != nullptr)
        return true;
    if ((GetGameObject().GetWantedMessageFlags() & kSupportsAnimatorMove) != 0)
        return true;
    for (AnimationPlayable* playable : m_ControllerPlayables)
        if (AnimatorControllerPlayable* controller =
                playable != nullptr ? playable->AsControllerPlayable() : nullptr)
            if (controller->HasBehaviours())
                return true;
    // What the main thread's steps would leave: no motion taken over, none applied, the controllers' first
    // evaluation over.
    m_DeltaPosition = Vector3f::zero;
    m_RootMovedByScript = false;
    for (AnimationPlayable* playable : m_ControllerPlayables)
        if (AnimatorControllerPlayable* controller =
                playable != nullptr ? playable->AsControllerPlayable() : nullptr)
            controller->MarkUpdated();
    return false;
}

bool Animator::SendStateMachineMessages(uint32_t mask)
{
    if (m_ActivePlayable == nullptr)
        return false;
    // Nothing to send (and nothing to copy) when no controller playable carries behaviours.
    bool anyBehaviours = false;
    for (AnimationPlayable* playable : m_ControllerPlayables)
        if (AnimatorControllerPlayable* controller = playable != nullptr ? playable->AsControllerPlayable() : nullptr)
            anyBehaviours = anyBehaviours || controller->HasBehaviours();
    if (!anyBehaviours)
        return false;
    // A copy: scripts may change the list while the messages go out.
    const std::vector<AnimationPlayable*> playables = m_ControllerPlayables;
    bool ran = false;
    for (AnimationPlayable* playable : playables)
    {
        AnimatorControllerPlayable* controller =
            playable != nullptr ? playable->AsControllerPlayable() : nullptr;
        if (controller == nullptr || !controller->HasBehaviours() || !IsBound())
            continue;
        ran = controller->SendDueStateMessages(mask) || ran;
    }
    return ran;
}

void Animator::ApplyRootMotion()
{
    PassFlagScope moving(m_PassFlags, kPassRootMotion);
    m_DeltaPosition = Vector3f::zero;
    // A script that handles "OnAnimatorMove" takes the root motion over: the animator neither moves the
    // root nor writes its position and rotation curves this frame.
    m_RootMovedByScript = false;
    // The game object's union of its components' wanted messages says whether one handles it.
    GameObject& gameObject = GetGameObject();
    if ((gameObject.GetWantedMessageFlags() & kSupportsAnimatorMove) != 0)
    {
        m_RootMovedByScript = true;
        MessageData none;
        gameObject.SendMessage(kOnAnimatorMove, none);
    }
    // The behaviours' "OnStateMove" is called either way, and takes the root motion over as well.
    {
        ImmediateDestroyForbidden noDestroy;
        if (IsBound() && SendStateMachineMessages(kinemor::kOnStateMove))
            m_RootMovedByScript = true;
    }
    if (m_RootMovedByScript)
        return;
    if (m_ApplyRootMotion)
        ApplyBuiltinRootMotion();
}

void Animator::ApplyBuiltinRootMotion()
{
    if ((m_PassFlags & kPassRootMotion) == 0 || m_Output == nullptr)
        return;
    const kinemor::MotionOutput* motion = m_Output->m_MotionOutput;
    if (motion == nullptr)
        return;
    Transform& transform = *GetGameObject().GetTransform();
    const float dt = motion->m_DeltaTime;
    const Vector3f localDelta =
        m_LinearVelocityBlending ? ToVector(motion->m_Velocity) : ToVector(motion->m_Velocity) * dt;
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    m_DeltaPosition = RotateVectorByQuat(rotation, localDelta);
    const Vector3f turn = ToVector(motion->m_AngularVelocity) * dt;
    const float angle = Magnitude(turn);
    const Quaternionf spin = angle > 1e-7f ? AxisAngleToQuaternion(turn / angle, angle) : Quaternionf::identity;
    const Quaternionf target = NormalizeSafe(rotation * spin);
    // Physics bodies on the object move themselves by the motion (and say so).
    AnimatorMoveRecord record;
    record.positionDelta = m_DeltaPosition;
    record.targetRotation = target;
    const int32_t gravity = m_EvaluationConstant.m_GravityWeightIndex;
    const kinemor::ValueArray& values = *m_Output->m_Values;
    if (gravity >= 0 && uint32_t(gravity) < values.m_FloatValues.count)
        record.gravityWeight = values.m_FloatValues[uint32_t(gravity)];
    MessageData data = MessageData::Record(100006, &record);
    GetGameObject().SendMessage(kOnAnimatorMoveBuiltin, data);
    if (!IsBound() || record.handled)
        return;
    if (Magnitude(ToVector(motion->m_Velocity)) == 0.0f && angle == 0.0f)
        return;
    transform.SetPositionAndRotation(position + m_DeltaPosition, target);
}

void Animator::SyncAvatarRoot()
{
    CacheRootPose();
    m_AvatarMemory.m_AvatarX = m_RootX;
}

void Animator::BindHumanoid()
{
    ReleaseHumanoid();
    m_AvatarMemory = kinemor::AvatarMemory{};
    m_AvatarMemory.m_AvatarX = m_RootX;
    const kinemor::AvatarConstant* avatar = m_AvatarConstant;
    if (!kinemor::IsHumanAvatar(avatar) || avatar->m_AvatarSkeleton == nullptr ||
        avatar->m_AvatarSkeleton->m_NodeCount == 0)
        return;
    m_AvatarWorkspace = kinemor::CreateAvatarWorkspace(avatar, m_Allocator);
    m_AvatarPose = kinemor::CreateSkeletonPose(avatar->m_AvatarSkeleton, m_Allocator);
    GameObject* gameObject = GetGameObjectPtr();
    if (m_HasTransformHierarchy && gameObject != nullptr && gameObject->GetTransform() != nullptr)
        m_SkeletonBindings = CreateAvatarSkeletonBindings(*gameObject->GetTransform(), *avatar, m_Allocator);
    m_Humanoid = m_AvatarWorkspace != nullptr && m_AvatarWorkspace->m_BodySkeletonPoseWs != nullptr &&
                 m_AvatarPose != nullptr && (!m_HasTransformHierarchy || m_SkeletonBindings != nullptr);
    if (!m_Humanoid)
        ReleaseHumanoid();
}

void Animator::ReleaseHumanoid()
{
    m_Humanoid = false;
    kinemor::DestroyAvatarWorkspace(m_AvatarWorkspace, m_Allocator);
    m_AvatarWorkspace = nullptr;
    kinemor::DestroySkeletonPose(m_AvatarPose, m_Allocator);
    m_AvatarPose = nullptr;
    DestroyAvatarSkeletonBindings(m_SkeletonBindings, m_Allocator);
    m_SkeletonBindings = nullptr;
}

kinemor::AvatarOutput Animator::AvatarOutputView()
{
    kinemor::AvatarOutput view;
    if (m_Output == nullptr)
        return view;
    view.m_DynamicValuesOutput = m_Output->m_Values;
    view.m_DynamicValuesMask = m_Output->m_ValuesMask;
    view.m_SkeletonPoseOutput = m_AvatarPose;
    view.m_MotionOutput = m_Output->m_MotionOutput;
    view.m_HumanPoseOutput = m_Output->m_HumanPose;
    view.m_HumanPoseBaseOutput = m_Output->m_HumanPoseBase;
    return view;
}

void Animator::PrepareIKJob()
{
    // The evaluated pose is taken as it stands unless layers blended a second pose of their own.
    bool severalLayers = false;
    for (AnimationPlayable* playable : m_ControllerPlayables)
        if (AnimatorControllerPlayable* controller = playable != nullptr ? playable->AsControllerPlayable() : nullptr)
            severalLayers = severalLayers || controller->GetLayerCount() > 1;
    kinemor::AvatarOutput view = AvatarOutputView();
    kinemor::PrepareInverseKinematics(m_AvatarConstant, m_AvatarInput, view, m_AvatarMemory, *m_AvatarWorkspace,
                                      m_AvatarInput.m_ForceStateTime != 0 || !severalLayers);
}

void Animator::IKJob()
{
    if (!m_AvatarWorkspace->m_RunIK)
        return;
    kinemor::AvatarOutput view = AvatarOutputView();
    kinemor::SolveInverseKinematics(m_AvatarConstant, view, m_AvatarMemory, *m_AvatarWorkspace,
                                    m_AvatarWorkspace->m_FullPass);
    kinemor::RetargetToAvatarSkeleton(m_AvatarConstant, view, m_AvatarMemory, *m_AvatarWorkspace);
}

bool Animator::InIKPass() const
{
    return (m_PassFlags & kPassIK) != 0;
}

void Animator::WriteJob()
{
    if (!m_AvatarWorkspace->m_WritePending)
        return;
    m_AvatarWorkspace->m_WritePending = false;
    if (m_HasTransformHierarchy && m_SkeletonBindings != nullptr)
        WritePoseToTransforms(m_SkeletonBindings->m_Transforms, m_SkeletonBindings->m_NodeCount, *m_AvatarPose, 1);
}

bool Animator::NeedsIKPass(int32_t layer)
{
    for (AnimationPlayable* playable : m_ControllerPlayables)
    {
        AnimatorControllerPlayable* controller =
            playable != nullptr ? playable->AsControllerPlayable() : nullptr;
        if (controller != nullptr && controller->IsValid() && controller->LayerHasIKPass(layer))
            return true;
    }
    return false;
}

void Animator::SendAnimatorIK(int32_t layer)
{
    PassFlagScope solving(m_PassFlags, kPassIK);
    GameObject& gameObject = GetGameObject();
    if ((gameObject.GetWantedMessageFlags() & kSupportsAnimatorIK) != 0)
    {
        MessageData data = MessageData::Int(layer);
        gameObject.SendMessage(kOnAnimatorIK, data);
    }
    if (IsBound())
        SendStateMachineMessages(kinemor::kOnStateIK);
}

bool Animator::SetIKGoal(int32_t goal, const Vector3f& position, float positionWeight)
{
    if (!InIKPass() || !m_Humanoid || m_Output == nullptr || m_Output->m_HumanPoseBase == nullptr || goal < 0 ||
        goal >= kinemor::kHumanGoalCount)
        return false;
    // The goal in the avatar's space: where the human pose places its body.
    const kinemor::xform& root = m_AvatarMemory.m_AvatarX;
    const kinemor::float4 world = {position.x, position.y, position.z, 0.0f};
    const kinemor::float4 local = kinemor::math::Rotate(kinemor::math::QuatConj(root.q),
                                                       kinemor::math::Sub(world, kinemor::math::Held(root.t)));
    kinemor::HumanGoal& target = m_Output->m_HumanPoseBase->m_GoalArray[goal];
    target.m_X.t = {local.x / (root.s.x != 0.0f ? root.s.x : 1.0f), local.y / (root.s.y != 0.0f ? root.s.y : 1.0f),
                    local.z / (root.s.z != 0.0f ? root.s.z : 1.0f)};
    target.m_WeightT = std::clamp(positionWeight, 0.0f, 1.0f);
    return true;
}

void Animator::RunHumanoidPasses(std::vector<Animator*>& humanoids, int32_t layerCount)
{
    if (humanoids.empty())
        return;
    for (Animator* animator : humanoids)
    {
        animator->m_AvatarWorkspace->m_RunIK = true;
        animator->m_AvatarWorkspace->m_FullPass = true;
        animator->m_AvatarWorkspace->m_WritePending = true;
    }
    std::vector<float> none(humanoids.size(), 0.0f);
    auto stillBound = [&humanoids]() {
        humanoids.erase(std::remove_if(humanoids.begin(), humanoids.end(),
                                       [](Animator* a) { return !a->IsBound() || !a->m_Humanoid; }),
                        humanoids.end());
    };
    RunWave(humanoids, none, [](Animator& animator, float) { animator.PrepareIKJob(); });
    RunWave(humanoids, none, [](Animator& animator, float) { animator.IKJob(); });
    RunHumanoidWriteWaves(humanoids, [](Animator& animator, float) { animator.WriteJob(); });
    // A pass per layer that asks for one: the scripts set their goals in "OnAnimatorIK", then the goals are
    // solved and the pose written again.
    for (int32_t layer = 0; layer < layerCount; ++layer)
    {
        for (Animator* animator : humanoids)
        {
            const bool needed = animator->IsBound() && animator->NeedsIKPass(layer);
            if (needed)
                animator->SendAnimatorIK(layer);
            if (animator->IsBound() && animator->m_AvatarWorkspace != nullptr)
            {
                animator->m_AvatarWorkspace->m_FullPass = false;
                animator->m_AvatarWorkspace->m_RunIK = needed;
                animator->m_AvatarWorkspace->m_WritePending = needed;
            }
        }
        stillBound();
        none.assign(humanoids.size(), 0.0f);
        RunWave(humanoids, none, [](Animator& animator, float) { animator.IKJob(); });
        RunHumanoidWriteWaves(humanoids, [](Animator& animator, float) { animator.WriteJob(); });
    }
    for (Animator* animator : humanoids)
    {
        // The bound bones' change messages go out with the other writes of the pass.
        if (animator->m_SkeletonBindings != nullptr)
            for (uint32_t i = 1; i < animator->m_SkeletonBindings->m_NodeCount; ++i)
                if (Transform* bone = animator->m_SkeletonBindings->m_Transforms[i])
                    SendPendingTransformChanges(*bone);
        if (animator->m_FrameDeltaTime != 0.0f)
            animator->m_AvatarMemory.m_FirstEval = false;
    }
}

void Animator::UpdateSecondPass(std::vector<OutputEntry>& entries)
{
    // Nested animators after the animators above them.
    std::vector<std::pair<int32_t, Animator*>> writers;
    writers.reserve(entries.size());
    for (const OutputEntry& entry : entries)
    {
        Animator* animator = AnimatorOf(entry);
        if (animator != nullptr && animator->IsActiveAndEnabled() && animator->IsBound())
            writers.emplace_back(NestingDepth(*animator), animator);
    }
    // Usually none is nested: the list is in order already (a stable sort would still take a buffer).
    const auto shallower = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(writers.begin(), writers.end(), shallower))
        std::stable_sort(writers.begin(), writers.end(), shallower);
    // Humanoids first prepare, solve and retarget their poses in job waves, with a pass of "OnAnimatorIK"
    // for every layer that asks for one.
    std::vector<Animator*> humanoids;
    int32_t layerCount = 0;
    for (const auto& writer : writers)
    {
        Animator* animator = writer.second;
        if (!animator->m_Humanoid || !animator->m_Evaluated || !animator->m_Visible)
            continue;
        animator->m_JobFence.Sync();
        humanoids.push_back(animator);
        for (AnimationPlayable* playable : animator->m_ControllerPlayables)
            if (AnimatorControllerPlayable* controller =
                    playable != nullptr ? playable->AsControllerPlayable() : nullptr)
                layerCount = std::max(layerCount, controller->GetLayerCount());
    }
    {
        // Scripts called from the passes may not destroy objects at once.
        ImmediateDestroyForbidden noDestroy;
        RunHumanoidPasses(humanoids, layerCount);
    }
    // A wave for each nesting depth: the transform writes of separate hierarchies side by side, each
    // thread taking the animators it evaluated; then on the main thread, in the order of the list, the
    // change messages and everything else each animator writes. A nested animator writes in a later wave
    // than the animators whose hierarchy holds it.
    // What each writer left for the main thread: 0 nothing (the wave wrote it all), 1 its messages and
    // other values, 2 the whole write (it was not in the wave); kept apart from the animators' records.
    std::vector<Animator*> wave;
    std::vector<uint8_t> left(writers.size(), 2);
    std::vector<int32_t> waveWriter;
    wave.reserve(writers.size());
    waveWriter.reserve(writers.size());
    for (size_t begin = 0; begin < writers.size();)
    {
        size_t end = begin;
        wave.clear();
        waveWriter.clear();
        // An animator listed twice is written once by the wave (and again, alone, at its second place).
        for (; end < writers.size() && writers[end].first == writers[begin].first; ++end)
            if (!writers[end].second->m_HierarchyWritePending && writers[end].second->BeginHierarchyWrite())
            {
                wave.push_back(writers[end].second);
                waveWriter.push_back(int32_t(end));
            }
        struct Writes
        {
            Animator* const* animators;
            const int32_t* writers;
            uint8_t* left;
        } writes{wave.data(), waveWriter.data(), left.data()};
        RunThreadRangeWave(
            int32_t(wave.size()),
            [](void* data, int32_t start, int32_t count)
            {
                const Writes& job = *static_cast<const Writes*>(data);
                for (int32_t i = start; i < start + count; ++i)
                {
                    job.animators[i]->WriteHierarchyTransforms();
                    job.left[job.writers[i]] = job.animators[i]->m_HierarchyWritePending ? 1 : 0;
                }
            },
            &writes);
        for (; begin < end; ++begin)
        {
            if (left[begin] == 0)
                continue;
            Animator* animator = writers[begin].second;
            if (left[begin] == 1)
                animator->FinishHierarchyWrite();
            else
                animator->WriteSecondPass();
        }
    }
}

namespace
{
void ClearAnimatorBindings(Object* receiver, int32_t, MessageData&)
{
    static_cast<Animator*>(receiver)->ClearBindings();
}

void AnimatorTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(data.GetInt());
}

void AnimatorComponentAdded(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnComponentAdded(dynamic_cast<Torvo::Component*>(data.GetObject()));
}

// The script types of the state machine behaviour messages' parameters.
bool TypeIs(ScriptingTypePtr type, const char* nameSpace, const char* name)
{
    const ScriptingClassPtr klass = type != nullptr ? Scripting::ClassFromType(type) : nullptr;
    if (klass == nullptr)
        return false;
    const char* ns = Scripting::ClassGetNamespace(klass);
    const char* className = Scripting::ClassGetName(klass);
    return ns != nullptr && className != nullptr && std::strcmp(ns, nameSpace) == 0 &&
           std::strcmp(className, name) == 0;
}

// A state message takes (Animator, AnimatorStateInfo, Int32) or those and the controller playable; a state
// machine message (Animator, Int32) or those and the playable. A method of the name with other types in
// those counts is never called; other counts are taken as found.
void CheckBehaviourMessage(ScriptingMethodPair& method, bool stateForm)
{
    const int count = Scripting::MethodGetParameterCount(method.method);
    const int shortForm = stateForm ? 3 : 2;
    if (count != shortForm && count != shortForm + 1)
        return;
    auto parameter = [&](int i) { return Scripting::MethodGetParameterType(method.method, i); };
    bool accepted = TypeIs(parameter(0), "TorvoEngine", "Animator");
    int next = 1;
    if (stateForm)
        accepted = accepted && TypeIs(parameter(next++), "TorvoEngine", "AnimatorStateInfo");
    accepted = accepted && TypeIs(parameter(next++), "System", "Int32");
    if (count == shortForm + 1)
        accepted = accepted &&
                   TypeIs(parameter(next), "TorvoEngine.Experimental.Director", "AnimatorControllerPlayable");
    if (!accepted)
        method = ScriptingMethodPair{};
}

void ResolveStateMessage(ScriptingMethodPair& method, ScriptingClassPtr, Object*, ScriptingManager&)
{
    CheckBehaviourMessage(method, true);
}

void ResolveStateMachineMessage(ScriptingMethodPair& method, ScriptingClassPtr, Object*, ScriptingManager&)
{
    CheckBehaviourMessage(method, false);
}

// Method-cache entries 22 to 28: the seven state machine behaviour messages.
constexpr const char* kBehaviourMessageNames[7] = {"OnStateEnter",  "OnStateExit",         "OnStateUpdate",
                                                   "OnStateMove",   "OnStateIK",           "OnStateMachineEnter",
                                                   "OnStateMachineExit"};

// Script class tables are about to be dropped: every animator lets go of the bindings built from them
// (script fields among them); its next update binds again.
void AnimatorGlobalReset()
{
    dynamic_array<Object*, alignof(Object*)> animators;
    Object::FindObjectsOfType(Animator::kClassID, animators, false);
    for (Object* object : animators)
        static_cast<Animator*>(object)->OnGlobalReset();
}

void AnimatorClassCleanup()
{
    UnregisterScriptingClassCacheClearCallback(&AnimatorGlobalReset);
    for (int32_t i = 0; i < 7; ++i)
        RegisterScriptMessage(kScriptMessageAnimatorStateEnter + i, nullptr, nullptr);
}

void AnimatorClassInitialize()
{
    for (int32_t i = 0; i < 7; ++i)
        RegisterScriptMessage(kScriptMessageAnimatorStateEnter + i, i < 5 ? &ResolveStateMessage : &ResolveStateMachineMessage,
                              kBehaviourMessageNames[i]);
    if (!IsScriptingClassCacheClearCallbackRegistered(&AnimatorGlobalReset))
        RegisterScriptingClassCacheCallbacks(nullptr, &AnimatorGlobalReset);
    RegisterMessageCallback(Animator::kClassID, kOnTransformChanged, &AnimatorTransformChanged, kMessageParamInt);
    RegisterMessageCallback(Animator::kClassID, kOnDidAddComponent, &AnimatorComponentAdded, 2);
    for (const EngineMessage* message :
         {&kOnDidModifyAnimatorController, &kOnDidModifyMotion, &kOnDidDeleteMotion, &kOnDidModifyAvatar})
        RegisterMessageCallback(Animator::kClassID, *message, &ClearAnimatorBindings, 0);
}
} // namespace

void RegisterAnimatorClassCallbacks()
{
    RegisterClassCallbacks(Animator::kClassID, &Animator::RegisterClassInfoStatic, &AnimatorClassInitialize,
                           nullptr, &AnimatorClassCleanup);
}
