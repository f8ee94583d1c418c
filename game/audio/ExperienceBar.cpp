/*
 * Keeps three experience counts and lets progress events, flying icons and the frame update work
 * on them: the latest reported value, the target, and the number on screen. Events and icon
 * arrivals move only the target, while Update walks the shown number toward it and redraws.
 * Refresh is the shortcut that snaps all three to ExperienceSystem's value, but only in state 1.
 * Whoever wants a full redraw after a level-up display must therefore call SetState(1) before
 * Refresh(true). Awake connects the event listeners and the icon callback, and OnDestroy removes
 * the listeners again.
 */
#include "game/audio/ExperienceBar.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/ExperienceSystem.h"
#include "game/audio/GameAudioSettings.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameSession.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/GameData.h"
#include "game/ui/TextMeshHelper.h"
#include "game/ui/screens/TopBar.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace experience_bar
{
// Tests an engine object through the engine's own conversion instead of a plain null comparison;
// scene references and components go through it before use.
bool Live(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

// Looked up anew on every call and not cached, so callers have to handle a null result each time.
ExperienceSystem* System()
{
    ExperienceSystem* system = ExperienceSystem::get_Instance();
    return Live(system) ? system : nullptr;
}

// Fills the two slots of the format, so 40 and 100 give "40/100". A slot that the format lacks is
// skipped.
std::string Format(int32_t shown, int32_t threshold)
{
    std::string text = ExperienceBar::kExperienceFormat;
    const auto put = [&text](const char* slot, int32_t value)
    {
        // The 3 is the length of a slot such as "{0}"; a longer slot name would leave characters
        // behind.
        if (const size_t at = text.find(slot); at != std::string::npos)
            text.replace(at, 3, std::to_string(value));
    };
    put("{0}", shown);
    put("{1}", threshold);
    return text;
}
} // namespace experience_bar

using namespace experience_bar;
using B = ExperienceBar;

void ExperienceCountGate::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<ExperienceCountGate, TE::MonoBehaviour>(image, game::kGameNamespace,
                                                             "ExperienceCountGate", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ExperienceCountGate, m_open, rt::FieldAttr::Public)
        .constructor<&ExperienceCountGate::Ctor>();
}

void ExperienceBar::Ctor()
{
    GameBehaviour::Ctor();
    m_fill = nullptr;
    m_experienceTexts = m_levelTexts = nullptr;
    m_levelUpAnimation = nullptr;
    m_claimButton = nullptr;
    // Fallback length, used only when Awake finds no fill transform to measure.
    m_barLength = 15.0f;
    m_collecting = false;
    m_onIconsDone = nullptr;
    m_animateLevelUp = true;
    m_iconsRemaining = 0;
    m_flyer = nullptr;
    m_targetExperience = m_shownExperience = m_latestExperience = 0;
    m_nextStepTime = 0.0f;
    m_countGate = nullptr;
    m_state = 0;
}

void ExperienceBar::Awake()
{
    // The bar that woke last becomes the instance.
    s_instance = this;
    // State 0 differs from 1, so the SetState(1) that follows is not skipped as a repeat and
    // really hides the claim button and stops the animation.
    m_state = 0;
    SetState(1);
    m_countGate = GetComponent<ExperienceCountGate>();
    m_flyer = GetComponent<FlyingRewardCollector>();
    // Each landed icon comes back through this delegate to OnIconArrived; without a collector, Fly
    // launches nothing.
    if (Live(m_flyer))
        m_flyer->set_Owner(rt::NewDelegate<RewardArrivedHandler, &B::OnIconArrived>(this));
    // The fill's x scale at this moment counts as the full length, so it must be read before
    // SetFill first overwrites it. A length of 15 at fraction 0.4 is later drawn as 6.
    if (Live(m_fill))
        m_barLength = m_fill->get_localScale().x;
    EventManager::AddListener<RankProgressEvent>(
        EventManager::Handler<RankProgressEvent, &B::OnExperienceChanged>(this));
    EventManager::AddListener<UICommandEvent>(EventManager::Handler<UICommandEvent, &B::OnUIEvent>(this));
    EventManager::AddListener<FlowModeChangedEvent>(
        EventManager::Handler<FlowModeChangedEvent, &B::OnFlowModeChanged>(this));
    EventManager::AddListener<PlayerProfileChangedEvent>(
        EventManager::Handler<PlayerProfileChangedEvent, &B::OnProgressOwnerChanged>(this));
}

