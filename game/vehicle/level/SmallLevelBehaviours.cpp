/*
 * Level components that react to the game's events. The sound and the balloon subscribe to game
 * state changes and drop the subscription in OnDestroy, while the option menu subscribes to its
 * input and log codes in OnEnable and drops them in OnDisable. The balloon runs in a cycle: Start
 * saves its pose and joint settings, a collected holder or a hard hit releases or pops it, and
 * certain game states put the saved copy back. A chosen menu option is written to the level
 * controller before the UI command goes out. The function at the end registers the classes with
 * the runtime image.
 */
#include "game/vehicle/level/SmallLevelBehaviours.h"
#include "game/vehicle/level/RewardDialog.h"

#include <cmath>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/EffectManager.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/level/pickups/HiddenCoin.h"
#include "game/scenery/PartBox.h"
#include "platform/runtime/lib/Format.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

// State 6 is only the default; the field is public and registered, so another value can be set on
// the component afterwards.
void GameStateSound::Ctor()
{
    m_triggerState = 6;
}

void GameStateSound::Awake()
{
    m_source = Deref(GetComponent<AudioSource>());
    // The source serves as the holder of the clip. Its autoplay is turned off so that it does not
    // sound by itself; OnGameStateChanged hands the clip to the audio manager instead.
    m_source->set_playOnAwake(false);
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &GameStateSound::OnGameStateChanged>(this));
}

// Takes off the handler for the same object and method that Awake added, so the event manager does
// not call into a destroyed component.
void GameStateSound::OnDestroy()
{
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &GameStateSound::OnGameStateChanged>(this));
}

void GameStateSound::Start()
{
    m_audioManager = GameAudioManager::get_Instance();
}

// Plays on each change to the trigger state, or with m_playOnce on the first one only. m_played is
// set in both modes but read just in the play-once mode, and nothing here clears it, so "once"
// means once in the component's life, not once per attempt.
void GameStateSound::OnGameStateChanged(GameStateChangedEvent event)
{
    if (event.state != m_triggerState || (m_playOnce && m_played))
        return;
    Deref(m_audioManager)->Play(Deref(m_source)->get_clip());
    m_played = true;
}

void BuoyantBalloon::Start()
{
    // Without a preset, the height at which the balloon is placed becomes its ceiling, so it
    // hovers around its starting place.
    if (!m_presetCeiling)
        m_ceilingY = get_transform()->get_position().y;
    m_springJoint = GetComponent<SpringJoint>();
    m_released = false;
    // This test comes before any subscription or saved state. A balloon whose item is already gone
    // therefore leaves no collected handler behind and has nothing to restore.
    if (auto* item = rt::As<CollectibleItem>(m_holder); Object::op_Implicit(item) && item->get_IsCollected())
    {
        // Its item was collected on an earlier visit: the balloon and what it holds are gone.
        Transform* parent = get_transform()->get_parent();
        // With a parent, the whole group goes, including whatever else hangs under that parent; a
        // balloon at the scene root removes just itself.
        Object::Destroy(Object::op_Implicit(parent) ? parent->get_gameObject() : get_gameObject());
        return;
    }
    // The holder is sorted into one of two kinds, the coin being tried first. A holder of neither
    // kind leaves both fields null, and then no collection releases the balloon; it can still be
    // popped by a collision.
    m_holderA = rt::As<HiddenCoinCollectible>(m_holder);
    m_holderB = m_holderA == nullptr ? rt::As<PartBox>(m_holder) : nullptr;
    if (auto* coin = rt::As<HiddenCoinCollectible>(m_holderA); Object::op_Implicit(coin))
        coin->add_Collected(
            rt::NewDelegate<HiddenCoinCollectible::CollectedHandler, &BuoyantBalloon::Release>(this));
    else if (auto* box = rt::As<PartBox>(m_holderB); Object::op_Implicit(box))
        box->add_Collected(rt::NewDelegate<PartBox::CollectedHandler, &BuoyantBalloon::OnBoxCollected>(this));
    // Saved before the state listener is added, so that Restore has a pose and joint settings to
    // go back to by the time an event can reach it.
    SaveState();
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &BuoyantBalloon::OnGameStateChanged>(this));
}

