/*
 * Shows and turns a loading indicator in answer to bus events, and implements three further
 * start-up classes beside it. In the spinner, Awake subscribes and collects the child renderers,
 * OnLoadingEvent changes the open count and the active flag, and Spin reads that flag on each
 * update. Visibility follows the count while rotation follows the flag. Teardown takes back the
 * subscription made in Awake. One call to LoadingSpinner::RegisterClass registers all four classes
 * with the runtime.
 */
#include "game/level/LoadingSpinner.h"

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameTime.h"
#include "game/services/AnalyticsEvents.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace loading_spinner
{
// Asks the engine's own truth conversion instead of comparing the pointer with null, so the checks
// here follow the engine's idea of an existing object.
bool Live(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}
} // namespace loading_spinner

using namespace loading_spinner;

void LoadingSpinner::Ctor()
{
    GameBehaviour::Ctor();
    m_target = nullptr;
    m_speedCurve = nullptr;
    m_speed = kDefaultSpeed;
    m_active = false;
    m_phase = 0.0f;
    m_openCount = 0;
    m_renderers = nullptr;
}

void LoadingSpinner::Awake()
{
    EventManager::AddListener<LoadingEvent>(
        EventManager::Handler<LoadingEvent, &LoadingSpinner::OnLoadingEvent>(this));
    // The array has to be filled before the hiding call below: SetRenderersVisible does nothing
    // while it is null, and the indicator would stay as the scene left it.
    m_renderers = get_gameObject()->GetComponentsInChildren<TE::Renderer>(true);
    SetRenderersVisible(false);
    TE::Object::DontDestroyOnLoad(get_gameObject());
}

// Builds the handler from the same method and instance as Awake, so the removal matches that
// registration and the bus no longer calls this component.
void LoadingSpinner::Teardown()
{
    EventManager::RemoveListener<LoadingEvent>(
        EventManager::Handler<LoadingEvent, &LoadingSpinner::OnLoadingEvent>(this));
}

// Codes outside 1 to 4 change nothing. With overlapping loads, the codes 1, 3, 2, 4 take the count
// from 0 through 1, 2 and 1 back to 0, so the renderers go on at the first code and off at the
// last.
void LoadingSpinner::OnLoadingEvent(LoadingEvent event)
{
    if (event.code == 1 || event.code == 3)
    {
        // Tested before the increment, so a load that begins while another is open does not switch
        // the renderers again.
        if (m_openCount <= 0)
            SetRenderersVisible(true);
        ++m_openCount;
        m_active = true;
    }
    else if (event.code == 2 || event.code == 4)
    {
        --m_openCount;
        if (m_openCount <= 0)
            SetRenderersVisible(false);
        m_active = false;
    }
}

// Covers the time before Awake has filled the array, and skips renderers that no longer exist.
void LoadingSpinner::SetRenderersVisible(bool visible)
{
    for (int32_t i = 0; m_renderers != nullptr && i < m_renderers->Length(); ++i)
        if (TE::Renderer* renderer = (*m_renderers)[i]; Live(renderer))
            renderer->set_enabled(visible);
}

// The phase moves only while the spinner is active with a live target, and it is not reset between
// loads, so the curve goes on from where it stopped.
void LoadingSpinner::Spin()
{
    if (!m_active || !Live(m_target))
        return;
    const float step = GameTime::get_RealDeltaTime();
    m_phase += step;
    // Subtracting 1 instead of setting 0 keeps the part of the step beyond the end: 0.98 plus 0.05
    // gives 1.03, which becomes 0.03.
    if (m_phase > 1.0f)
        m_phase -= 1.0f;
    // Without a curve, or with one that has no keys, the factor is 1 and the target turns evenly
    // at m_speed.
    const float curve =
        m_speedCurve != nullptr && m_speedCurve->get_length() > 0 ? m_speedCurve->Evaluate(m_phase) : 1.0f;
    // The same step drives phase and angle. At a factor of 1 and the default speed of 180, a step
    // of 0.02 seconds turns the target by 3.6.
    m_target->Rotate(TE::Vector3{0.0f, 0.0f, -1.0f}, step * curve * m_speed, TE::Space::Self);
}