void ExperienceBar::OnDestroy()
{
    // Each removal names the same event, method and object as its AddListener in Awake; a listener
    // added there needs its pair here.
    EventManager::RemoveListener<RankProgressEvent>(
        EventManager::Handler<RankProgressEvent, &B::OnExperienceChanged>(this));
    EventManager::RemoveListener<UICommandEvent>(EventManager::Handler<UICommandEvent, &B::OnUIEvent>(this));
    EventManager::RemoveListener<FlowModeChangedEvent>(
        EventManager::Handler<FlowModeChangedEvent, &B::OnFlowModeChanged>(this));
    EventManager::RemoveListener<PlayerProfileChangedEvent>(
        EventManager::Handler<PlayerProfileChangedEvent, &B::OnProgressOwnerChanged>(this));
    // Clears the pointer only if it still names this bar, so destroying an old bar does not drop a
    // newer one that has taken its place.
    if (s_instance == this)
        s_instance = nullptr;
}

// Without a registry the entry counts as not shown, which makes a waiting level-up use the still
// state 3.
bool ExperienceBar::EntryShown()
{
    return game::ObjectRegistry::HasInstance() &&
           game::ObjectRegistry::get_Instance()->GetEntryShown(kRegistryEntry);
}

namespace
{
GameAudioSettings* SoundLibrary()
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    return data != nullptr ? data->get_AudioSettings() : nullptr;
}
} // namespace

TE::GameObject* ExperienceBar::GetSoundA()
{
    GameAudioSettings* library = SoundLibrary();
    return library != nullptr ? library->get_ExperienceSoundA() : nullptr;
}

TE::GameObject* ExperienceBar::GetSoundB()
{
    GameAudioSettings* library = SoundLibrary();
    return library != nullptr ? library->get_ExperienceSoundB() : nullptr;
}

// With a threshold of 100, 40 gives 0.4, 0 gives 0.001 and 130 gives 1. The cast to float comes
// before the division, since integer division would turn 40/100 into 0.
float ExperienceBar::FillFraction(int32_t shown, int32_t threshold)
{
    if (threshold <= 0)
        return shown > 0 ? 1.0f : kMinFraction;
    const float fraction = static_cast<float>(shown) / static_cast<float>(threshold);
    if (std::isnan(fraction))
        return 1.0f;
    return fraction < kMinFraction ? kMinFraction : fraction > 1.0f ? 1.0f : fraction;
}

// Writes one text to the text meshes of the given objects, passing over dead objects and those
// without a mesh.
void ExperienceBar::SetTexts(rt::Array<TE::GameObject*>* objects, rt::String* text, bool relocalize)
{
    if (objects == nullptr)
        return;
    // Sized for the case that every object has a mesh; n counts the slots really used.
    auto* meshes = rt::NewArray<TE::TextMesh*>(objects->Length());
    int32_t n = 0;
    for (int32_t i = 0; i < objects->Length(); ++i)
        if (TE::GameObject* o = (*objects)[i]; Live(o))
            if (auto* mesh = o->GetComponent<TE::TextMesh>(); Live(mesh))
                (*meshes)[n++] = mesh;
    if (n == 0)
        return;
    // Copied into an array of exact length so that the helper gets no empty slots: three objects
    // with one dead one give an array of two.
    auto* found = rt::NewArray<TE::TextMesh*>(n);
    for (int32_t i = 0; i < n; ++i)
        (*found)[i] = (*meshes)[i];
    TextMeshHelper::SetTextOnAll(found, text, relocalize);
}

void ExperienceBar::SetFill(float fraction)
{
    if (Live(m_fill))
        m_fill->set_localScale(TE::Vector3{fraction * m_barLength, 1.0f, 1.0f});
}

