/*
 * Plays legacy clips on a game object's hierarchy: it builds one state per listed clip, plays,
 * cross-fades and queues those states, and binds their curves to live objects. States are made on
 * first use, and making them marks the bindings dirty rather than binding at once. A component
 * that should tick sits in one of two global linked lists, for frames or for fixed steps;
 * RunLegacyAnimationHook walks the list of the current step and ticks its members. Renderer events
 * set the visibility that helps to decide that membership. Bound curves hold raw pointers, so
 * CheckBindingTargets compares them with the object registry and drops all bindings when a target
 * has gone.
 */
#include "engine/animation/legacy/Animation.h"

#include "engine/animation/clips/ClipRangeCopy.h"
#include "engine/animation/legacy/AnimationStateNetworkProvider.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/meshes/Renderer.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/InstanceIdToObjectMap.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/SerializedFile.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/TypeTree.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

TORVO_IMPLEMENT_CLASS(Animation, "Animation")

namespace
{
constexpr uint32_t kLegacyWarningLogMode = 512;
constexpr int32_t kTypeVersion = 3;
// Curves with this class ID go to BindMaterial, which looks for a renderer on the target rather
// than for a component of this class.
constexpr int32_t kMaterialClassID = 21;

// The heads of the frame and fixed-step lists.
struct ListHead
{
    // Both pointers are null in an empty list, and Unlink and Append keep them null or set
    // together.
    AnimationListNode* first = nullptr;
    AnimationListNode* last = nullptr;
};
// Indexed by the AnimationUpdateList value, so kFrame and kFixed must stay within 0 and 1, and
// kNone has to be ruled out before indexing.
ListHead s_Lists[2];
// The components a running pass has still to tick.
ListHead s_RunLists[2];

// The caller must pass the head that really holds the node: a node at either end rewrites that
// head's pointers. Unlinking the sole node leaves both of them null.
void Unlink(ListHead& head, AnimationListNode& node)
{
    (node.previous != nullptr ? node.previous->next : head.first) = node.next;
    (node.next != nullptr ? node.next->previous : head.last) = node.previous;
    node.previous = node.next = nullptr;
}

// The node must not be in a list already, because its links are overwritten unread and its old
// neighbours would go on pointing at it.
void Append(ListHead& head, AnimationListNode& node)
{
    node.previous = head.last;
    node.next = nullptr;
    (head.last != nullptr ? head.last->next : head.first) = &node;
    head.last = &node;
}

// A fade this short or shorter acts at once.
constexpr float kInstantFadeLength = 0.001f;
// Takes one text; callers pass null as the second, which this format does not read.
const char* const kNotAttachedError =
    "The animation state %s could not be played because it is not attached to the animation component!\n"
    "You have to provide an animation state that is attached to the same animation component.";
// Takes two texts, so callers pass the name twice.
const char* const kNotFoundError =
    "The animation state %s could not be played because it couldn't be found!\n"
    "Please attach an animation clip with the name '%s' or call this function only for existing animations.";

// Without a time manager the time is 0, so states can still be created.
double CurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

bool IsActiveGameObject(GameObject* gameObject)
{
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// The lengths are compared first so that memcmp stays inside both texts. A null name equals
// nothing, not even an empty name.
bool SameName(const char* a, const EngineString& b)
{
    return a != nullptr && std::strlen(a) == b.size() && std::memcmp(a, b.c_str(), b.size()) == 0;
}

// Reports a message made from a format with up to two texts.
void ReportFormatted(const char* format, const char* first, const char* second, uint32_t mode, int32_t instanceID)
{
    // The first call writes nothing and returns the length needed; a negative result, a formatting
    // error, gives an empty message.
    const int size = std::snprintf(nullptr, 0, format, first, second);
    std::string message(static_cast<size_t>(size > 0 ? size : 0), '\0');
    // The extra byte is for the terminator, which falls on the string's own closing null.
    std::snprintf(message.data(), message.size() + 1, format, first, second);
    ReportLogEntry(message.c_str(), __LINE__, mode, instanceID);
}

// The report carries the clip's instance ID, not the component's, since the clip is what has to be
// changed.
void ReportNotLegacy(AnimationClip& clip, const Animation& component)
{
    ReportFormatted("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                    clip.GetName(), component.GetName(), kLegacyWarningLogMode, clip.GetInstanceID());
}
} // namespace

Animation::Animation(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode)
{
    // The lists link nodes, not components, so the node needs this way back for the pass to tick
    // its component.
    m_ListNode.owner = this;
}

// Repeats the work of CleanupBeforeDestroy for a component destroyed without it. After a cleanup
// the steps find no list, no renderers and no states, and do nothing.
Animation::~Animation()
{
    LeaveUpdateList();
    ReleaseRenderers();
    ReleaseBindings();
    DeleteStates();
}

template <class TransferFunction> void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTypeVersion);
    if constexpr (TransferFunction::IsSafeBinaryReader())
    {
        // Version 2 stored a visibility switch instead of the culling type.
        if (transfer.IsVersion(2))
        {
            // A stored true becomes kCullBasedOnRenderers and false kCullAlwaysAnimate. This comes
            // before the transfer of m_CullingType, so a value found under that name wins.
            bool onlyIfVisible = false;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = onlyIfVisible ? kCullBasedOnRenderers : kCullAlwaysAnimate;
        }
    }
    transfer.Transfer(m_Animation, "m_Animation", kMetaFlagSetting);
    transfer.Transfer(m_Animations, "m_Animations", kMetaFlagSetting);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kMetaFlagSetting);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    // Pads after the two flags so that the culling type starts on an aligned position. The order
    // of these calls is the stored layout, and moving one changes the format.
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    if constexpr (TransferFunction::IsReading())
        SetCullingType(m_CullingType);
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Animation)

void Animation::CleanupBeforeDestroy()
{
    // Leaving the list comes first, so that no pass can tick the component while its renderers and
    // states are being released.
    LeaveUpdateList();
    // The states leave their clips' user lists, and the component its renderers' event lists, here on
    // the main thread: the memory may be freed later on the batch-delete thread, while the main thread
    // destroys those clips and renderers.
    ReleaseRenderers();
    DeleteStates();
    Super::CleanupBeforeDestroy();
}