// The listeners last until destruction, not until the object is switched off. Pop only deactivates
// the balloon, and it must still hear the state change that brings it back.
void BuoyantBalloon::OnDestroy()
{
    if (auto* coin = rt::As<HiddenCoinCollectible>(m_holderA); Object::op_Implicit(coin))
        coin->remove_Collected(
            rt::NewDelegate<HiddenCoinCollectible::CollectedHandler, &BuoyantBalloon::Release>(this));
    if (auto* box = rt::As<PartBox>(m_holderB); Object::op_Implicit(box))
        box->remove_Collected(
            rt::NewDelegate<PartBox::CollectedHandler, &BuoyantBalloon::OnBoxCollected>(this));
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &BuoyantBalloon::OnGameStateChanged>(this));
}

// The lift fades out above the ceiling instead of stopping at once. With a ceiling of 10 and a
// lift of 4, heights up to 10 give 4, 10.5 gives 4 x |-0.5| = 2 and 11 gives 0; at 11.5 it is 2
// again. The absolute value keeps the result from changing sign, so a positive lift never pulls
// down.
float BuoyantBalloon::LiftAt(float y)
{
    if (m_released || y < m_ceilingY)
        return m_lift;
    return m_lift * std::fabs(y - m_ceilingY - 1.0f);
}

// Runs on the physics step, because the force is a continuous one that has to be applied anew each
// step. It acts along the balloon's own up axis, not the world's, so a tilted balloon is also
// pushed sideways.
void BuoyantBalloon::FixedUpdate()
{
    Transform* own = get_transform();
    const Vector3 up = own->get_rotation() * Vector3{0.0f, 1.0f, 0.0f};
    Deref(rt::As<Rigidbody>(GetCachedComponent()))->AddForce(up * LiftAt(own->get_position().y), ForceMode::Force);
}

void BuoyantBalloon::Release()
{
    // Set before the branch: from now on LiftAt ignores the ceiling and gives full lift, which
    // lets a balloon that flies off keep rising. Restore clears it again.
    m_released = true;
    if (m_popOnRelease)
        Pop();
    else
        FlyOff();
}

// The sound and the effect are optional: each is skipped when the game data or its own manager is
// not there, but the balloon disappears in any case. The object is switched off rather than
// destroyed, since Restore switches the same object on again.
void BuoyantBalloon::Pop()
{
    const Vector3 at = get_transform()->get_position();
    auto* data = rt::As<GameData>(get_GameData());
    if (data != nullptr && GameAudioManager::IsInstantiated())
        GameAudioManager::get_Instance()->SpawnAudioSourceAt(data->m_popSound, at);
    auto* effects = rt::As<EffectManager>(get_EffectManager());
    if (data != nullptr && Object::op_Implicit(effects) && Object::op_Implicit(data->m_popEffect))
        effects->SpawnObject(data->m_popEffect, false, at.x, at.y, at.z);
    get_gameObject()->SetActive(false);
}

// Cuts both ties: the joint is destroyed, while the tie behaviour is only disabled. That is why
// Restore can simply enable the latter but has to build a new joint from the saved settings.
void BuoyantBalloon::FlyOff()
{
    if (Object::op_Implicit(m_springJoint))
        Object::Destroy(m_springJoint);
    if (Object::op_Implicit(m_tieBehaviour))
        m_tieBehaviour->set_enabled(false);
}

void BuoyantBalloon::OnCollisionEnter(Collision* collision)
{
    // The speed must be strictly above m_popSpeed; a hit at exactly that speed does nothing. This
    // path pops the balloon whatever m_popOnRelease says, as it does not go through Release.
    if (Deref(collision)->get_relativeVelocity().get_magnitude() > m_popSpeed)
    {
        // The ties are cut first, while the object is still active; Pop then switches it off.
        FlyOff();
        Pop();
    }
}

void BuoyantBalloon::OnGameStateChanged(GameStateChangedEvent event)
{
    // These three states count as a reset. They restore the balloon whether it was popped, has
    // flown off or never left its place.
    if (event.state == 1 || event.state == 6 || event.state == 14)
        Restore();
}

