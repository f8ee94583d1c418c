/*
 * Answers whether a numbered feature can be used now and tells listeners when the answer changes.
 * ComputeFeatures takes a snapshot of some values at Awake, on each scene load and on each
 * registration; Evaluate combines it with the live state of the level, the vehicle and several
 * services. Register stores a listener and the first answer, and Update compares later answers
 * with the stored one, evaluating only ids that have listeners. FeatureToggle is such a listener
 * and turns the answer into the visibility of its own object.
 */
#include "game/flow/FeatureAvailability.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/InternetReachability.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/LevelManager.h"
#include "game/liveops/DailyChallenge.h"
#include "game/liveops/DeviceInfo.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/services/ReplayRecording.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"

namespace TE = TorvoEngine;
namespace SM = TorvoEngine::SceneManagement;

namespace
{
using FeatureSceneLoadedAction = TE::EngineActionOf<SM::Scene, SM::LoadSceneMode>;

rt::String* FeatureText(const std::string& text)
{
    return rt::StringNew(text.c_str());
}
// Gives null when there is no configuration, which the callers turn into an unavailable feature.
BuildConfig* Config()
{
    return BuildConfig::IsInstantiated() ? BuildConfig::get_Instance() : nullptr;
}
} // namespace

void FeatureAvailability::EnsureArrays()
{
    // Awake, Register, Unregister and Update all come through here, so whichever runs first
    // creates both arrays. Later calls must leave them alone, since new arrays would drop the
    // listeners already stored.
    if (m_states != nullptr)
        return;
    // With 43 slots, an id from 1 to 42 indexes both arrays directly.
    m_featureCount = kFeatureCount;
    m_states = rt::NewArray<bool>(kFeatureCount);
    m_listeners = rt::NewArray<FeatureChangedHandler*>(kFeatureCount);
}

void FeatureAvailability::Awake()
{
    SetAsPersistentInstance();
    EnsureArrays();
    ComputeFeatures();
    SM::SceneManager::add_sceneLoaded(
        rt::NewDelegate<FeatureSceneLoadedAction, &FeatureAvailability::OnSceneLoaded>(this));
}

void FeatureAvailability::OnDestroy()
{
    // The delegate is built anew, so the removal relies on delegates matching by target and
    // method, not by object identity.
    SM::SceneManager::remove_sceneLoaded(
        rt::NewDelegate<FeatureSceneLoadedAction, &FeatureAvailability::OnSceneLoaded>(this));
}

void FeatureAvailability::OnSceneLoaded(SM::Scene, SM::LoadSceneMode)
{
    ComputeFeatures();
}

void FeatureAvailability::FindLevelManager()
{
    // The search runs only while no manager is held. Evaluate makes the same test before it uses
    // the pointer and treats a missing manager as no level.
    if (TE::Object::RtIsNull(m_levelManager))
        m_levelManager = TE::Object::FindObjectOfType<LevelManager>();
}

void FeatureAvailability::ComputeFeatures()
{
    FindLevelManager();
    BuildConfig* config = Config();
    // These options keep their values until the next call; ids 30 and 31 ask the configuration
    // directly instead.
    m_capturedOption07 = config != nullptr && config->get_Option07();
    m_capturedOption04 = config != nullptr && config->get_Option04();
    m_capturedOption05 = config != nullptr && config->get_Option05();
    m_capturedOption06 = config != nullptr && config->get_Option06();
    rt::String* level =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetCurrentLevelName() : nullptr;
    // For a level named "L1" the key is "L1_feature"; without a session or a name it is just
    // "_feature".
    m_levelKey = FeatureText((level != nullptr ? rt::StringToUtf8(level) : std::string()) + kLevelKeySuffix);
    m_capturedFlag = GameProgress::GetBool(FeatureText(kFlagKey), false, 1, nullptr);
    m_capturedRecording = ReplayRecording::get_IsSupported();
    m_capturedPlatformZero = DeviceInfo::get_ActivePlatform() == 0;
    m_capturedPrefixedFlag = GameProgress::GetPrefixedFlag(FeatureText(kPrefixedFlagName));
}

