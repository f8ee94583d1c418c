/*
 * Holds several independent HUD components, each driven by its engine callbacks, and the function
 * that registers them all with the runtime. They share little beyond a liveness test for engine
 * objects and, for the two render-queue components, a lookup of the shared material. Most of them
 * poll in Update, so a request flag or a missing object is looked at again in the next frame. The
 * test-device overlay instead waits for an answer that arrives through a static callback.
 */
#include "game/ui/SmallHudComponents.h"

#include <algorithm>
#include <string>

#include "Nimbrel/source/core/TestDevice.h"
#include "engine/imgui/script/IMGUIScript.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/level/LevelManager.h"
#include "game/level/MethodReference.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/OnlineServicesSdk.h"
#include "game/services/ReplayRecording.h"
#include "game/sprites/SpriteFrameSelector.h"
#include "game/ui/AchievementManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
// Uses the engine's own object test rather than a comparison with nullptr, because a destroyed
// engine object can still have a non-null pointer.
bool HudLive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}
} // namespace

// --- unscaled particle emitter -----------------------------------------------------------------------

void UnscaledParticleEmitter::Ctor()
{
    MonoBehaviour::Ctor();
    // One second between bursts unless the scene sets another interval; m_emitCount is not set
    // here, and a count of 0 gives no bursts.
    m_emitInterval = 1.0f;
}

void UnscaledParticleEmitter::Awake()
{
    m_particles = get_gameObject()->GetComponent<TE::ParticleSystem>();
}

void UnscaledParticleEmitter::Update()
{
    // While the game clock runs, the engine moves the particles itself; simulating them here as
    // well would advance them twice.
    if (!HudLive(m_particles) || TE::Time::get_timeScale() >= kStoppedTimeScale)
        return;
    const float now = TE::Time::get_realtimeSinceStartup();
    // Measured in real time, since scaled time hardly moves while the game is stopped. With an
    // interval of 1 and a last burst at 12.0, the next comes in the first frame after 13.0. A long
    // pause gives one burst, not one for each interval missed, because the last time is set to
    // now.
    if (m_emitCount > 0 && now > m_lastEmitTime + m_emitInterval)
    {
        m_particles->Emit(m_emitCount);
        m_lastEmitTime = now;
    }
    // Particles left from earlier bursts are stepped too, even when m_emitCount is 0. Restart is
    // false because restarting would throw away the progress made in earlier frames.
    if (m_particles->get_particleCount() >= 1)
        m_particles->Simulate(TE::Time::get_unscaledDeltaTime(), true, false);
}

void UnscaledParticleEmitter::RegisterClass(rt::Image* image)
{
    using U = UnscaledParticleEmitter;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // The particle system and the last burst time are run-time state, so they are kept out of the
    // serialized scene data.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<U, TE::MonoBehaviour>(image, game::kGameNamespace, "UnscaledParticleEmitter",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(U, m_emitInterval, P)
        .TORVO_RT_FIELD(U, m_emitCount, P)
        .TORVO_RT_FIELD(U, m_particles, H)
        .TORVO_RT_FIELD(U, m_lastEmitTime, H)
        .constructor<&U::Ctor>()
        .TORVO_RT_METHOD(U, Awake)
        .TORVO_RT_METHOD(U, Update);
}

// --- unscaled skeleton animation ---------------------------------------------------------------------

void UnscaledSkeletonAnimation::Update()
{
    // The clamp keeps a long stall from skipping far ahead: a step of 3 s advances the skeleton by
    // 1 s, and a negative step by 0.
    UpdateState(std::clamp(GameTime::get_RealDeltaTime(), 0.0f, 1.0f));
}