// The pose is put back first and the joint last, so that a rebuilt joint is attached to a balloon
// that already stands where the settings were taken.
void BuoyantBalloon::Restore()
{
    Transform* own = get_transform();
    own->set_position(m_startPosition);
    own->set_rotation(m_startRotation);
    get_gameObject()->SetActive(true);
    if (Object::op_Implicit(m_tieBehaviour))
        m_tieBehaviour->set_enabled(true);
    m_released = false;
    RestoreJoint();
}

// Called from Start, while the balloon is still in its placed pose and its joint is whole. Without
// a joint no settings record is made, and the null record later tells RestoreJoint that there is
// nothing to rebuild.
void BuoyantBalloon::SaveState()
{
    Transform* own = get_transform();
    m_startPosition = own->get_position();
    m_startRotation = own->get_rotation();
    if (!Object::op_Implicit(m_springJoint))
        return;
    // An existing record is filled again rather than replaced.
    if (m_jointSettings == nullptr)
        m_jointSettings = rt::NewObject<SpringJointSettings>();
    SpringJointSettings* s = m_jointSettings;
    SpringJoint* j = m_springJoint;
    s->m_anchor = j->get_anchor();
    s->m_connectedAnchor = j->get_connectedAnchor();
    s->m_connectedBody = j->get_connectedBody();
    s->m_autoConfigureConnectedAnchor = j->get_autoConfigureConnectedAnchor();
    s->m_breakForce = j->get_breakForce();
    s->m_breakTorque = j->get_breakTorque();
    s->m_damper = j->get_damper();
    s->m_minDistance = j->get_minDistance();
    s->m_maxDistance = j->get_maxDistance();
    s->m_enableCollision = j->get_enableCollision();
}

void BuoyantBalloon::RestoreJoint()
{
    if (m_jointSettings == nullptr)
        return;
    // FlyOff leaves the pointer set after destroying the joint, so this object test, not a
    // comparison with null, decides whether a new one is needed. A joint that survived is kept and
    // just gets the saved values written over it.
    if (!Object::op_Implicit(m_springJoint))
        m_springJoint = get_gameObject()->AddComponent<SpringJoint>();
    SpringJointSettings* s = m_jointSettings;
    SpringJoint* j = m_springJoint;
    // The automatic mode is set ahead of the anchors, so that the saved connected anchor is
    // written with the saved mode already in force.
    j->set_autoConfigureConnectedAnchor(s->m_autoConfigureConnectedAnchor);
    j->set_anchor(s->m_anchor);
    j->set_breakForce(s->m_breakForce);
    j->set_breakTorque(s->m_breakTorque);
    j->set_connectedAnchor(s->m_connectedAnchor);
    j->set_connectedBody(s->m_connectedBody);
    j->set_enableCollision(s->m_enableCollision);
    j->set_maxDistance(s->m_maxDistance);
    j->set_minDistance(s->m_minDistance);
    j->set_damper(s->m_damper);
}

// Acts once, at start: a label with text leaves the object as it is, and a text set later is not
// noticed.
void BlankLabelDimmer::Start()
{
    if (rt::StringLength(m_label) > 0)
        return;
    // Opaque black: the colour parts are 0 and alpha is 1, so the object darkens without turning
    // transparent.
    Deref(Deref(GetComponent<Renderer>())->get_material())->SetColor(rt::StringNew(kColorProperty), Color{0, 0, 0, 1});
    // The lookup asks for the general behaviour type, which this component is too, so it may find
    // itself. The comparison keeps it from switching itself off; in that case nothing is disabled.
    if (Behaviour* other = GetComponent<Behaviour>(); Object::op_Implicit(other) && other != this)
        other->set_enabled(false);
}

void GameStateSound::RegisterClass(rt::Image* image)
{
    using S = GameStateSound;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, MonoBehaviour>(image, game::kGameNamespace, "GameStateSound",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_triggerState, F)
        .TORVO_RT_FIELD(S, m_playOnce, F)
        .TORVO_RT_FIELD(S, m_source, F)
        .TORVO_RT_FIELD(S, m_audioManager, F)
        .TORVO_RT_FIELD(S, m_played, F)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, OnDestroy)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, OnGameStateChanged);
}