// Works out one answer without storing it or telling listeners, which is left to Register and
// Update. The captured values and the level key are those of the last ComputeFeatures.
bool FeatureAvailability::Evaluate(int32_t id)
{
    LevelManager* level = TE::Object::RtIsNull(m_levelManager) ? nullptr : m_levelManager;
    // -1 marks that there is no level. Cases that need one also test level or hasVehicle, because
    // playable only rules out three intro states and does not prove that a level is present.
    const int32_t state = level != nullptr ? level->get_GameState() : -1;
    const bool playable = state != LevelState::LayoutIntro && state != LevelState::StockIntro &&
                          state != LevelState::LayoutIntroReplay;
    LevelGameMode* mode = level != nullptr ? level->get_GameModeData() : nullptr;
    Contraption* vehicle = mode != nullptr ? mode->get_ContraptionProto() : nullptr;
    // The vehicle is reached only through the level and its mode, so hasVehicle also proves that
    // both exist.
    const bool hasVehicle = !TE::Object::RtIsNull(vehicle);
    auto partsLeft = [&] { return hasVehicle && vehicle->get_RemainingPartCount() > 0; };
    // Read from the store at each call, so once the level's mark is set, id 14 goes off and id 22
    // can come on without a new snapshot.
    const bool levelKeySet = GameProgress::GetBool(m_levelKey, false, 1, nullptr);
    // The running copy has a running action and more than one kind of part reporting its action.
    auto runningKinds = [&]
    {
        Contraption* running = mode != nullptr ? mode->get_ContraptionRunning() : nullptr;
        if (TE::Object::RtIsNull(running) || running->m_runningActionCount <= 0)
            return false;
        // Counts kinds, not parts: the break leaves a kind after its first positive entry. Counts
        // of {2, 0} and {0, 1} make two kinds and give true; {3, 1} alone makes one and gives
        // false.
        int32_t kinds = 0;
        for (auto entry : *running->m_activeCounts)
            for (int32_t i = 0; entry.Value != nullptr && i < entry.Value->Length(); ++i)
                if ((*entry.Value)[i] > 0)
                {
                    ++kinds;
                    break;
                }
        return kinds > 1;
    };
    switch (id)
    {
    case 1:
        return hasVehicle && vehicle->m_isValid && playable;
    case 2:
        return level != nullptr && runningKinds();
    case 3:
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
        return true;
    case 4:
    case 8:
        return level != nullptr && state == LevelState::RunPaused;
    case 5:
        return partsLeft();
    case 14:
        return level != nullptr && level->get_FlagD() && m_capturedOption07 && playable && !levelKeySet &&
               GameProgress::GetBool(FeatureText(kSecondFlagKey), false, 1, nullptr);
    case 15:
        return level != nullptr && level->get_LevelObject() != nullptr && playable;
    case 16:
        return level != nullptr &&
               (state == LevelState::LayoutIntro || state == LevelState::LayoutIntroReplay);
    case 17:
        return partsLeft() && playable;
    case 18:
        // Unlike id 19, this one stays available during the stock intro.
        return level != nullptr && state != LevelState::LayoutIntro && state != LevelState::LayoutIntroReplay;
    case 19:
        return level != nullptr && playable;
    case 20:
        return m_capturedOption07;
    case 21:
        return m_capturedFlag;
    case 22:
        return level != nullptr && levelKeySet && state != LevelState::LayoutIntro &&
               state != LevelState::LayoutIntroReplay;
    case 23:
        return level != nullptr && level->m_useExtraPartCounts;
    case 24:
        return level != nullptr && level->m_useExtraPartCounts && playable;
    case 25:
        return m_capturedRecording;
    case 26:
        return m_capturedRecording && GameSession::IsInstantiated() &&
               GameSession::get_Instance()->m_recordingStarted;
    case 27:
        // The recording client is ready for a new recording: neither recording nor paused in one.
        return m_capturedRecording && !ReplayRecording::get_IsBusy();
    case 28:
        return m_capturedPlatformZero;
    case 30:
        return Config() != nullptr && Config()->get_Option10();
    case 31:
        return Config() != nullptr && Config()->IsText3Matching();
    case 32:
        // The same question as id 28, but asked at the time of the call instead of taken from the
        // snapshot.
        return DeviceInfo::get_ActivePlatform() == 0;
    case 33:
        return m_capturedOption04;
    case 34:
        return m_capturedOption05;
    case 35:
        // A count that was never stored reads as 0, so the feature starts with the first one.
        return GameProgress::GetInt(FeatureText(kCountKey), 0, 1, nullptr) >= 1;
    case 36:
        // The recorder holds a recording it can play back now (read each time, like the recorder's other
        // states).
        return ReplayRecording::get_IsReady() && ReplayRecording::s_hasLastRecording;
    case 37:
        return m_capturedOption06;
    case 38:
        return InternetReachability::Exists() && InternetReachability::get_Instance()->get_IsReachable();
    case 39:
        return m_capturedPrefixedFlag;
    case 40:
    {
        // The day's live event (the daily challenges) runs and every one of its items is finished.
        DailyChallenge* daily = DailyChallenge::IsInstantiated() ? DailyChallenge::get_Instance() : nullptr;
        // The remaining count decides only once a set is there, so having no challenges does not
        // pass for having finished them all.
        return daily != nullptr && daily->IsInitialized() && daily->HasSet() && daily->RemainingCount() == 0;
    }
    case 41:
        return level != nullptr && rt::As<CakeRaceMode>(mode) != nullptr;
    case 42:
        // The session timers' server date is in December.
        return SessionTimerManager::IsInstantiated() &&
               SessionTimerManager::get_Instance()->ServerNow().get_Month() == 12;
    default:
        // 0, 6, 13 and 29 are never available.
        return false;
    }
}