void Animation::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    // Renderer tracking starts afresh on each call. Without states it is left to EnsureStates,
    // which collects the renderers once it has built some.
    ReleaseRenderers();
    if (m_CullingType == kCullBasedOnRenderers && !m_States.empty())
        CollectRenderers();
    // Loading, creation by code and activation start the default clip; 0x10 (animated values
    // changed) does not.
    constexpr int32_t kStartModes = 0x1 | 0x4 | 0x8;
    // The three start bits make the mask 0xD: a mode of 0x18 still starts the clip, while 0x10
    // alone gives 0 and does not.
    if ((awakeMode & kStartModes) != 0 && m_PlayAutomatically && IsActiveGameObject(GetGameObjectPtr()) &&
        IsWorldPlayingForScripts())
        PlayDefaultAnimation(kStopAll);
}

// The states are kept, stopped and with an empty queue, so a later activation can play them again.
// The bindings are dropped and marked dirty, so that no target pointers are held while the
// component is inactive.
void Animation::Deactivate(int32_t deactivationMode)
{
    Stop();
    ReleaseBindings();
    Super::Deactivate(deactivationMode);
}

// The clip's own wrap mode wins; the component's fills in where the clip has kWrapDefault. The
// caller must put the result into m_States, which owns the states and whose members DeleteStates
// frees.
AnimationState* Animation::CreateState(AnimationClip* clip, const EngineString& name, double time)
{
    AnimationState* state = new AnimationState();
    const int32_t wrapMode = clip->GetWrapMode() != kWrapDefault ? clip->GetWrapMode() : m_WrapMode;
    state->Init(name, clip, wrapMode, false, time);
    return state;
}

// Each edit of m_States in this code ends with this call, so that no active count taken before the
// edit outlives it.
void Animation::StatesChanged()
{
    m_ActiveCount = 0;
}

void Animation::DeleteStates()
{
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
    StatesChanged();
}

// Builds the states from the clip list the first time they are needed. Once there are states it
// returns at once, so a clip added later gets its state from AddClip and not from here.
void Animation::EnsureStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    m_States.reserve(m_Animations.size());
    const double time = CurrentTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        // A null or non-legacy clip gets no state, so the state list can be shorter than the clip
        // list and an index into one does not fit the other.
        AnimationClip* clip = reference;
        if (clip == nullptr)
            continue;
        if (!clip->GetLegacy())
        {
            ReportNotLegacy(*clip, *this);
            continue;
        }
        m_States.push_back(CreateState(clip, EngineString(clip->GetName()), time));
    }
    StatesChanged();
    if (m_CullingType == kCullBasedOnRenderers)
        CollectRenderers();
    m_DirtyFlags |= kDirtyBindings;
    // In a playing world a component without states is kept out of the update lists, so membership
    // must be decided again now that there may be some.
    UpdateListMembership();
}

// Uses the clip itself when all of it is wanted under its own name, otherwise a renamed copy, so
// the caller's clip keeps its name and curves. A listed clip of the new name is replaced in its
// place, otherwise the clip goes to the end. For example, adding "Walk" under the name "Stroll"
// lists a copy called "Stroll".
void Animation::AddClip(AnimationClip* clip, const EngineString& newName, int32_t firstFrame, int32_t lastFrame,
                        bool addLoopFrame)
{
    if (clip == nullptr)
        return;
    if (!clip->GetLegacy())
    {
        ReportNotLegacy(*clip, *this);
        return;
    }
    AnimationClip* used = clip;
    const bool ranged = addLoopFrame || firstFrame != kAllFramesFirst || lastFrame != kAllFramesLast;
    if (ranged || !SameName(clip->GetName(), newName))
    {
        used = CreateObjectOfClass<AnimationClip>(clip->GetMemoryLabel());
        CopySerializedState(*clip, *used, clip->GetMemoryLabel());
        used->SetName(newName.c_str());
        if (ranged)
        {
            // The copy brought every curve along, so they are cleared before the range is put in.
            // Frames become seconds by the sample rate: frames 30 to 60 at 60 per second give 0.5
            // to 1.0.
            used->ClearCurves();
            const float rate = clip->GetSampleRate();
            CopyClipRange(*clip, *used, addLoopFrame, static_cast<float>(firstFrame) / rate,
                          static_cast<float>(lastFrame) / rate);
        }
    }

    bool replaced = false;
    for (PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* listed = reference;
        if (listed != nullptr && SameName(listed->GetName(), newName))
        {
            reference = PPtr<AnimationClip>(used);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(used));

    // Nothing to replace yet: EnsureStates will build the states from the list just changed.
    if (m_States.empty())
        return;
    m_DirtyFlags |= kDirtyBindings;
    for (auto it = m_States.begin(); it != m_States.end(); ++it)
    {
        AnimationState* old = *it;
        // A state already marked for deletion keeps its name until it is deleted, so it is passed
        // over and the search goes on for the live one.
        if (old->HasFlag(AnimationState::kDeleteAfterStop) || !(old->GetName() == newName))
            continue;
        if (m_Ticking)
        {
            // The tick walking the list deletes it.
            old->Stop();
            // The flag also hides the old state from GetState, which then finds the new state of
            // the same name.
            old->SetFlag(AnimationState::kDeleteAfterStop, true);
        }
        else
        {
            delete old;
            m_States.erase(it);
        }
        // At most one live state is replaced. The loop must end here in any case, since the erase
        // above has invalidated its iterator.
        break;
    }
    m_States.push_back(CreateState(used, newName, CurrentTime()));
    StatesChanged();
}

// The first live state of that name in list order wins; null means there is none, and callers must
// test for it.
AnimationState* Animation::GetState(const EngineString& name)
{
    EnsureStates();
    for (AnimationState* state : m_States)
        if (state->GetName() == name && !state->HasFlag(AnimationState::kDeleteAfterStop))
            return state;
    return nullptr;
}

// Queued clones and states waiting to be deleted are counted too, as they sit in the same list.
size_t Animation::GetStateCount()
{
    EnsureStates();
    return m_States.size();
}

// An index past the end gives null. An index holds only until the list is next edited: an erase
// moves the later states down by one.
AnimationState* Animation::GetStateAtIndex(size_t index)
{
    EnsureStates();
    return index < m_States.size() ? m_States[index] : nullptr;
}

// The queue merely borrows its clones from m_States, so clearing it frees nothing; the stopped
// clones stay in the list.
void Animation::Stop()
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
}