void SpringJointSettings::RegisterClass(rt::Image* image)
{
    using S = SpringJointSettings;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "SpringJointSettings",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_anchor, F)
        .TORVO_RT_FIELD(S, m_connectedAnchor, F)
        .TORVO_RT_FIELD(S, m_connectedBody, F)
        .TORVO_RT_FIELD(S, m_autoConfigureConnectedAnchor, F)
        .TORVO_RT_FIELD(S, m_breakForce, F)
        .TORVO_RT_FIELD(S, m_breakTorque, F)
        .TORVO_RT_FIELD(S, m_damper, F)
        .TORVO_RT_FIELD(S, m_minDistance, F)
        .TORVO_RT_FIELD(S, m_maxDistance, F)
        .TORVO_RT_FIELD(S, m_enableCollision, F);
}

void BuoyantBalloon::RegisterClass(rt::Image* image)
{
    using S = BuoyantBalloon;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "BuoyantBalloon",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_popOnRelease, F)
        .TORVO_RT_FIELD(S, m_presetCeiling, F)
        .TORVO_RT_FIELD(S, m_ceilingY, F)
        .TORVO_RT_FIELD(S, m_lift, F)
        .TORVO_RT_FIELD(S, m_popSpeed, F)
        .TORVO_RT_FIELD(S, m_holder, F)
        .TORVO_RT_FIELD(S, m_springJoint, F)
        .TORVO_RT_FIELD(S, m_tieBehaviour, F)
        .TORVO_RT_FIELD(S, m_released, F)
        .TORVO_RT_FIELD(S, m_holderA, F)
        .TORVO_RT_FIELD(S, m_holderB, F)
        .TORVO_RT_FIELD(S, m_jointSettings, F)
        .TORVO_RT_FIELD(S, m_startPosition, F)
        .TORVO_RT_FIELD(S, m_startRotation, F)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, OnDestroy)
        .TORVO_RT_METHOD(S, FixedUpdate)
        .TORVO_RT_METHOD(S, Release)
        .TORVO_RT_METHOD(S, OnBoxCollected)
        .TORVO_RT_METHOD(S, Pop)
        .TORVO_RT_METHOD(S, FlyOff)
        .TORVO_RT_METHOD(S, OnCollisionEnter)
        .TORVO_RT_METHOD(S, OnGameStateChanged)
        .TORVO_RT_METHOD(S, Restore)
        .TORVO_RT_METHOD(S, SaveState)
        .TORVO_RT_METHOD(S, RestoreJoint)
        .TORVO_RT_METHOD(S, LiftAt);
}