// Switches animation, claim button and level-up text together. State 1 does not restore the
// numbers in the experience text; that takes a Redraw, which ResetDisplay and the reset command
// reach through Refresh(true).
void ExperienceBar::SetState(int32_t state)
{
    if (state == m_state)
        return;
    if (state == 1)
    {
        if (Live(m_levelUpAnimation))
        {
            m_levelUpAnimation->Stop();
            // Stopping can leave the transform at whatever scale the animation had reached, so the
            // scale is put back to 1.
            m_levelUpAnimation->get_transform()->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
        }
        if (Live(m_claimButton))
            m_claimButton->SetActive(false);
    }
    else if (state == 2 || state == 3)
    {
        if (Live(m_levelUpAnimation))
        {
            if (state == 2)
                m_levelUpAnimation->Play();
            else
            {
                m_levelUpAnimation->Stop();
                m_levelUpAnimation->get_transform()->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
            }
        }
        if (Live(m_claimButton))
            m_claimButton->SetActive(true);
        SetTexts(m_experienceTexts, rt::StringNew(kLevelUpText), true);
    }
    m_state = state;
}

// Animates only if the registry entry is shown and animation is switched on; otherwise the
// level-up waits in state 3.
void ExperienceBar::LevelUpState()
{
    SetState(EntryShown() && m_animateLevelUp ? 2 : 3);
}

// Draws the shown count, not the target. It would overwrite the level-up text, so its callers
// reach it only in state 1.
void ExperienceBar::Redraw(int32_t threshold, int32_t level)
{
    SetTexts(m_levelTexts, rt::StringNew(std::to_string(level).c_str()), false);
    SetTexts(m_experienceTexts, rt::StringNew(Format(m_shownExperience, threshold).c_str()), false);
    SetFill(FillFraction(m_shownExperience, threshold));
}

// A partial refresh only points the target at the latest reported value and lets Update count
// there. A full one also jumps the display to the system's value, but in state 2 or 3 it stops
// after the partial step and leaves the level-up display alone.
void ExperienceBar::Refresh(bool full)
{
    ExperienceSystem* system = System();
    if (system == nullptr)
        return;
    // Makes the next counting step due at once.
    m_nextStepTime = TE::Time::get_realtimeSinceStartup();
    m_targetExperience = m_latestExperience;
    if (!full || m_state != 1)
        return;
    const int32_t threshold = system->GetThreshold();
    m_shownExperience = m_latestExperience = m_targetExperience = system->get_Experience();
    if (!system->get_HasPendingLevelUp())
    {
        Redraw(threshold, system->get_Level());
        return;
    }
    // With a level-up pending, the bar is drawn full whatever the experience is, and the
    // experience text comes from SetState.
    SetTexts(m_levelTexts, rt::StringNew(std::to_string(system->get_Level()).c_str()), false);
    SetFill(1.0f);
    LevelUpState();
}

void ExperienceBar::Update()
{
    ExperienceSystem* system = System();
    if (system == nullptr)
        return;
    const int32_t threshold = system->GetThreshold();
    // Must stand before the equality return below. If shown and target both reach a threshold of
    // 100, the next frame returns there, and the level-up would never appear.
    if (m_shownExperience == threshold && system->get_HasPendingLevelUp() && m_state == 1)
        LevelUpState();
    if (m_shownExperience == m_targetExperience)
        return;
    const float now = TE::Time::get_realtimeSinceStartup();
    if (now < m_nextStepTime)
        return;
    // A missing gate does not hold the count. The step time is not advanced while held, so
    // counting resumes on the first frame after the gate opens.
    if ((Live(m_countGate) && !m_countGate->m_open) || m_state != 1)
        return;
    // Timed from now and not from the missed due time, so a slow frame gives one step and no burst
    // of catch-up steps.
    m_nextStepTime = now + AnimatedCounter::kStepInterval;
    const int32_t step = AnimatedCounter::GetStepSize(m_shownExperience, m_targetExperience);
    m_shownExperience += m_targetExperience > m_shownExperience ? step : -step;
    // Stops exactly on the threshold, which the level-up test above compares for equality: from 95
    // of 100, a step of 10 gives 105 and is cut to 100.
    if (m_shownExperience > threshold)
        m_shownExperience = threshold;
    Redraw(threshold, system->get_Level());
}