void Animation::Rewind()
{
    for (AnimationState* state : m_States)
        state->SetTime(0.0);
}

bool Animation::HasState(const AnimationState* state) const
{
    return std::find(m_States.begin(), m_States.end(), state) != m_States.end();
}

// Makes the target the state that plays on its layer, or on all layers with kStopAll. With a fade
// length of 0.3 its weight heads for 1 and the others' for 0 over that time; with 0 the target
// gets weight 1 at once and the others stop.
void Animation::FadeToState(AnimationState& target, int32_t playMode, bool dropQueued, float fadeLength)
{
    const bool allLayers = (playMode & kStopAll) != 0;
    const bool fade = fadeLength > kInstantFadeLength;
    bool met = false;
    for (AnimationState* state : m_States)
    {
        if (!allLayers && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            // Records that the target is in this component's own list; if the loop ends without
            // meeting it, the error at the end is reported.
            met = true;
            state->SetEnabled(true);
            if (fade)
                state->SetWeightTarget(false, 1.0f, fadeLength);
            else
                state->SetWeight(false, 1.0f);
            state->SetFadeOutLength(fadeLength);
        }
        else if (fade)
        {
            state->SetWeightTarget(true, 0.0f, fadeLength);
        }
        else
        {
            state->Stop();
            // The weight goes to 0 as well, which is where a fade would have brought it.
            state->SetWeightValue(0.0f);
        }
    }
    // AdvanceQueue passes false here: it is walking m_Queue itself, and the entries behind the one
    // it starts must keep waiting.
    if (dropQueued)
    {
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* queued = m_Queue[i].state;
            if (!allLayers && queued->GetLayer() != target.GetLayer())
            {
                ++i;
                continue;
            }
            // The next update deletes the dropped clone.
            queued->Stop();
            queued->SetFlag(AnimationState::kQueuedClone | AnimationState::kDeleteAfterStop, true);
            // The next entry moves into slot i, so i must not advance on this path.
            m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (!met)
        ReportFormatted(kNotAttachedError, target.GetName().c_str(), nullptr, kLogModeError, GetInstanceID());
}

// A length of 0.001 or less switches at once, which is how Play uses this method with a length of
// 0.
void Animation::CrossFade(const EngineString& name, float fadeLength, int32_t playMode)
{
    AnimationState* state = GetState(name);
    if (state != nullptr)
        FadeToState(*state, playMode, true, fadeLength);
    else
        ReportFormatted(kNotFoundError, name.c_str(), name.c_str(), kLogModeError, GetInstanceID());
}

// The result is true even for an unknown name, which is reported to the log instead, so it does
// not tell whether anything plays.
bool Animation::Play(const EngineString& name, int32_t playMode)
{
    if (playMode != kQueue)
    {
        CrossFade(name, 0.0f, playMode);
        return true;
    }
    AnimationState* state = GetState(name);
    if (state != nullptr)
        QueueState(*state);
    else
        ReportFormatted(kNotFoundError, name.c_str(), name.c_str(), kLogModeError, GetInstanceID());
    return true;
}

// Matches the clip object and not the name, so a renamed copy made by AddClip is not found by its
// source clip. Where several states share the clip, such as a state and its queued clones, the
// first in the list is returned.
AnimationState* Animation::FindStateByClip(AnimationClip* clip)
{
    EnsureStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

// False means that no default clip is set, or that it has no state. The second case is logged, and
// it also covers a default clip that is listed but not marked as legacy, since EnsureStates makes
// no state for it.
bool Animation::PlayDefaultAnimation(int32_t playMode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    AnimationState* state = FindStateByClip(clip);
    if (state == nullptr)
    {
        ReportLogEntry("Default clip could not be found in attached animations list.", __LINE__, kLogModeLog,
                       GetInstanceID());
        return false;
    }
    if (playMode == kQueue)
        QueueState(*state);
    else
        FadeToState(*state, playMode, true, 0.0f);
    return true;
}

// Adds a second state for the source's clip, so that the clip can wait in the queue while the
// source itself is still playing. Null means the source is not a state of this component;
// otherwise m_States owns the clone and the caller must not delete it.
AnimationState* Animation::CloneStateForQueue(AnimationState& source)
{
    EnsureStates();
    if (!HasState(&source))
        return nullptr;
    AnimationState* clone = new AnimationState();
    EngineString name(source.GetName());
    // A clone of "Walk" is called "Walk - Queued Clone", so GetState("Walk") still finds the
    // source. The parent name set below keeps "Walk" for IsPlaying.
    name.append(" - Queued Clone");
    clone->Init(name, source.GetClip(), source.GetWrapMode(), true, CurrentTime());
    clone->SetParentName(source.GetName());
    clone->SetFlag(AnimationState::kQueuedClone, true);
    clone->SetLayer(source.GetLayer());
    // The clone has the same clip and so the same curves. Sharing them avoids a new binding, which
    // is why the list is marked for sorting and not for binding.
    clone->ShareCurves(source);
    clone->ClearChangeMask();
    m_States.push_back(clone);
    StatesChanged();
    m_DirtyFlags |= kDirtySort;
    return clone;
}

void Animation::QueueState(AnimationState& state)
{
    AnimationState* clone = CloneStateForQueue(state);
    if (clone == nullptr)
    {
        ReportFormatted(kNotAttachedError, state.GetName().c_str(), nullptr, kLogModeError, GetInstanceID());
        return;
    }
    clone->SetFlag(AnimationState::kQueuedClone, true);
    // The entry keeps the default play mode and fade length of QueuedPlay; AdvanceQueue reads both
    // when it decides whether to start the clone.
    QueuedPlay entry;
    entry.state = clone;
    m_Queue.push_back(entry);
}

float Animation::MeasureRemainingTime(int32_t layer) const
{
    float remaining = 0.0f;
    for (const AnimationState* state : m_States)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const int32_t mode = state->GetWrapMode();
        if (mode != kWrapDefault && mode != kWrapOnce)
            return std::numeric_limits<float>::infinity();
        // The maximum starts from 0, so a state already past its stop time adds nothing rather
        // than a negative time.
        remaining = std::max(remaining, static_cast<float>(state->GetClipStop() - state->GetTime()));
    }
    return remaining;
}

// Starts each entry whose fade length covers what is left on its layer, so that the fade overlaps
// the end of the old state: with 0.25 left, a fade of 0.3 starts now and one of 0.2 waits. The
// flag is set when something starts but is not cleared here, so the caller must initialise it.
void Animation::AdvanceQueue(bool& started)
{
    bool measured = false;
    int32_t measuredLayer = 0;
    float remaining = 0.0f;
    for (size_t i = 0; i < m_Queue.size();)
    {
        // Taken as a copy, because the erase below would leave a reference naming the entry that
        // follows.
        const QueuedPlay entry = m_Queue[i];
        const int32_t layer = entry.state->GetLayer();
        // Neighbouring entries of one layer share a single measurement; a change of layer or a
        // started entry calls for a new one.
        if (!measured || layer != measuredLayer)
        {
            remaining = MeasureRemainingTime(layer);
            measuredLayer = layer;
            measured = true;
        }
        if (entry.fadeLength >= remaining)
        {
            FadeToState(*entry.state, entry.playMode, false, entry.fadeLength);
            m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
            started = true;
            // The state just started now counts towards its layer. Without a new measurement the
            // next entry would be compared with the old remaining time and could start in the same
            // call.
            measured = false;
            continue;
        }
        ++i;
    }
}

// A clone counts under its parent's name: while "Walk - Queued Clone" is enabled, "Walk" is
// playing even if the original state has stopped.
bool Animation::IsPlaying(const EngineString& name)
{
    AnimationState* named = GetState(name);
    if (named != nullptr && named->GetEnabled())
        return true;
    for (const AnimationState* state : m_States)
        if (state->HasFlag(AnimationState::kClone) && state->GetParentName() == name && state->GetEnabled())
            return true;
    return false;
}

// Looks at the states as they are and does not build them: a component without states plays
// nothing.
bool Animation::IsAnyStatePlaying() const
{
    for (const AnimationState* state : m_States)
        if (state->GetEnabled())
            return true;
    return false;
}

// Overrides all present states, even those whose clip has a wrap mode of its own. States created
// later follow the rule in CreateState again, where the clip's mode comes first.
void Animation::SetWrapMode(int32_t mode)
{
    m_WrapMode = mode;
    for (AnimationState* state : m_States)
        state->SetWrapMode(mode);
}

// The running flag tells which head holds the node: during a pass, the nodes not yet ticked hang
// on the run list. Unlinking against the wrong head would leave the right one pointing at a node
// that has gone. Leaving the run list is also what makes a pass skip the component.
void Animation::LeaveUpdateList()
{
    if (m_ListNode.list == AnimationUpdateList::kNone)
        return;
    const int32_t index = static_cast<int32_t>(m_ListNode.list);
    Unlink(m_ListNode.running ? s_RunLists[index] : s_Lists[index], m_ListNode);
    m_ListNode.running = false;
    m_ListNode.list = AnimationUpdateList::kNone;
}

// Decides from scratch: the component leaves its list and joins at most one, at the end. Any
// change to visibility, culling, activity or the presence of states needs this call to take
// effect.
void Animation::UpdateListMembership()
{
    LeaveUpdateList();
    AnimationUpdateList target = AnimationUpdateList::kNone;
    const bool active = IsActiveGameObject(GetGameObjectPtr());
    if (IsWorldPlayingForScripts())
    {
        if (GetEnabled() && (m_Visible || m_CullingType == kCullAlwaysAnimate) && active && !m_States.empty())
            target = m_AnimatePhysics ? AnimationUpdateList::kFixed : AnimationUpdateList::kFrame;
    }
    else if (active)
    {
        // Outside play an active game object is enough: the enabled flag, visibility and the
        // presence of states are not asked, and the physics setting does not choose the fixed
        // list.
        target = AnimationUpdateList::kFrame;
    }
    if (target == AnimationUpdateList::kNone)
        return;
    m_ListNode.list = target;
    Append(s_Lists[static_cast<int32_t>(target)], m_ListNode);
}

// Outside play the flag is merely stored. In play this can tick the component before it returns,
// so a caller may find its states advanced.
void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlayingForScripts())
        return;
    // Must be read before the membership update, which leaves the list and joins again even when
    // nothing has changed.
    const bool wasListed = m_ListNode.list != AnimationUpdateList::kNone;
    UpdateListMembership();
    // Coming into view: the pose is made current at once rather than at the next pass.
    if (!wasListed && m_ListNode.list != AnimationUpdateList::kNone)
        Tick(CurrentTime());
}