// Adds a listener and answers at once, so it need not wait for a change. The call goes to the
// whole chain: listeners registered earlier for the same id hear the answer again.
void FeatureAvailability::Register(FeatureChangedHandler* listener, int32_t id)
{
    // Update polls from 1 upwards, so a listener stored at 0 would never hear a change.
    if (id == 0)
        rt::RaiseArgumentException("featureId", "Feature %d cannot be registered", id);
    EnsureArrays();
    FindLevelManager();
    ComputeFeatures();
    FeatureChangedHandler* chain = (*m_listeners)[id];
    // EventAdd changes the local variable, so the result has to be written back to the slot.
    rt::EventAdd(chain, listener);
    (*m_listeners)[id] = chain;
    // The answer is stored before the listeners run, so the next Update does not report the same
    // value as a change.
    const bool answer = Evaluate(id);
    (*m_states)[id] = answer;
    chain->Invoke(id, answer);
}

void FeatureAvailability::Unregister(FeatureChangedHandler* listener, int32_t id)
{
    EnsureArrays();
    FeatureChangedHandler* chain = (*m_listeners)[id];
    rt::EventRemove(chain, listener);
    (*m_listeners)[id] = chain;
}

void FeatureAvailability::Update()
{
    EnsureArrays();
    for (int32_t id = 1; id < kFeatureCount; ++id)
    {
        FeatureChangedHandler* chain = (*m_listeners)[id];
        // An id without listeners costs only this test; its stored state stays as it was until
        // someone registers.
        if (chain == nullptr)
            continue;
        const bool answer = Evaluate(id);
        if (answer == (*m_states)[id])
            continue;
        (*m_states)[id] = answer;
        chain->Invoke(id, answer);
    }
}

// Register answers at once, so the object gets its first visibility here. Without the availability
// instance nothing is applied and the object stays as it is.
void FeatureToggle::Start()
{
    if (!FeatureAvailability::IsInstantiated())
        return;
    FeatureAvailability::get_Instance()->Register(
        rt::NewDelegate<FeatureChangedHandler, &FeatureToggle::OnFeatureChanged>(this), m_featureId);
}

void FeatureToggle::OnDestroy()
{
    // The listener is taken from the slot of the current m_featureId, so the id must not change
    // after Start, or the entry under the old id would remain.
    if (FeatureAvailability::IsInstantiated())
        FeatureAvailability::get_Instance()->Unregister(
            rt::NewDelegate<FeatureChangedHandler, &FeatureToggle::OnFeatureChanged>(this), m_featureId);
}

// Applies the current answer to this toggle only. The stored state is left alone, so if the answer
// differs from it, the next Update still informs all listeners of the id.
void FeatureToggle::Refresh()
{
    if (FeatureAvailability::IsInstantiated())
        OnFeatureChanged(m_featureId, FeatureAvailability::get_Instance()->Evaluate(m_featureId));
}

void FeatureToggle::OnFeatureChanged(int32_t featureId, bool available)
{
    if (featureId != m_featureId)
        return;
    // With m_invert the object shows while the feature is unavailable: available false becomes
    // visible true.
    Apply(m_invert ? !available : available);
}