void UnscaledSkeletonAnimation::RegisterClass(rt::Image* image)
{
    using U = UnscaledSkeletonAnimation;
    rt::ClassBuilder<U, SkeletonAnimation>(image, game::kGameNamespace, "UnscaledSkeletonAnimation",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&U::Ctor>()
        .TORVO_RT_METHOD(U, Update);
}

// --- recording toggle button -------------------------------------------------------------------------

namespace
{
void HudReportRecordingEvent(const char* name)
{
    // Without a session the event goes out with an empty mode; testing IsInstantiated first avoids
    // asking for an instance that does not exist.
    rt::String* mode =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetModeIdentifier() : rt::StringEmpty();
    LevelManager::ReportEventWithValue(rt::StringNew(name), mode, nullptr, nullptr);
}
} // namespace

void RecordingToggleButton::Start()
{
    PressButton::Start();
    m_iconSprite = get_gameObject()->GetComponent<SpriteFrameSelector>();
    // An action set up in the scene is kept; one without a component type name counts as not set
    // and is replaced.
    if (m_action == nullptr || rt::StringIsNullOrEmpty(m_action->m_componentTypeName))
    {
        // The reference is filled in completely before Resolve, which needs the target and both
        // names. The names must match those given in RegisterClass, so renaming the class or the
        // method means changing these strings too.
        m_action = rt::NewObject<MethodReference>();
        m_action->m_target = get_gameObject();
        m_action->m_componentTypeName = rt::StringNew("RecordingToggleButton");
        m_action->m_methodName = rt::StringNew("OnPressed");
        m_action->Resolve();
    }
}

void RecordingToggleButton::UpdateIcon()
{
    // OnEnable can call this before Start has taken the sprite component.
    if (!HudLive(m_iconSprite))
        return;
    // A paused recording shows the idle icon, the same as no recording.
    const bool recording = ReplayRecording::get_IsRecording() && !ReplayRecording::get_IsPaused();
    m_iconSprite->FindSprite(rt::StringNew(recording ? kRecordingIcon : kIdleIcon));
}

void RecordingToggleButton::OnPressed()
{
    if (!ReplayRecording::get_IsSupported())
        return;
    // Busy covers a recording that is running or paused, so such a press toggles between the two
    // and returns before the start path below.
    if (ReplayRecording::get_IsBusy())
    {
        if (ReplayRecording::get_IsPaused())
        {
            // Resuming reports the same event as a fresh start, and pausing reports the off event.
            HudReportRecordingEvent(kRecordingOnEvent);
            ReplayRecording::Resume();
        }
        else
        {
            HudReportRecordingEvent(kRecordingOffEvent);
            ReplayRecording::Pause();
        }
        UpdateIcon();
        return;
    }
    HudReportRecordingEvent(kRecordingOnEvent);
    // Reached only when a new recording starts; resuming one neither sets this flag again nor
    // reports the achievement.
    if (GameSession::IsInstantiated())
        GameSession::get_Instance()->set_RecordingStarted(true);
    ReplayRecording::Start();
    if (DeviceInfo::get_ActivePlatform() == 0 && AchievementManager::IsInstantiated())
        AchievementManager::get_Instance()->ReportProgress(rt::StringNew(kRecordingAchievement), 100.0);
    // The icon is read from the recorder's state, so it is refreshed after the call that changes
    // that state.
    UpdateIcon();
}

void RecordingToggleButton::RegisterClass(rt::Image* image)
{
    using R = RecordingToggleButton;
    rt::ClassBuilder<R, PressButton>(image, game::kGameNamespace, "RecordingToggleButton",
                                     rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_iconSprite, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, OnEnable)
        .TORVO_RT_METHOD(R, UpdateIcon)
        .TORVO_RT_METHOD(R, OnPressed);
}

// --- render queue switches ---------------------------------------------------------------------------

namespace
{
// Gives a live material or nullptr, so callers need a single null test for a missing renderer, a
// component of another type and a missing material. The material is the shared one: a queue set on
// it affects every renderer that uses it, and no copy is made.
TE::Material* HudSharedMaterialOf(TE::Component* renderer)
{
    auto* r = rt::As<TE::Renderer>(renderer);
    if (!HudLive(r))
        return nullptr;
    TE::Material* material = r->get_sharedMaterial();
    return HudLive(material) ? material : nullptr;
}
} // namespace

void RenderQueueRestorer::Start()
{
    // The queue is remembered as it is when this component starts; a change made before then
    // becomes the value restored later.
    if (TE::Material* material = HudSharedMaterialOf(get_CachedRenderer()))
        m_savedQueue = material->get_renderQueue();
}

void RenderQueueRestorer::Update()
{
    if (!m_restoreRequested)
        return;
    if (TE::Material* material = HudSharedMaterialOf(get_CachedRenderer()))
    {
        material->set_renderQueue(m_savedQueue);
        // Cleared only once the queue has been written, so a request made while there is no
        // material waits for a later frame.
        m_restoreRequested = false;
    }
}

void RenderQueueRestorer::RegisterClass(rt::Image* image)
{
    using R = RenderQueueRestorer;
    rt::ClassBuilder<R, GameBehaviour>(image, game::kGameNamespace, "RenderQueueRestorer",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_savedQueue, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(R, m_restoreRequested, rt::FieldAttr::Public)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, Update);
}

void RenderQueueSetter::Ctor()
{
    MonoBehaviour::Ctor();
    // With -1 a request made before a target is chosen returns the material to its shader's queue.
    m_targetQueue = -1;
}

void RenderQueueSetter::FindRenderer()
{
    m_renderer = get_gameObject()->GetComponent<TE::Renderer>();
}

void RenderQueueSetter::Update()
{
    // Also covers a renderer that was destroyed later. The search takes up this frame, and a
    // pending request is applied in a following one.
    if (!HudLive(m_renderer))
    {
        FindRenderer();
        return;
    }
    TE::Material* material = HudSharedMaterialOf(m_renderer);
    if (material == nullptr)
        return;
    // Read before the request is applied, so in that frame it still holds the old value: with 3000
    // on the material and a target of 3100, it shows 3000 now and 3100 in the next frame.
    m_currentQueue = material->get_renderQueue();
    if (m_applyRequested)
    {
        material->set_renderQueue(m_targetQueue);
        m_applyRequested = false;
    }
}

void RenderQueueSetter::RegisterClass(rt::Image* image)
{
    using R = RenderQueueSetter;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "RenderQueueSetter",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_currentQueue, P)
        .TORVO_RT_FIELD(R, m_targetQueue, P)
        .TORVO_RT_FIELD(R, m_applyRequested, P)
        .TORVO_RT_FIELD(R, m_renderer, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, FindRenderer)
        .TORVO_RT_METHOD(R, Update);
}