// The callbacks must be removed with the same function and user data they were added with, while
// the renderers are alive. One that is destroyed earlier has already been dropped from the list by
// RendererEvent.
void Animation::ReleaseRenderers()
{
    for (Renderer* renderer : m_Renderers)
        Object::RemoveEventCallback(renderer, &Animation::RendererEvent, this);
    m_Renderers.clear();
}

// Without renderers the answer is false, so a component culled by its renderers counts as out of
// view.
bool Animation::AnyRendererVisible() const
{
    for (Renderer* renderer : m_Renderers)
        if (renderer->IsVisible())
            return true;
    return false;
}

// Walks the hierarchy with its own stack instead of recursion, so a deep hierarchy costs no call
// depth. It takes at most one renderer from each game object, the first in component order.
void CollectHierarchyRenderers(GameObject* gameObject, std::vector<Renderer*>& renderers)
{
    Transform* root = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    // Depth first, parent before children, children in order.
    std::vector<Transform*> pending;
    if (root != nullptr)
        pending.push_back(root);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        GameObject* owner = transform->GetGameObjectPtr();
        for (int32_t i = 0; owner != nullptr && i < owner->GetComponentCount(); ++i)
        {
            Torvo::Component& component = owner->GetComponentAtIndex(i);
            if (IsClassDerivedFrom(component.GetClassID(), Renderer::kClassID))
            {
                renderers.push_back(static_cast<Renderer*>(&component));
                break;
            }
        }
        // Pushed last to first because the stack hands them back reversed: children 0, 1, 2 go in
        // as 2, 1, 0 and come out as 0, 1, 2.
        for (int32_t i = transform->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(&transform->GetChild(i));
    }
}