// Launches count icons at staggered times, each with a random offset. A live source transform
// takes precedence over the point.
void ExperienceBar::Fly(TE::Transform* source, TE::Vector3 point, int32_t count, IconsDoneHandler* onDone,
                        float startDelay, float rate, float minRadius)
{
    // Ends the hold set by BeginCollect even when there is no collector, so progress events move
    // the target again.
    m_collecting = false;
    if (!Live(m_flyer))
        return;
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        TE::Vector2 p = TE::Random::get_pointInUnitCircle();
        const float length = std::sqrt(p.x * p.x + p.y * p.y);
        const float radius = TE::Random::Range(minRadius, 25.0f);
        // Only the direction of the random point is kept, and the radius is drawn separately. A
        // point almost at the centre has no usable direction, so it gets no offset instead of a
        // division by nearly zero.
        const TE::Vector3 offset =
            length > 1e-6f ? TE::Vector3{p.x / length * radius, p.y / length * radius, 0.0f} : TE::Vector3{};
        // Added before the launch, so the first icon waits too: a start delay of 0.5 and a rate of
        // 10 give 0.6, 0.7, 0.8. With a rate of 0 or less all icons share the start delay.
        if (rate > 0.0f && std::fabs(rate) > 1e-6f)
            sum += 1.0f / rate;
        if (source != nullptr)
            m_flyer->AddRewardFrom(source, offset, startDelay + sum);
        else
            m_flyer->AddReward(point, offset, startDelay + sum);
    }
    if (onDone != nullptr)
    {
        m_iconsRemaining = count;
        m_onIconsDone = onDone;
    }
}

void ExperienceBar::FlyIconsFromObject(TE::GameObject* source, int32_t count, IconsDoneHandler* onDone,
                                       float startDelay, float rate)
{
    // A dead source launches nothing and onDone is not called, but the hold is still released.
    if (!Live(source))
    {
        m_collecting = false;
        return;
    }
    Fly(source->get_transform(), TE::Vector3{}, count, onDone, startDelay, rate, 5.0f);
}

void ExperienceBar::FlyIconsFromPoint(int32_t count, IconsDoneHandler* onDone, float x, float y, float z,
                                      float startDelay, float rate)
{
    // Icons from a point scatter at a radius of 20 to 25, those from an object at 5 to 25.
    Fly(nullptr, TE::Vector3{x, y, z}, count, onDone, startDelay, rate, 20.0f);
}

void ExperienceBar::OnIconArrived(int32_t amount)
{
    m_targetExperience += amount;
    // The remaining count falls by the amount, not by one per icon: 5 is used up by amounts of 2,
    // 2 and 1. The subtraction runs in 64 bits and is clamped, so it can neither overflow nor go
    // below 0.
    const int64_t left = static_cast<int64_t>(m_iconsRemaining) - amount;
    m_iconsRemaining = static_cast<int32_t>(left < 0 ? 0
                                            : left > std::numeric_limits<int32_t>::max()
                                                ? std::numeric_limits<int32_t>::max()
                                                : left);
    if (m_iconsRemaining == 0 && m_onIconsDone != nullptr)
    {
        IconsDoneHandler* done = m_onIconsDone;
        // Cleared before the call, so a handler that starts another flight can store a new
        // callback without losing it here.
        m_onIconsDone = nullptr;
        done->Invoke(EntryShown());
        Refresh(true);
    }
}

// Takes effect at once on a waiting level-up by switching between states 2 and 3; in state 1 the
// flag is just kept for the next LevelUpState.
void ExperienceBar::set_AnimateLevelUp(bool on)
{
    m_animateLevelUp = on;
    if (on)
        ResumeLevelUpAnimation();
    else
        PauseLevelUpAnimation();
}

void ExperienceBar::ResumeLevelUpAnimation()
{
    if (m_state == 3)
        SetState(2);
}

void ExperienceBar::PauseLevelUpAnimation()
{
    if (m_state == 2)
        SetState(3);
}

// Changes nothing in the bar itself; states 2 and 3 are left through a later SetState(1).
void ExperienceBar::OnClaimLevelUp()
{
    if (ExperienceSystem* system = System())
        system->ClaimLevelUp();
}

void ExperienceBar::ResetDisplay()
{
    m_collecting = false;
    SetState(1);
    Refresh(true);
}

void ExperienceBar::OnExperienceChanged(RankProgressEvent* event)
{
    if (System() == nullptr || event == nullptr)
        return;
    // While collecting, the event updates only the latest value, so the icons can carry the gain.
    // With the target at 40 and an event of 60, the target stays at 40 until arrivals adding up to
    // 20 bring it to 60.
    if (!m_collecting)
        m_targetExperience = event->points;
    m_latestExperience = event->points;
}

