/*
 * Gives scene objects their sounds and reports how loud they are, driven by engine messages such
 * as Awake, Start and the trigger calls. Playback goes through the game's audio manager, which
 * receives either a clip or the component's own object; the pitch and loudness components work on
 * the audio source directly and never call the manager. SoundBehaviour's messages call a virtual
 * Play, which reaches RandomPitchSound through its registration under the same name. Most lookups
 * may find nothing, so engine objects are tested with op_Implicit before use, and a missing one
 * usually means silence. Each RegisterClass describes its class to the runtime, listing fields and
 * methods by name.
 */
#include "game/audio/SoundComponents.h"

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/audio/AudioManager.h"
#include "game/audio/DriverCharacter.h"
#include "game/audio/GameAudioSettings.h"
#include "game/core/GameConstants.h"
#include "game/core/RandomStreams.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/CharacterPart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// Null when the parent has no child of that name; Show accepts that null, so callers need no test
// of their own.
TE::GameObject* Child(TE::Transform* parent, const char* name)
{
    TE::Transform* child = parent->Find(rt::StringNew(name));
    return TE::Object::op_Implicit(child) ? child->get_gameObject() : nullptr;
}

// A missing icon is skipped, so a button built with only one of the two icons still works.
void Show(TE::GameObject* icon, bool on)
{
    if (TE::Object::op_Implicit(icon))
        icon->SetActive(on);
}
} // namespace

void MuteButton::Awake()
{
    // The subscription lasts until OnDestroy, so an inactive button still follows the setting. The
    // delegate there must name the same method and object as this one, or the removal would not
    // match it.
    GameAudioManager::add_MuteChanged(rt::NewDelegate<MuteChangedHandler, &MuteButton::OnMuteChanged>(this));
    m_mutedIcon = Child(get_transform(), kMutedIconName);
    m_soundIcon = Child(get_transform(), kSoundIconName);
    Show(m_mutedIcon, false);
    Show(m_soundIcon, false);
    Refresh();
}

void MuteButton::OnDestroy()
{
    GameAudioManager::remove_MuteChanged(
        rt::NewDelegate<MuteChangedHandler, &MuteButton::OnMuteChanged>(this));
}

// The flag passed in is ignored: Refresh reads the setting from the manager again, so each path
// that updates the icons uses the same source.
void MuteButton::OnMuteChanged(bool)
{
    Refresh();
}

void MuteButton::Refresh()
{
    const bool muted = GameAudioManager::IsInstantiated() && GameAudioManager::get_Instance()->get_IsMuted();
    // The wrong icon is hidden before the right one is shown, so the two are never on together.
    // Muted, for example, turns the sound icon off and then the muted icon on.
    Show(muted ? m_soundIcon : m_mutedIcon, false);
    Show(muted ? m_mutedIcon : m_soundIcon, true);
}

void MuteButton::OnPressed()
{
    if (GameAudioManager::IsInstantiated())
        GameAudioManager::get_Instance()->ToggleMute();
    // Called directly as well as through the mute event, so the icons are also right when no
    // manager exists to toggle. A repeated Refresh does no harm, since it only sets both icons
    // from the current setting.
    Refresh();
}

void SoundBehaviour::Start()
{
    // The mode is a single value, so Start and OnEnable cannot both play when the object first
    // comes alive: mode 1 leaves this call out, and mode 0 leaves out the one in OnEnable.
    if (m_playMode == 0)
        Play();
}

void SoundBehaviour::OnEnable()
{
    if (m_playMode == 1)
        Play();
}

// Reached through SoundBehaviour::Play, so the inherited play mode decides when a new pitch is
// drawn.
void RandomPitchSound::PlayOverride()
{
    // Both bounds within [-3, 3] (a minimum above 3 would otherwise draw above it), the minimum at most
    // the maximum.
    const float hi = TE::Mathf::Clamp(m_maxPitch, -3.0f, 3.0f);
    // The already clamped maximum is the upper bound here, which keeps the range from being
    // inverted. A minimum of 2 with a maximum of 1 gives hi = 1 and lo = 1, so the draw gets the
    // range 1 to 1.
    const float lo = TE::Mathf::Clamp(m_minPitch, -3.0f, hi);
    if (auto* source = GetComponent<TE::AudioSource>(); TE::Object::op_Implicit(source))
        source->set_pitch(RandomStreams::Range(RandomStream::Sounds, lo, hi));
}

// The active flag has to be true before Start runs, because IntervalLoop tests it before its first
// wait and would otherwise end at once.
void RandomIntervalSound::Ctor()
{
    MonoBehaviour::Ctor();
    m_minInterval = 1.0f;
    m_maxInterval = 2.0f;
    m_active = true;
}