// Fills the gap with the last entry, so removal shifts nothing but the order is not kept. The
// renderer is compared by address and not read, and one that is not listed changes nothing.
void RemoveTrackedRenderer(std::vector<Renderer*>& renderers, const Object* renderer)
{
    for (Renderer*& listed : renderers)
        if (listed == renderer)
        {
            listed = renderers.back();
            renderers.pop_back();
            return;
        }
}

// The old callbacks go first, so that no renderer ends up with two from this component. Visibility
// is set last, once the list is complete, and that step may tick.
void Animation::CollectRenderers()
{
    ReleaseRenderers();
    CollectHierarchyRenderers(GetGameObjectPtr(), m_Renderers);
    for (Renderer* renderer : m_Renderers)
        Object::AddEventCallback(renderer, &Animation::RendererEvent, this);
    SetVisible(AnyRendererVisible());
}

void Animation::RendererEvent(void* userData, Object* renderer, int32_t eventCode)
{
    Animation& self = *static_cast<Animation*>(userData);
    switch (eventCode)
    {
    // One visible renderer is enough, so this case needs no search; when one goes out of view, the
    // rest have to be asked.
    case kBecameVisibleEvent:
        self.SetVisible(true);
        break;
    case kBecameInvisibleEvent:
        self.SetVisible(self.AnyRendererVisible());
        break;
    case kWillDestroyEvent:
        // The entry must go now, since AnyRendererVisible and ReleaseRenderers use each listed
        // pointer.
        RemoveTrackedRenderer(self.m_Renderers, renderer);
        break;
    default:
        break;
    }
}