void FeatureToggle::Apply(bool visible)
{
    ApplyVisibility(this, visible, m_setActive);
}

void FeatureToggle::ApplyVisibility(GameBehaviour* owner, bool visible, bool setActive)
{
    auto* renderer = rt::As<TE::Renderer>(owner->get_CachedRenderer());
    auto* collider = rt::As<TE::Collider>(owner->get_CachedCollider());
    bool changed = false;
    // Comparing first avoids needless writes and records whether anything changed, which decides
    // about the children below.
    if (!TE::Object::RtIsNull(renderer) && renderer->get_enabled() != visible)
    {
        renderer->set_enabled(visible);
        changed = true;
    }
    if (!TE::Object::RtIsNull(collider) && collider->get_enabled() != visible)
    {
        collider->set_enabled(visible);
        changed = true;
    }
    // When the owner's renderer already matches and its collider matches or is absent, the
    // children are skipped and keep their own state. An owner without a renderer has its children
    // checked on each call.
    if (TE::Object::RtIsNull(renderer) || changed)
    {
        TE::Transform* transform = owner->get_transform();
        for (int32_t i = 0; i < transform->get_childCount(); ++i)
        {
            auto* child = transform->GetChild(i)->GetComponent<TE::Renderer>();
            if (!TE::Object::RtIsNull(child) && child->get_enabled() != visible)
                child->set_enabled(visible);
        }
    }
    // A toggle that deactivates its own object can still show it again: the listener stays
    // registered until OnDestroy, and the polling runs in FeatureAvailability.
    if (setActive)
        owner->get_gameObject()->SetActive(visible);
}

void FeatureAvailability::RegisterClass(rt::Image* image)
{
    using F = FeatureAvailability;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // The handler type and the singleton base are set up before the class that uses them as a
    // field type and as its base.
    rt::RegisterDelegate<FeatureChangedHandler>(image, game::kGameNamespace, "FeatureChangedHandler");
    rt::ClassOf<Singleton<FeatureAvailability>>();
    rt::ClassBuilder<F, Singleton<F>>(image, game::kGameNamespace, "FeatureAvailability",
                                      rt::TypeAttr::Public)
        .TORVO_RT_FIELD(F, m_levelManager, P)
        .TORVO_RT_FIELD(F, m_featureCount, P)
        .TORVO_RT_FIELD(F, m_states, P)
        .TORVO_RT_FIELD(F, m_listeners, P)
        .TORVO_RT_FIELD(F, m_capturedOption07, P)
        .TORVO_RT_FIELD(F, m_levelKey, P)
        .TORVO_RT_FIELD(F, m_capturedFlag, P)
        .TORVO_RT_FIELD(F, m_capturedRecording, P)
        .TORVO_RT_FIELD(F, m_capturedPlatformZero, P)
        .TORVO_RT_FIELD(F, m_capturedOption04, P)
        .TORVO_RT_FIELD(F, m_capturedOption05, P)
        .TORVO_RT_FIELD(F, m_capturedOption06, P)
        .TORVO_RT_FIELD(F, m_capturedPrefixedFlag, P)
        .TORVO_RT_METHOD(F, Awake)
        .TORVO_RT_METHOD(F, OnDestroy)
        .TORVO_RT_METHOD(F, Update)
        .TORVO_RT_METHOD(F, OnSceneLoaded)
        .TORVO_RT_METHOD(F, Register)
        .TORVO_RT_METHOD(F, Unregister)
        .TORVO_RT_METHOD(F, Evaluate)
        .TORVO_RT_METHOD(F, ComputeFeatures);
}

void FeatureToggle::RegisterClass(rt::Image* image)
{
    using T = FeatureToggle;
    // No method of the toggle assigns these three fields, so their values must be in place before
    // Start, which registers m_featureId straight away. An id of 0 makes that registration raise
    // an exception.
    rt::ClassBuilder<T, GameBehaviour>(image, game::kGameNamespace, "FeatureToggle", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_featureId, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_invert, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_setActive, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(T, Start)
        .TORVO_RT_METHOD(T, OnDestroy)
        .TORVO_RT_METHOD(T, Refresh)
        .TORVO_RT_METHOD(T, OnFeatureChanged)
        .TORVO_RT_METHOD(T, Apply);
}