void RandomIntervalSound::Start()
{
    m_source = GetComponent<TE::AudioSource>();
    if (!TE::Object::op_Implicit(m_source))
    {
        // The flag is static, so one warning covers all components of this type: a second object
        // without a source adds no line to the log.
        if (!s_reportedMissingSource)
            TE::Debug::LogWarning(
                rt::StringNew(("RandomIntervalSound: \"" + rt::StringToUtf8(get_gameObject()->get_name()) +
                               "\" has no audio source; it plays nothing.")
                                  .c_str()));
        s_reportedMissingSource = true;
        return;
    }
    StartCoroutine(IntervalLoop());
}

rt::Iterator RandomIntervalSound::IntervalLoop()
{
    while (m_active)
    {
        // The wait comes first in each round, so the `continue` below cannot spin without
        // yielding. With the default interval of 1 to 2, each round waits between one and two
        // seconds before it tries to play.
        co_yield rt::NewObject<TE::WaitForSeconds>(
            RandomStreams::Range(RandomStream::Sounds, m_minInterval, m_maxInterval));
        // A refusal of the manager (inactive, muted, 20 alive) drops this play, not the loop.
        if (!GameAudioManager::IsInstantiated() || !TE::Object::op_Implicit(m_source))
            continue;
        GameAudioManager* manager = GameAudioManager::get_Instance();
        // The attached form hands over this object and its transform for the manager to spawn
        // from; the plain form hands over nothing but the clip.
        if (m_attached)
            manager->SpawnOneShotAttached(get_gameObject(), get_transform());
        else
            manager->Play(m_source->get_clip());
    }
}

// Looks the source up on each call, so the answer follows components added or removed later.
bool SoundBehaviour::HasNoAudioSource()
{
    return !TE::Object::op_Implicit(GetComponent<TE::AudioSource>());
}

void MuteButton::RegisterClass(rt::Image* image)
{
    using M = MuteButton;
    // The icons are found again by Awake, so they are kept out of the serialized data.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<M, TE::MonoBehaviour>(image, game::kGameNamespace, "MuteButton", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_mutedIcon, H)
        .TORVO_RT_FIELD(M, m_soundIcon, H)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Awake)
        .TORVO_RT_METHOD(M, OnDestroy)
        .TORVO_RT_METHOD(M, OnMuteChanged)
        .TORVO_RT_METHOD(M, Refresh)
        .TORVO_RT_METHOD(M, OnPressed);
}

// PlayBody is registered as the virtual "Play". That name is what a derived class registers its
// own version under, so changing it here alone would part the two.
void SoundBehaviour::RegisterClass(rt::Image* image)
{
    using B = SoundBehaviour;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "SoundBehaviour",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_playMode, rt::FieldAttr::Public)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, OnEnable)
        .method<&B::PlayBody>("Play", rt::MethodAttr::Public | rt::MethodAttr::Virtual)
        .TORVO_RT_METHOD(B, HasNoAudioSource);
}

void RandomIntervalSound::RegisterClass(rt::Image* image)
{
    using R = RandomIntervalSound;
    // The source is found in Start and the active flag is set in Ctor, so neither belongs in the
    // serialized data; the intervals and the attached choice are the public settings.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "RandomIntervalSound",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_minInterval, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_maxInterval, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_attached, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_source, H)
        .TORVO_RT_FIELD(R, m_active, H)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, Stop);
}

void TriggerZoneSound::Awake()
{
    m_collider = GetComponent<TE::BoxCollider>();
    m_source = GetComponent<TE::AudioSource>();
    m_manager = GameAudioManager::get_Instance();
    // A zone without its collider or source says so once (it then plays nothing).
    if (!TE::Object::op_Implicit(m_collider) || !TE::Object::op_Implicit(m_source))
        TE::Debug::LogWarning(
            rt::StringNew("TriggerZoneSound: no box collider or audio source on its object"));
}

// The components are looked for on the collider's own object. A target kind other than 0 or 1
// matches nothing, so such a zone never reacts.
bool TriggerZoneSound::IsTarget(TE::Collider* collider)
{
    if (!TE::Object::op_Implicit(collider))
        return false;
    TE::GameObject* other = collider->get_gameObject();
    if (m_targetKind == 1)
        return TE::Object::op_Implicit(other->GetComponent<DriverCharacter>()) ||
               TE::Object::op_Implicit(other->GetComponent<CharacterPart>());
    if (m_targetKind == 0)
        return TE::Object::op_Implicit(other->GetComponent<BasePart>());
    return false;
}

void TriggerZoneSound::OnTriggerEnter(TE::Collider* collider)
{
    // The source is tested before get_isPlaying is called on it. That last test keeps a second
    // target that enters during a loop, such as another part of the same vehicle, from starting it
    // again.
    if (!IsTarget(collider) || !TE::Object::op_Implicit(m_source) || !TE::Object::op_Implicit(m_manager) ||
        m_source->get_isPlaying())
        return;
    // The loop is started with the zone's own object, and OnTriggerExit passes the same object to
    // ReleaseSource; the two must stay the same for the loop to be found and stopped.
    if (m_source->get_loop())
        m_manager->PlayLoop(get_gameObject(), nullptr);
    else
        m_manager->Play(m_source->get_clip());
}