namespace
{
// Room reserved in advance, not a limit: more keys than this make the map grow.
constexpr size_t kCurveKeyMapRoom = 1024;
// These are bits, combined in m_ChangedChannels: position and scale together give 1 | 8 = 9.
constexpr uint32_t kChannelPosition = 1;
constexpr uint32_t kChannelRotation = 2;
constexpr uint32_t kChannelScale = 8;

struct CurveKeyHasher
{
    // Reads the stored hash and computes nothing, so a key must have come through MakeKey before
    // it is used with the map.
    size_t operator()(const CurveKey& key) const { return key.hash; }
};
using CurveKeyMap = std::unordered_map<CurveKey, uint32_t, CurveKeyHasher>;

// Matches whole names: "m_LocalPosition.x" is not a channel here, and BindTypeTreeField later
// refuses it.
bool IsTransformChannel(const char* attribute)
{
    for (const char* channel : {"m_LocalPosition", "m_LocalRotation", "m_LocalScale", "m_LocalEuler"})
        if (std::strcmp(attribute, channel) == 0)
            return true;
    return false;
}

// The keys of one clip's curves, in the order that states take their curves. Each curve hands on its
// stored key hash (0 until the first binding computes it).
template <class Visit> void VisitClipCurves(AnimationClip& clip, Visit&& visit)
{
    // RebuildBindings numbers its keys in the order of this walk and walks the same way again to
    // hand out the curves. The hash goes by reference so that MakeKey can store it back in the
    // curve.
    for (QuaternionCurve& curve : clip.GetRotationCurves())
        visit(curve.path.c_str(), kTransformClassID, "m_LocalRotation", nullptr, &curve, curve.curve.IsValid(),
              curve.hash);
    for (Vector3Curve& curve : clip.GetEulerCurves())
        visit(curve.path.c_str(), kTransformClassID, "m_LocalEuler", nullptr, &curve, curve.curve.IsValid(),
              curve.hash);
    for (Vector3Curve& curve : clip.GetPositionCurves())
        visit(curve.path.c_str(), kTransformClassID, "m_LocalPosition", nullptr, &curve, curve.curve.IsValid(),
              curve.hash);
    for (Vector3Curve& curve : clip.GetScaleCurves())
        visit(curve.path.c_str(), kTransformClassID, "m_LocalScale", nullptr, &curve, curve.curve.IsValid(),
              curve.hash);
    for (FloatCurve& curve : clip.GetFloatCurves())
    {
        // A float curve cannot drive a transform's vector channel: one naming a channel is left out, so
        // that its key never takes the vector curves' binding (whose blend reads vector curves).
        if (curve.classID == kTransformClassID && IsTransformChannel(curve.attribute.c_str()))
            continue;
        visit(curve.path.c_str(), curve.classID, curve.attribute.c_str(),
              static_cast<Object*>(curve.script.Dereference()), &curve, curve.curve.IsValid(), curve.hash);
    }
}

// The key of one curve; its hash is computed once and kept with the curve.
CurveKey MakeKey(const char* path, int32_t classID, const char* attribute, Object* script, uint32_t& storedHash)
{
    CurveKey key;
    key.path = path;
    key.classID = classID;
    key.attribute = attribute;
    key.script = script;
    // 0 means not computed yet; a hash that really comes out as 0 is just computed again each
    // time. A stored hash is not checked against the texts, so it has to go back to 0 when a
    // curve's path or attribute changes.
    if (storedHash == 0)
    {
        key.ComputeHash();
        storedHash = key.hash;
    }
    else
        key.hash = storedHash;
    return key;
}

// The type trees of the game object and transform classes, one per class for the run, generated from
// the first object of the class that a curve binds to.
struct LegacyTypeTreeCache
{
    std::map<int32_t, std::unique_ptr<TypeTree>> trees;
};
RegisteredStatic<LegacyTypeTreeCache> s_TypeTrees(kMemAnimation, alignof(LegacyTypeTreeCache), "LegacyTypeTreeCache",
                                                  "Animation", kRegisteredStaticCreateAtStartup, 0);

// Later objects of the class reuse the first one's tree, so its byte offsets must hold for every
// object of that class. The reference stays valid while other classes are added, as each tree has
// its own allocation.
const TypeTree& TypeTreeOf(Object& object)
{
    std::unique_ptr<TypeTree>& tree = s_TypeTrees.Get()->trees[object.GetClassID()];
    if (tree == nullptr)
    {
        tree = std::make_unique<TypeTree>();
        SerializedFile::GenerateTypeTree(object, *tree, 0);
    }
    return *tree;
}

// Another field of a game object or transform, named by its dotted path in the class's type tree: a float
// binds as a float field, a bool (or a UInt8 marked as one) as a bool field, at the object's address
// plus the field's byte offset. Anything else, or a field without a known offset, stays unbound. The
// transform's stored pose fields are only the copy that serialization reads and writes (the live pose is
// kept by the transform's hierarchy), so a write there would move nothing: their parts stay unbound.
bool BindTypeTreeField(const char* attribute, Object& object, BoundCurve& bound)
{
    // The trailing dots select the parts, such as "m_LocalScale.x"; the whole channels have been
    // bound by BindBuiltin before this is reached.
    if (object.GetClassID() == kTransformClassID)
        for (const char* pose : {"m_LocalPosition.", "m_LocalRotation.", "m_LocalScale."})
            if (std::strncmp(attribute, pose, std::strlen(pose)) == 0)
                return false;
    const TypeTreeIterator node = SerializedFile::FindTypeTreeNode(TypeTreeOf(object).Root(), attribute);
    if (node.IsNull() || node.GetByteOffset() == kTypeTreeNoByteOffset)
        return false;
    const char* type = node.Type();
    int32_t kind = kBindFloat;
    if (std::strcmp(type, "float") == 0)
        kind = kBindFloat;
    else if (std::strcmp(type, "bool") == 0 ||
             (std::strcmp(type, "UInt8") == 0 && (node->m_MetaFlag & kMetaFlagTreatAsBoolean) != 0))
        kind = kBindBool;
    else
        return false;
    bound.targetType = kind;
    // The address points into the object itself and is good only while the object lives, which is
    // why the object is recorded beside it for the later check.
    bound.targetPtr = reinterpret_cast<uint8_t*>(&object) + node.GetByteOffset();
    bound.targetObject = &object;
    return true;
}

// The built-in transform channels and the active flag, then the other float and bool fields of the
// game object or transform; false for anything else.
bool BindBuiltin(const CurveKey& key, Transform& target, BoundCurve& bound)
{
    if (key.classID == kGameObjectClassID)
    {
        GameObject* gameObject = target.GetGameObjectPtr();
        if (gameObject == nullptr)
            return false;
        // The active flag is taken out before the type-tree search, so it gets a bind type of its
        // own instead of a plain field address.
        if (!(key.attribute == "m_IsActive"))
            return BindTypeTreeField(key.attribute.c_str(), *gameObject, bound);
        bound.targetType = kBindGameObjectActive;
        bound.targetObject = gameObject;
        return true;
    }
    struct Channel
    {
        const char* attribute;
        int32_t type;
    };
    const Channel channels[] = {
        {"m_LocalPosition", kBindTransformPosition},
        {"m_LocalRotation", kBindTransformRotation},
        {"m_LocalScale", kBindTransformScale},
        {"m_LocalEuler", kBindTransformEuler},
    };
    for (const Channel& channel : channels)
    {
        if (key.attribute == channel.attribute)
        {
            bound.targetType = channel.type;
            bound.targetObject = &target;
            return true;
        }
    }
    return BindTypeTreeField(key.attribute.c_str(), target, bound);
}

// A material property of the first renderer on the target's game object: the bind type word holds
// the kind, the component and the property's name ID, the target address the material index.
bool BindMaterial(const CurveKey& key, Transform& target, BoundCurve& bound)
{
    GameObject* gameObject = target.GetGameObjectPtr();
    Renderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<Renderer>() : nullptr;
    MaterialBinding material;
    if (renderer == nullptr || !ParseMaterialAttribute(key.attribute.c_str(), material))
        return false;
    int32_t word = 0;
    if (!PackMaterialBindType(material.kind, material.component,
                              ShaderLab::GetPropertyIndex(material.propertyName.c_str()), word))
        return false;
    bound.targetType = word;
    // Here the pointer carries a number: material index 2 is stored as the address 2. It must not
    // be dereferenced; WriteMaterialCurve turns it back into the index.
    bound.targetPtr = reinterpret_cast<void*>(static_cast<intptr_t>(material.materialIndex));
    bound.targetObject = renderer;
    return true;
}

// Writes a material curve into the renderer's own copy of the slot's material (the first write makes
// the copy); a slot beyond the renderer's materials takes nothing.
void WriteMaterialCurve(const BoundCurve& bound, float value)
{
    Renderer* renderer = static_cast<Renderer*>(bound.targetObject);
    const int32_t index = static_cast<int32_t>(reinterpret_cast<intptr_t>(bound.targetPtr));
    // The range is tested at each write, because the renderer's material count can change after
    // the curve was bound.
    if (renderer == nullptr || index < 0 || index >= renderer->GetMaterialCount())
        return;
    Material* material = renderer->GetMaterialInstance(index, 0);
    if (material == nullptr)
        return;
    // The low 4 bits hold the kind, the next 24 the property and the top 4 the component:
    // 0x20000A53 splits into kind 3, property 0xA5 and component 2. The word is unsigned so that
    // the shifts bring in zeros.
    const uint32_t word = static_cast<uint32_t>(bound.targetType);
    FastPropertyName name;
    name.index = static_cast<int32_t>((word >> 4) & 0xFFFFFFu);
    const int32_t component = static_cast<int32_t>(word >> 28);
    switch (word & 0xFu)
    {
    case kBindMaterialFloat:
        material->SetFloat(name, value);
        break;
    case kBindMaterialColorComponent:
        material->SetColorComponent(name, component, value);
        break;
    case kBindMaterialScaleOffsetComponent:
        material->SetTextureScaleOffsetComponent(name, component, value);
        break;
    default:
        break;
    }
}

// Quaternion and Euler curves both drive the rotation and so share a bit. Types that are not one
// of the four channels give 0 and leave the caller's mask as it was.
uint32_t ChannelOf(int32_t type)
{
    switch (type)
    {
    case kBindTransformPosition:
        return kChannelPosition;
    case kBindTransformRotation:
    case kBindTransformEuler:
        return kChannelRotation;
    case kBindTransformScale:
        return kChannelScale;
    default:
        return 0;
    }
}
} // namespace