void ExperienceBar::OnUIEvent(UICommandEvent event)
{
    if (System() == nullptr || !GameSession::IsInstantiated())
        return;
    // In mode 1 the command's code is not looked at.
    if (GameSession::get_Instance()->get_Mode() == 1)
    {
        if (game::ObjectRegistry::HasInstance())
            game::ObjectRegistry::get_Instance()->ActivateEntry(kRegistryEntry, false, false);
        return;
    }
    const bool waiting = System()->get_HasPendingLevelUp();
    // A waiting level-up is animated if the entry is shown and still if not; with none waiting,
    // the bar goes to state 1.
    if (event.command == kShowCode)
        SetState(waiting && EntryShown() ? 2 : waiting ? 3 : 1);
    else if (event.command == kResetCode)
    {
        SetState(1);
        Refresh(true);
    }
}

void ExperienceBar::OnFlowModeChanged(FlowModeChangedEvent event)
{
    if (event.mode == 1)
        Refresh(true);
    // Runs in every mode, so the target catches up with the latest value even where no full
    // refresh was done.
    Refresh(false);
}

void ExperienceBar::OnProgressOwnerChanged(PlayerProfileChangedEvent*)
{
    // Jumps to the new value instead of counting there from the previous owner's number.
    Refresh(true);
}

void ExperienceBar::RegisterClass(rt::Image* image)
{
    ExperienceCountGate::RegisterClass(image);
    rt::RegisterDelegate<IconsDoneHandler>(image, game::kGameNamespace, "IconsDoneHandler");
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // Fields with this attribute are working state and are not serialized; they get their values
    // from Ctor, Awake and play.
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "ExperienceBar", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_fill, Pub)
        .TORVO_RT_FIELD(B, m_experienceTexts, Pub)
        .TORVO_RT_FIELD(B, m_levelTexts, Pub)
        .TORVO_RT_FIELD(B, m_levelUpAnimation, Pub)
        .TORVO_RT_FIELD(B, m_claimButton, Pub)
        .TORVO_RT_FIELD(B, m_barLength, Pub)
        .TORVO_RT_FIELD(B, m_collecting, P)
        .TORVO_RT_FIELD(B, m_onIconsDone, P)
        .TORVO_RT_FIELD(B, m_animateLevelUp, P)
        .TORVO_RT_FIELD(B, m_iconsRemaining, P)
        .TORVO_RT_FIELD(B, m_flyer, P)
        .TORVO_RT_FIELD(B, m_targetExperience, P)
        .TORVO_RT_FIELD(B, m_shownExperience, P)
        .TORVO_RT_FIELD(B, m_latestExperience, P)
        .TORVO_RT_FIELD(B, m_nextStepTime, P)
        .TORVO_RT_FIELD(B, m_countGate, P)
        .TORVO_RT_FIELD(B, m_state, P)
        .TORVO_RT_STATIC_FIELD(B, s_instance, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, get_Instance, S)
        .TORVO_RT_METHOD(B, GetSoundA, S)
        .TORVO_RT_METHOD(B, GetSoundB, S)
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, Update)
        .TORVO_RT_METHOD(B, OnDestroy)
        .TORVO_RT_METHOD(B, BeginCollect)
        .TORVO_RT_METHOD(B, FlyIconsFromObject)
        .TORVO_RT_METHOD(B, FlyIconsFromPoint)
        .TORVO_RT_METHOD(B, OnIconArrived)
        .TORVO_RT_METHOD(B, set_AnimateLevelUp)
        .TORVO_RT_METHOD(B, get_AnimateLevelUp)
        .TORVO_RT_METHOD(B, ResumeLevelUpAnimation)
        .TORVO_RT_METHOD(B, PauseLevelUpAnimation)
        .TORVO_RT_METHOD(B, OnClaimLevelUp)
        .TORVO_RT_METHOD(B, Refresh)
        .TORVO_RT_METHOD(B, SetState)
        .TORVO_RT_METHOD(B, ResetDisplay)
        .TORVO_RT_METHOD(B, OnExperienceChanged)
        .TORVO_RT_METHOD(B, OnUIEvent)
        .TORVO_RT_METHOD(B, OnFlowModeChanged)
        .TORVO_RT_METHOD(B, OnProgressOwnerChanged)
        .TORVO_RT_METHOD(B, FillFraction, S);
}