void TriggerZoneSound::OnTriggerExit(TE::Collider* collider)
{
    if (!IsTarget(collider) || !TE::Object::op_Implicit(m_source) || !TE::Object::op_Implicit(m_manager))
        return;
    // Stopped in place: deactivating the zone's object would switch its trigger off too.
    if (m_source->get_isPlaying() && m_source->get_loop())
        m_manager->ReleaseSource(get_gameObject());
}

void TriggerZoneSound::RegisterClass(rt::Image* image)
{
    using Z = TriggerZoneSound;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<Z, TE::MonoBehaviour>(image, game::kGameNamespace, "TriggerZoneSound",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(Z, m_targetKind, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(Z, m_collider, P)
        .TORVO_RT_FIELD(Z, m_source, P)
        .TORVO_RT_FIELD(Z, m_manager, P)
        .constructor<&Z::Ctor>()
        .TORVO_RT_METHOD(Z, Awake)
        .TORVO_RT_METHOD(Z, IsTarget)
        .TORVO_RT_METHOD(Z, OnTriggerEnter)
        .TORVO_RT_METHOD(Z, OnTriggerExit);
}

void LibrarySound::Start()
{
    if (m_playOnStart)
        PlaySound();
}

void LibrarySound::PlaySound()
{
    // Game data, library and prefab may each be missing; a null is carried down to the one test
    // below, which ends the call quietly.
    auto* data = rt::As<GameData>(get_GameData());
    GameAudioSettings* library = data != nullptr ? data->get_AudioSettings() : nullptr;
    TE::GameObject* prefab = library != nullptr ? library->FindSound(m_soundKey) : nullptr;
    if (!TE::Object::op_Implicit(prefab) || !GameAudioManager::IsInstantiated())
        return;
    // The prefab is never instantiated: it only serves to hold the audio source whose clip is
    // played.
    if (auto* source = prefab->GetComponent<TE::AudioSource>(); TE::Object::op_Implicit(source))
        GameAudioManager::get_Instance()->Play(source->get_clip());
}

void LibrarySound::RegisterClass(rt::Image* image)
{
    using L = LibrarySound;
    rt::ClassBuilder<L, GameBehaviour>(image, game::kGameNamespace, "LibrarySound", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(L, m_soundKey, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_playOnStart, rt::FieldAttr::Public)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Start)
        .TORVO_RT_METHOD(L, PlaySound);
}

// The volume is taken once, before later fades, as the reference for GetLoudness. Without a source
// it is 0, which GetLoudness treats as silent.
void AudioLoudness::Awake()
{
    TE::AudioSource* source = GetComponent<TE::AudioSource>();
    m_baseVolume = TE::Object::op_Implicit(source) ? source->get_volume() : 0.0f;
}

float AudioLoudness::GetLoudness()
{
    TE::AudioSource* source = GetComponent<TE::AudioSource>();
    // Written as a negated comparison so that NaN is refused along with zero and negative volumes;
    // this also guards the division below.
    if (!TE::Object::op_Implicit(source) || !(m_baseVolume > 0.0f))
        return 0.0f;
    // With a loudness of 10, a source that woke at volume 0.8 and has faded to 0.4 gives 10 * 0.4
    // / 0.8 = 5.
    return m_loudness * source->get_volume() / m_baseVolume;
}

float AudioLoudness::LoudnessAt(TE::GameObject* object, TE::Vector3 point)
{
    if (!TE::Object::op_Implicit(object))
        return 0.0f;
    AudioLoudness* loudness = object->GetComponent<AudioLoudness>();
    if (!TE::Object::op_Implicit(loudness))
        return 0.0f;
    const float value = loudness->GetLoudness();
    if (!(value > 0.0f))
        return 0.0f;
    // The added 0.1 keeps the result finite at the object itself. A loudness of 5 gives 50 at
    // distance 0, 5 at distance 0.9 and 1 at distance 4.9.
    return value / (TE::Vector3::Distance(object->get_transform()->get_position(), point) + 0.1f);
}

void AudioLoudness::RegisterClass(rt::Image* image)
{
    using A = AudioLoudness;
    rt::ClassBuilder<A, TE::MonoBehaviour>(image, game::kGameNamespace, "AudioLoudness",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(A, m_loudness, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(A, m_baseVolume, rt::FieldAttr::Public)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, Awake)
        .TORVO_RT_METHOD(A, GetLoudness)
        .TORVO_RT_METHOD(A, LoudnessAt, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

// Naming SoundBehaviour as the parent and registering PlayOverride as the virtual "Play" is what
// makes the base's Play arrive here; Start and OnEnable are inherited and not listed again.
void RandomPitchSound::RegisterClass(rt::Image* image)
{
    using R = RandomPitchSound;
    rt::ClassBuilder<R, SoundBehaviour>(image, game::kGameNamespace, "RandomPitchSound",
                                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_minPitch, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_maxPitch, rt::FieldAttr::Public)
        .constructor<&R::Ctor>()
        .method<&R::PlayOverride>("Play", rt::MethodAttr::Public | rt::MethodAttr::Virtual);
}