// Drops all target pointers at once and asks for a new binding. The states keep their curve arrays
// until RebuildBindings replaces them, so the arrays must not be used with the emptied list in
// between.
void Animation::ReleaseBindings()
{
    m_BoundCurves.clear();
    m_AnimatedTransforms.clear();
    m_ChangedChannels = 0;
    m_ActiveCount = 0;
    m_DirtyFlags |= kDirtyBindings;
}

// Works in two passes over the states' clips. The first gives each distinct key one index and
// binds it once; the second gives each state an array of that length with its own curves at their
// keys' indices. Two clips that both move "Arm" thus share one entry in m_BoundCurves, and each
// state has its curve for it in the same slot. Without a root transform everything is left empty.
void Animation::RebuildBindings()
{
    // Every target bound below is live now: until the registry removes an entry they all stay so.
    m_CheckedRemovals = InstanceIdToObjectMap::RemovalCount();
    CurveKeyMap map;
    map.reserve(kCurveKeyMapRoom);
    // Points at the keys inside the map. An unordered_map keeps its elements in place when it
    // grows, so these stay valid as more are added.
    std::vector<const CurveKey*> keys;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (root != nullptr)
    {
        for (AnimationState* state : m_States)
        {
            if (state->GetClip() == nullptr)
                continue;
            VisitClipCurves(*state->GetClip(),
                            [&](const char* path, int32_t classID, const char* attribute, Object* script,
                                const void*, bool, uint32_t& hash)
                            {
                                // The map's size before the insertion becomes the new key's index,
                                // which equals its position in the key list: the third distinct
                                // key gets 2. A key seen before keeps its first index.
                                const auto inserted = map.emplace(MakeKey(path, classID, attribute, script, hash),
                                                                  static_cast<uint32_t>(map.size()));
                                if (inserted.second)
                                    keys.push_back(&inserted.first->first);
                            });
        }

        // Bind every key; the transforms written are marked so that only the topmost are listed.
        m_BoundCurves.assign(keys.size(), LegacyBoundCurve());
        m_AnimatedTransforms.clear();
        m_ChangedChannels = 0;
        std::unordered_set<Transform*> marked;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const CurveKey& key = *keys[i];
            LegacyBoundCurve& entry = m_BoundCurves[i];
            Transform* target = key.path.empty() ? root : root->Find(key.path.c_str());
            // An entry without a target stays in the list unbound. Removing it would shift the
            // later entries away from the indices that the states' curves use.
            if (target == nullptr)
                continue;
            bool bound = false;
            if (key.classID == kTransformClassID || key.classID == kGameObjectClassID)
                bound = BindBuiltin(key, *target, entry.bound);
            else if (key.classID == kMaterialClassID)
                bound = BindMaterial(key, *target, entry.bound);
            else if (key.classID != kMaterialClassID && target->GetGameObjectPtr() != nullptr)
            {
                const Object* script = key.script;
                const GenericBinding binding = CreateGenericBinding(
                    key.path.c_str(), key.classID, script != nullptr ? script->GetInstanceID() : 0,
                    key.attribute.c_str(), false);
                bound = BindCurve(binding, *target->GetGameObjectPtr(), entry.bound) != kBindingMissed;
            }
            if (!bound)
            {
                // Clears whatever the failed attempt may have filled in, so that the entry looks
                // like one that was never bound.
                entry.bound = BoundCurve();
                continue;
            }
            // The ID is kept beside the pointer so that CheckBindingTargets can ask the registry
            // about the target without reading an object that may have gone.
            entry.targetInstanceID = entry.bound.targetObject != nullptr ? entry.bound.targetObject->GetInstanceID() : 0;
            if (key.classID == kTransformClassID)
            {
                marked.insert(target);
                m_ChangedChannels |= ChannelOf(entry.bound.targetType);
            }
        }
        std::vector<Transform*> pending{root};
        while (!pending.empty())
        {
            Transform* transform = pending.back();
            pending.pop_back();
            // A marked transform is listed and the walk does not go below it: with "Hip" and
            // "Hip/Knee" both animated, just "Hip" is listed and stands for its whole branch.
            if (marked.count(transform) != 0)
            {
                m_AnimatedTransforms.push_back(transform);
                continue;
            }
            for (int32_t i = transform->GetChildCount() - 1; i >= 0; --i)
                pending.push_back(&transform->GetChild(i));
        }
    }
    else
    {
        m_BoundCurves.clear();
        m_AnimatedTransforms.clear();
        m_ChangedChannels = 0;
    }

    // Each state gets its own clip's curves at their keys' indices.
    for (AnimationState* state : m_States)
    {
        state->FreeCurves();
        // Every state's array has the length of m_BoundCurves, even for a state without a clip, so
        // that one index serves both.
        state->AllocateCurves(m_BoundCurves.size());
        if (state->GetClip() == nullptr || root == nullptr)
            continue;
        const void** curves = state->GetCurves();
        VisitClipCurves(*state->GetClip(),
                        [&](const char* path, int32_t classID, const char* attribute, Object* script,
                            const void* curve, bool valid, uint32_t& hash)
                        {
                            // The slot gets no curve from this clip, although the key was counted
                            // and bound in the first pass.
                            if (!valid)
                                return;
                            // If one clip has two curves with the same key, the later one in the
                            // walk takes the slot.
                            const auto found = map.find(MakeKey(path, classID, attribute, script, hash));
                            if (found != map.end())
                                curves[found->second] = curve;
                        });
    }
    m_ActiveCount = 0;
    m_DirtyFlags &= ~static_cast<uint32_t>(kDirtyBindings);
}