// --- prefab placeholder ------------------------------------------------------------------------------

void PrefabPlaceholder::Start()
{
    // Without a prefab the placeholder stays in the scene instead of being destroyed with nothing
    // in its place.
    if (!HudLive(m_prefab))
        return;
    TE::Transform* own = get_transform();
    auto* copy = rt::Cast<TE::GameObject>(TE::Object::Instantiate(m_prefab));
    TE::Transform* placed = copy->get_transform();
    // A copy starts at the scene's root: only a parent needs setting.
    if (TE::Transform* parent = own->get_parent(); HudLive(parent))
        placed->set_parent(parent);
    // The local values are copied after the parent is set, since they are relative to it and
    // setting a parent can recompute them. A placeholder at local (2, 0, 0) thus gives a copy at
    // (2, 0, 0) under the same parent.
    placed->set_localPosition(own->get_localPosition());
    placed->set_localRotation(own->get_localRotation());
    placed->set_localScale(own->get_localScale());
    // The copy is a sibling of the placeholder, not its child, so it outlives it. Children of the
    // placeholder itself go with it.
    TE::Object::Destroy(get_gameObject());
}

void PrefabPlaceholder::RegisterClass(rt::Image* image)
{
    using P = PrefabPlaceholder;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, game::kGameNamespace, "PrefabPlaceholder",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_prefab, rt::FieldAttr::Public)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start);
}

// --- TestDeviceOverlay ---------------------------------------------------------------------------------

namespace
{
// The pointer is borrowed from the SDK, which keeps ownership, and is null when there is no such
// service. It is fetched anew for each use rather than kept.
hxn::TestDevice* TestDeviceService()
{
    return services_sdk::Sdk().testDevice.get();
}
} // namespace

void TestDeviceOverlay::Start()
{
    // On a 1920 x 1080 screen the button is 384 wide and 180 high; OnGUI places it four widths in,
    // from x 1536 to the right edge at 1920.
    m_buttonHeight = static_cast<float>(TE::Screen::get_height()) / 6.0f;
    m_buttonWidth = static_cast<float>(TE::Screen::get_width()) * 0.2f;
}

bool TestDeviceOverlay::IsRegistered()
{
    return GameProgress::GetBool(rt::StringNew(kRegisteredKey), false, 1, nullptr);
}