void LoadingSpinner::RegisterClass(rt::Image* image)
{
    using L = LoadingSpinner;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // These fields are working state that Ctor and Awake set up, so they are kept out of
    // serialization.
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<L, GameBehaviour>(image, game::kGameNamespace, "LoadingSpinner", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(L, m_target, Pub)
        .TORVO_RT_FIELD(L, m_speedCurve, Pub)
        .TORVO_RT_FIELD(L, m_speed, Pub)
        .TORVO_RT_FIELD(L, m_active, P)
        .TORVO_RT_FIELD(L, m_phase, P)
        .TORVO_RT_FIELD(L, m_openCount, P)
        .TORVO_RT_FIELD(L, m_renderers, P)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Awake)
        .TORVO_RT_METHOD(L, OnDestroy)
        .TORVO_RT_METHOD(L, Teardown)
        .TORVO_RT_METHOD(L, OnLoadingEvent)
        .TORVO_RT_METHOD(L, SetRenderersVisible)
        .TORVO_RT_METHOD(L, Update)
        .TORVO_RT_METHOD(L, Spin);
    StartEffects::RegisterClass(image);
    GameSettingsAsset::RegisterClass(image);
    AnalyticsBootstrap::RegisterClass(image);
}

void AnalyticsBootstrap::Awake()
{
    // Comes before the configuration check, so the object persists even when analytics are off or
    // no configuration exists.
    TE::Object::DontDestroyOnLoad(get_gameObject());
    BuildConfig* config = BuildConfig::get_Instance();
    if (!Live(config) || !config->get_IsAnalyticsEnabled())
        return;
    // The component is added before the event is reported, because adding it is what starts the
    // session.
    get_gameObject()->AddComponent<AnalyticsEvents>();
    AnalyticsEvents::ReportAnalyticsEvent(rt::StringNew(kStartEvent));
}

void AnalyticsBootstrap::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<AnalyticsBootstrap, GameBehaviour>(image, game::kGameNamespace, "AnalyticsBootstrap",
                                                        rt::TypeAttr::Public)
        .constructor<&AnalyticsBootstrap::Ctor>()
        .TORVO_RT_METHOD(AnalyticsBootstrap, Awake);
}

void GameSettingsAsset::Ctor()
{
    ScriptableObject::Ctor();
    m_text1 = rt::StringNew("");
    m_value1 = 2000;
    m_flag1 = true;
    m_flag2 = true;
    m_value2 = 12;
    m_text2 = rt::StringNew("");
    m_value3 = 30;
}

void GameSettingsAsset::RegisterClass(rt::Image* image)
{
    using G = GameSettingsAsset;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<G, TE::ScriptableObject>(image, game::kGameNamespace, "GameSettingsAsset",
                                              rt::TypeAttr::Public)
        .TORVO_RT_FIELD(G, m_text1, Pub)
        .TORVO_RT_FIELD(G, m_value1, Pub)
        .TORVO_RT_FIELD(G, m_flag1, Pub)
        .TORVO_RT_FIELD(G, m_flag2, Pub)
        .TORVO_RT_FIELD(G, m_value2, Pub)
        .TORVO_RT_FIELD(G, m_text2, Pub)
        .TORVO_RT_FIELD(G, m_value3, Pub)
        .constructor<&G::Ctor>();
}

void StartEffects::Ctor()
{
    GameBehaviour::Ctor();
    m_clipName = nullptr;
    m_sound = nullptr;
}

// The three effects are independent: a missing animation, particle system or sound skips only its
// own step.
void StartEffects::Start()
{
    if (auto* animation = GetComponent<TE::Animation>(); Live(animation) && rt::StringLength(m_clipName) > 0)
        animation->Play(m_clipName);
    if (auto* particles = GetComponent<TE::ParticleSystem>(); Live(particles))
        particles->Play();
    // The field accepts any engine object, so the cast filters it: anything but an audio clip
    // gives null and no sound is played.
    if (auto* clip = rt::As<TE::AudioClip>(m_sound); Live(clip))
        if (GameAudioManager* audio = GameAudioManager::get_Instance(); Live(audio))
            audio->Play(clip);
}

void StartEffects::RegisterClass(rt::Image* image)
{
    using S = StartEffects;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "StartEffects", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_clipName, Pub)
        .TORVO_RT_FIELD(S, m_sound, Pub)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start);
}