void BlankLabelDimmer::RegisterClass(rt::Image* image)
{
    using S = BlankLabelDimmer;
    rt::ClassBuilder<S, MonoBehaviour>(image, game::kGameNamespace, "BlankLabelDimmer",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_label, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(S, Start);
}

void OptionItem::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<OptionItem>(image, game::kGameNamespace, "OptionItem",
                                 rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(OptionItem, m_value, rt::FieldAttr::Public)
        .constructor<&OptionItem::Ctor>()
        .TORVO_RT_METHOD(OptionItem, get_Value);
}

// The handler field is null as long as nobody has subscribed, and a code raised then is dropped,
// not kept for later listeners.
void CrashReporting::Raise(int32_t code)
{
    if (s_logReceived != nullptr)
        s_logReceived->Invoke(code);
}

// Just the handler is registered as a static field; s_instantiated stays a plain C++ flag outside
// the class description.
void CrashReporting::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<CrashReporting>(image, game::kGameNamespace, "CrashReporting", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(CrashReporting, s_logReceived, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(CrashReporting, add_LogReceived, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(CrashReporting, remove_LogReceived,
                                                     rt::MethodAttr::Public | rt::MethodAttr::Static);
}

namespace
{
bool Live(Object* object)
{
    return object != nullptr && Object::op_Implicit(object);
}

// A build configuration that is not up yet counts as the option being off.
bool OptionSevenOn()
{
    return BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->get_Option07();
}
} // namespace

// The list starts empty rather than null. It needs two entries before options 2 and 3 can both be
// chosen, since OnOptionChosen indexes it without checking the count.
void OptionSelectRelay::Ctor()
{
    GameBehaviour::Ctor();
    m_options = rt::NewList<OptionItem*>();
}

void OptionSelectRelay::OnOptionChosen(rt::String* option)
{
    const int32_t c = rt::Int32Parse(option);
    // Option "2" takes entry 0 and "3" takes entry 1; "1" or "7" falls back to the default.
    OptionItem* chosen = (c == 2 || c == 3) ? m_options->get_Item(c - 2) : m_defaultOption;
    auto* level = rt::As<LevelManager>(get_LevelController());
    // The value is stored before the command is sent, so whoever handles the command already finds
    // the choice on the level. With no live level the value is dropped, yet the command still goes
    // out.
    if (level != nullptr && TorvoEngine::Object::op_Implicit(level))
        level->m_chosenOption = Deref(chosen)->get_Value();
    EventManager::Send<UICommandEvent>(UICommandEvent{kChosenRequest});
}

void OptionSelectRelay::OnEnable()
{
    if (OptionSevenOn())
        CrashReporting::add_LogReceived(rt::NewDelegate<KeyCodeHandler, &OptionSelectRelay::OnLogCode>(this));
    InputListenerHub::add_Event1(rt::NewDelegate<KeyCodeHandler, &OptionSelectRelay::OnKeyCode>(this));
    // The feedback object and its audio source are both optional.
    if (Live(m_feedbackObject))
        if (auto* source = m_feedbackObject->GetComponent<AudioSource>(); Live(source))
            source->Play();
}

void OptionSelectRelay::OnDisable()
{
    if (CrashReporting::IsInstantiated() && OptionSevenOn())
        CrashReporting::remove_LogReceived(rt::NewDelegate<KeyCodeHandler, &OptionSelectRelay::OnLogCode>(this));
    InputListenerHub::remove_Event1(rt::NewDelegate<KeyCodeHandler, &OptionSelectRelay::OnKeyCode>(this));
}

void OptionSelectRelay::OnKeyCode(int32_t code)
{
    if (code == kBackKey)
        EventManager::Send<UICommandEvent>(UICommandEvent{kBackRequest});
}

void OptionSelectRelay::OnLogCode(int32_t code)
{
    if ((code == 1 || code == 27 || code == 28) && GameSession::IsInstantiated())
        GameSession::get_Instance()->StartNextLevel();
}

// The target is set to the local position (0, 1000, 0), not raised from where it stood, so its x
// and z survive only in the saved field. Call this once per hiding: a second call would save the
// hidden position over the real one.
void OptionSelectRelay::HideTarget()
{
    if (!Live(m_hiddenTarget))
        return;
    Transform* t = m_hiddenTarget->get_transform();
    m_hiddenTargetPosition = t->get_localPosition();
    t->set_localPosition(Vector3::get_up() * kHiddenHeight);
}

void OptionSelectRelay::RegisterClass(rt::Image* image)
{
    using O = OptionSelectRelay;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<O, GameBehaviour>(image, game::kGameNamespace, "OptionSelectRelay",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(O, m_isVisible, F)
        .TORVO_RT_FIELD(O, m_defaultOption, F)
        .TORVO_RT_FIELD(O, m_options, F)
        .TORVO_RT_FIELD(O, m_feedbackObject, F)
        .TORVO_RT_FIELD(O, m_ownerWidget, F)
        .TORVO_RT_FIELD(O, m_hiddenTarget, F)
        .TORVO_RT_FIELD(O, m_hiddenTargetPosition, rt::FieldAttr::Private)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, get_IsVisible)
        .TORVO_RT_METHOD(O, OnOptionChosen)
        .TORVO_RT_METHOD(O, OnEnable)
        .TORVO_RT_METHOD(O, OnDisable)
        .TORVO_RT_METHOD(O, OnKeyCode)
        .TORVO_RT_METHOD(O, OnLogCode)
        .TORVO_RT_METHOD(O, HideTarget);
}

// OptionItem and SpringJointSettings go in ahead of the classes whose fields point to them.
// RewardDialog is declared in its own header but is registered here with the rest.
void RegisterSmallLevelBehaviourClasses(rt::Image* image)
{
    OptionItem::RegisterClass(image);
    CrashReporting::RegisterClass(image);
    OptionSelectRelay::RegisterClass(image);
    GameStateSound::RegisterClass(image);
    SpringJointSettings::RegisterClass(image);
    BuoyantBalloon::RegisterClass(image);
    BlankLabelDimmer::RegisterClass(image);
    RewardDialog::RegisterClass(image);
}