rt::String* TestDeviceOverlay::StateText(bool hasService)
{
    // Pending is tested first, so a device being registered again shows that rather than its
    // stored state. A missing service hides the stored state as well.
    if (m_pending)
        return rt::StringNew(kPendingText);
    if (!hasService)
        return rt::StringNew(kUnavailableText);
    return rt::StringNew(IsRegistered() ? kRegisteredText : kNotRegisteredText);
}

rt::String* TestDeviceOverlay::ButtonText(bool hasService)
{
    // For a device id of abc with a request under way the text is "Test device abc: registering".
    const std::string text = std::string(kButtonPrefix) +
                             rt::StringToUtf8(OnlineServicesManager::get_TestDeviceId()) + kSeparator +
                             rt::StringToUtf8(StateText(hasService));
    return rt::StringNew(text.c_str());
}

void TestDeviceOverlay::OnGUI()
{
    // The device id and the service are asked for only after the online services are initialized.
    if (!OnlineServicesManager::get_IsInitialized())
        return;
    rt::Frame frame;
    const bool hasService = TestDeviceService() != nullptr;
    if (TE::GUI::Button(TE::Rect{4.0f * m_buttonWidth, 0.0f, m_buttonWidth, m_buttonHeight},
                        ButtonText(hasService)))
        Press();
    // Tested after the button, so a press that sends a request hides the label in the same call,
    // and it stays hidden until the answer.
    if (!m_pending && IsRegistered())
    {
        const std::string label = std::string(kLabelPrefix) +
                                  rt::StringToUtf8(OnlineServicesManager::get_TestDeviceId()) + kLabelSuffix;
        TE::GUI::Label(TE::Rect{0.0f, 0.0f, static_cast<float>(TE::Screen::get_width()), m_buttonHeight},
                       rt::StringNew(label.c_str()));
    }
}

bool TestDeviceOverlay::Press()
{
    hxn::TestDevice* service = TestDeviceService();
    // One request at a time: a second press while the first is pending sends nothing.
    if (service == nullptr || m_pending)
        return false;
    // Both are set before the request is sent, so that an answer given during the call would find
    // the overlay waiting and could clear the pending state.
    m_pending = true;
    s_waiting = this;
    service->registerDevice(rt::StringToUtf8(OnlineServicesManager::get_TestDeviceId()),
                            [](bool success) { TestDeviceOverlay::OnRegistrationAnswer(success); });
    return true;
}

void TestDeviceOverlay::OnRegistered(bool success)
{
    // A failed answer leaves the stored flag as it was, so a device registered earlier stays
    // registered; in both cases the button accepts a press again.
    if (success)
        GameProgress::SetBool(rt::StringNew(kRegisteredKey), true, 1);
    m_pending = false;
}

void TestDeviceOverlay::OnRegistrationAnswer(bool success)
{
    rt::Frame frame;
    // The slot is emptied before the answer is handed on, so no pointer to the overlay is kept
    // once its request is over.
    TestDeviceOverlay* waiting = s_waiting;
    s_waiting = nullptr;
    // The overlay may have been destroyed while the request was under way, for instance by a scene
    // change. A success is then stored here directly, so the registration is not lost with it.
    if (TE::Object::op_Implicit(waiting))
        waiting->OnRegistered(success);
    else if (success)
        GameProgress::SetBool(rt::StringNew(kRegisteredKey), true, 1);
}

void TestDeviceOverlay::RegisterClass(rt::Image* image)
{
    using O = TestDeviceOverlay;
    rt::ClassBuilder<O, TE::MonoBehaviour>(image, game::kGameNamespace, "TestDeviceOverlay",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(O, m_buttonHeight, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(O, m_buttonWidth, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(O, m_pending, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(O, s_waiting, rt::FieldAttr::Private)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, Start)
        .TORVO_RT_METHOD(O, OnGUI)
        .TORVO_RT_METHOD(O, Press)
        .TORVO_RT_METHOD(O, OnRegistered);
}

// A component added to this group needs its own line here, or this call leaves it unregistered.
void RegisterSmallHudClasses(rt::Image* image)
{
    TestDeviceOverlay::RegisterClass(image);
    UnscaledParticleEmitter::RegisterClass(image);
    UnscaledSkeletonAnimation::RegisterClass(image);
    RecordingToggleButton::RegisterClass(image);
    RenderQueueRestorer::RegisterClass(image);
    RenderQueueSetter::RegisterClass(image);
    PrefabPlaceholder::RegisterClass(image);
}