// Returns true when a bound target has gone; all bindings have then been released and must be
// rebuilt before anything is written through them.
bool Animation::CheckBindingTargets()
{
    bool stale = false;
    {
        // One hold of the registry for every look-up of the tick, rather than a read announced per curve.
        ObjectRegistryScopedLock lock;
        // Nothing left the registry since the targets were last found live: they still are.
        const uint64_t removals = InstanceIdToObjectMap::RemovalCount();
        if (removals == m_CheckedRemovals)
            return false;
        const InstanceIdToObjectMap& map = *Object::GetInstanceIdMapUnlocked();
        // Curves of one target (a bone's position, rotation and scale) come together; one look-up serves them.
        const LegacyBoundCurve* checked = nullptr;
        for (const LegacyBoundCurve& curve : m_BoundCurves)
        {
            if (curve.targetInstanceID == 0 && curve.bound.targetObject == nullptr)
                continue;
            const bool sameAsChecked = checked != nullptr && checked->targetInstanceID == curve.targetInstanceID &&
                                       checked->bound.targetObject == curve.bound.targetObject;
            checked = &curve;
            if (sameAsChecked)
                continue;
            // A target without an ID cannot be looked up and so counts as gone.
            const InstanceIdToObjectMap::const_iterator it =
                curve.targetInstanceID != 0 ? map.Find(curve.targetInstanceID) : map.end();
            const Object* live = it != map.end() ? it->second : nullptr;
            // Comparing the addresses also catches an ID that now belongs to a different object.
            if (live != curve.bound.targetObject)
            {
                stale = true;
                break;
            }
        }
        // The count is remembered only after every target was found live. It was read under the
        // same lock as the look-ups, so a removal after this changes the count and brings on a new
        // check.
        if (!stale)
            m_CheckedRemovals = removals;
    }
    // Stands outside the block above, so the registry lock is no longer held while the lists are
    // cleared.
    if (stale)
        ReleaseBindings();
    return stale;
}

// The test is >= because a packed material word carries the property and the component above its
// kind bits and can be larger than the bare kind. A custom binding goes to SetCurveFloatValue
// whatever its type number is.
void ApplyBoundFloat(const LegacyBoundCurve& curve, float value)
{
    if (curve.bound.customBinding == nullptr && curve.bound.targetType >= kBindMaterialFloat)
        WriteMaterialCurve(curve.bound, value);
    else
        SetCurveFloatValue(curve.bound, value);
}

// Returns a copy in tick order, so the caller may change the lists while going through it. During
// a pass the components still to be ticked are on the run list and do not appear.
std::vector<Animation*> Animation::GetListMembers(AnimationUpdateList list)
{
    std::vector<Animation*> members;
    if (list == AnimationUpdateList::kNone)
        return members;
    for (AnimationListNode* node = s_Lists[static_cast<int32_t>(list)].first; node != nullptr; node = node->next)
        members.push_back(node->owner);
    return members;
}

// Serves both player-loop slots; the time manager's present step decides which of the two lists is
// run.
void RunLegacyAnimationHook()
{
    TimeManager* timeManager = GetTimeManagerPtr();
    if (timeManager == nullptr)
        return;
    const double time = timeManager->GetCurTime();
    const int32_t index =
        static_cast<int32_t>(timeManager->IsUsingFixedTimeStep() ? AnimationUpdateList::kFixed : AnimationUpdateList::kFrame);
    // The pass takes the list as it stands: a component that leaves during the pass is skipped, one
    // that joins waits for the next pass.
    ListHead& list = s_Lists[index];
    ListHead& run = s_RunLists[index];
    // Copying the two end pointers moves the whole chain, as no node points at its head. Each
    // node's running flag must follow, because LeaveUpdateList chooses the head by it.
    run = list;
    list = ListHead();
    for (AnimationListNode* node = run.first; node != nullptr; node = node->next)
        node->running = true;
    // Reads the head afresh each time, because a tick may take other components out of the run
    // list.
    while (run.first != nullptr)
    {
        AnimationListNode& node = *run.first;
        Unlink(run, node);
        node.running = false;
        // The node is back in its ordinary list before the tick, so the component can leave or
        // change lists during it. Nothing here touches the node after the tick, which may have
        // destroyed its owner.
        Append(list, node);
        node.owner->Tick(time);
    }
}

namespace
{
AnimationStateNetworkProvider* s_NetworkProvider = nullptr;

void AnimationClassInitialize()
{
    s_NetworkProvider = new AnimationStateNetworkProvider();
    SetAnimationStateNetworkProvider(s_NetworkProvider);
    // The second names are the ones Transfer uses; m_AnimateOnlyIfVisible is the switch it reads
    // from version 2 data.
    RegisterRenamedField("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterRenamedField("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    SetPlayerLoopHook(kLegacyAnimationFixedHookSlot, &RunLegacyAnimationHook);
    SetPlayerLoopHook(kLegacyAnimationFrameHookSlot, &RunLegacyAnimationHook);
    // Legacy states playing a clip follow its changes.
    AnimationClip::SetClipChangedCallback(&AnimationState::RefreshClipUsers);
}

void AnimationClassCleanup()
{
    // Clips that change or go after this point have no legacy states to tell.
    AnimationClip::SetClipChangedCallback(nullptr);
    // Another provider may have been set since, and that one stays; the one created here is
    // withdrawn before it is deleted.
    if (GetAnimationStateNetworkProvider() == s_NetworkProvider)
        SetAnimationStateNetworkProvider(nullptr);
    delete s_NetworkProvider;
    s_NetworkProvider = nullptr;
    for (ListHead* heads : {s_Lists, s_RunLists})
    {
        for (int32_t i = 0; i < 2; ++i)
        {
            // Components may still be listed at this point. Marking their nodes kNone makes a
            // later LeaveUpdateList return without touching the heads.
            while (heads[i].first != nullptr)
            {
                AnimationListNode& node = *heads[i].first;
                Unlink(heads[i], node);
                node.running = false;
                node.list = AnimationUpdateList::kNone;
            }
        }
    }
}
} // namespace

void RegisterLegacyAnimationClassCallbacks()
{
    RegisterClassCallbacks(Animation::kClassID, &Animation::RegisterClassInfoStatic, &AnimationClassInitialize,
                           nullptr, &AnimationClassCleanup);
}
