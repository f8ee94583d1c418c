/*
 * Turns mode and level-state events into queued tracks and plays them one at a time. The event
 * handlers pick a track, in some cases start a fade, and add a queue entry; Update later starts
 * due entries through PlayMusic and steps the fade, which ends in StopMusic. m_currentMusic is the
 * live instance, while m_currentPrefab is the track it was made from and supplies its base volume.
 * m_volumeFactor scales that base, and at 0 the track keeps running silently.
 */
#include "game/audio/MusicManager.h"

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "game/audio/AudioManager.h"
#include "game/audio/GameAudioSettings.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameSession.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/ui/GameData.h"
#include "game/ui/UserSettings.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
AudioSource* SourceOf(GameObject* object)
{
    if (!Object::op_Implicit(object))
        return nullptr;
    auto* source = object->GetComponent<AudioSource>();
    return Object::op_Implicit(source) ? source : nullptr;
}

GameSession* MusicSession()
{
    return GameSession::IsInstantiated() ? GameSession::s_instance : nullptr;
}
} // namespace

void MusicManager::QueuedMusic::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<QueuedMusic>(image, game::kGameNamespace, "QueuedMusic", rt::TypeAttr::Public)
        .nestedIn<MusicManager>()
        .TORVO_RT_FIELD(QueuedMusic, m_startTime, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(QueuedMusic, m_source, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(QueuedMusic, m_resume, rt::FieldAttr::Public);
}

void MusicManager::Ctor()
{
    MonoBehaviour::Ctor();
    m_queue = rt::NewObject<rt::List<QueuedMusic*>>();
    m_savedPositions = rt::NewObject<rt::Dictionary<int32_t, float>>();
    m_volumeFactor = 1.0f;
}

void MusicManager::Awake()
{
    Object::DontDestroyOnLoad(get_gameObject());
    EventManager::AddListener<ModeChangedEvent>(
        EventManager::Handler<ModeChangedEvent, &MusicManager::OnModeChanged>(this));
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &MusicManager::OnLevelStateChanged>(this));
    m_volumeFactor = UserSettings::GetFloat(rt::StringNew(kVolumeKey), 1.0f);
}

// Looks the library up on first need and caches it. Until a session with game data exists it
// returns nullptr, and the next call tries again.
GameAudioSettings* MusicManager::Library()
{
    if (m_soundLibrary == nullptr)
        if (GameSession* session = MusicSession(); session != nullptr && session->m_gameData != nullptr)
            m_soundLibrary = session->m_gameData->get_AudioSettings();
    return m_soundLibrary;
}

void MusicManager::QueueMusic(AudioSource* source, bool resume, float delay)
{
    auto* entry = rt::NewObject<QueuedMusic>();
    entry->m_startTime = Time::get_time() + delay;
    entry->m_source = source;
    entry->m_resume = resume;
    m_queue->Add(entry);
}

void MusicManager::QueueTrack(GameObject* track, bool resume, float delay)
{
    // A missing track or a track without a source is the null-reference error of its caller.
    AudioSource* source = Deref(Deref(track)->GetComponent<AudioSource>());
    QueueMusic(source, resume, delay);
}

// Computes from the track's own volume, not the live one, so repeated calls do not compound and a
// half-done fade is undone: a track volume of 0.8 with factor 0.5 gives 0.4.
void MusicManager::ApplyVolume()
{
    AudioSource* live = SourceOf(m_currentMusic);
    AudioSource* prefab = SourceOf(m_currentPrefab);
    if (live != nullptr && prefab != nullptr)
        live->set_volume(prefab->get_volume() * m_volumeFactor);
}

// The entry's source belongs to the track object; playback happens on the instance made from it. A
// different track replaces the current one, while the same track runs on from where it is, with
// m_resume ignored, its volume restored and Play called only if it had stopped.
void MusicManager::PlayMusic(QueuedMusic* entry)
{
    // A fade left running would pull the newly started track down to zero and then stop it.
    m_fading = false;
    GameObject* track = Deref(Deref(entry)->m_source)->get_gameObject();
    if (Object::op_Implicit(m_currentMusic) && m_currentPrefab != track)
        StopMusic();
    if (!Object::op_Implicit(m_currentMusic))
    {
        m_currentMusic = Deref(GameAudioManager::get_Instance())->CreatePersistentSource(track);
        m_currentPrefab = track;
        m_currentTrackId = track->GetInstanceID();
        AudioSource* live = Deref(SourceOf(m_currentMusic));
        float position = 0.0f;
        if (entry->m_resume && m_savedPositions->TryGetValue(m_currentTrackId, &position))
            live->set_time(position);
        live->set_volume(entry->m_source->get_volume() * m_volumeFactor);
        live->Play();
        return;
    }
    ApplyVolume();
    if (AudioSource* live = SourceOf(m_currentMusic); live != nullptr && !live->get_isPlaying())
        live->Play();
}

void MusicManager::StopMusic()
{
    if (!Object::op_Implicit(m_currentMusic))
        return;
    // The position must be read before the instance is destroyed and stored while m_currentTrackId
    // still names its track; PlayMusic looks it up under the same id for a resumed start.
    if (AudioSource* live = SourceOf(m_currentMusic))
        m_savedPositions->set_Item(m_currentTrackId, live->get_time());
    if (GameAudioManager::IsInstantiated())
        GameAudioManager::get_Instance()->DestroyPersistentSource(m_currentMusic);
    else
        Object::DestroyImmediate(m_currentMusic, false);
    m_fading = false;
    m_currentTrackId = 0;
    m_currentMusic = nullptr;
    m_currentPrefab = nullptr;
    Resources::UnloadUnusedAssets();
}

// Only sets the rate; Update does the lowering. A volume of 0.8 over 0.4 s gives 2 per second, or
// 0.04 in a 0.02 s frame. The duration is a divisor, so it must be above zero. A track that is
// already silent gets rate 0 and is stopped at the next fade step.
void MusicManager::FadeOutMusic(float duration)
{
    AudioSource* live = SourceOf(m_currentMusic);
    if (live == nullptr)
        return;
    m_fading = true;
    m_fadeRate = live->get_volume() / duration;
}

void MusicManager::SetSystemMusicPlaying(bool playing)
{
    m_volumeFactor = playing ? 0.0f : 1.0f;
    ApplyVolume();
}

bool MusicManager::IsSystemMusicPlaying()
{
    return s_musicPlayerQuery != nullptr && s_musicPlayerQuery();
}

// Acts only when the answer differs from the last one, so a stored factor such as 0.5 survives
// checks that find nothing new.
void MusicManager::CheckSystemMusic()
{
    const bool before = s_systemMusicPlaying;
    s_systemMusicPlaying = IsSystemMusicPlaying();
    if (s_systemMusicPlaying != before)
        SetSystemMusicPlaying(s_systemMusicPlaying);
}

void MusicManager::OnApplicationPause(bool paused)
{
    if (!paused)
        CheckSystemMusic();
}

void MusicManager::OnApplicationFocus(bool focus)
{
    AudioListener::set_pause(!focus);
    if (focus)
        CheckSystemMusic();
}

void MusicManager::Update()
{
    const float now = Time::get_time();
    // The queue is in order of adding, not of start time, so it is scanned for the first due
    // entry. At most one starts per frame; a second due entry waits for the next frame and then
    // takes over.
    for (int32_t i = 0; i < m_queue->get_Count(); ++i)
        if (QueuedMusic* entry = m_queue->get_Item(i); entry->m_startTime <= now)
        {
            // Removed before playing, so an entry whose start fails is not tried again every
            // frame.
            m_queue->RemoveAt(i);
            PlayMusic(entry);
            break;
        }
    if (m_fading)
        if (AudioSource* live = SourceOf(m_currentMusic))
        {
            const float v = Mathf::Clamp(live->get_volume() - Time::get_deltaTime() * m_fadeRate, 0.0f, 1.0f);
            live->set_volume(v);
            if (v == 0.0f)
            {
                m_fading = false;
                StopMusic();
            }
        }
    if (!Application::get_isEditor())
        return;
    if (Input::GetKeyUp(kVolumeKeyCode))
    {
        m_volumeFactor = m_volumeFactor == 1.0f ? 0.0f : 1.0f;
        ApplyVolume();
    }
    if (Input::GetKeyUp(kSystemMusicKeyCode))
    {
        // The pretended state lasts until CheckSystemMusic next compares it with the real answer.
        s_systemMusicPlaying = !s_systemMusicPlaying;
        SetSystemMusicPlaying(s_systemMusicPlaying);
    }
}

// Modes 1, 2, 3 and 8 queue without a delay, so the track switches abruptly, or runs on if it is
// the same one. The modes that fade for 0.4 s and queue at 0.6 s leave about 0.2 s of silence
// between tracks. Modes 5 and 7 queue nothing and fade to silence. Unlisted modes keep what plays,
// unless mode 4 was just left.
void MusicManager::OnModeChanged(ModeChangedEvent event)
{
    // Leaving mode 4 cuts its music at once. A fade requested below then finds no live source and
    // returns, while the new track still waits out its delay.
    if (event.previousMode == 4 && event.mode != 4)
        StopMusic();
    GameAudioSettings* library = Library();
    switch (event.mode)
    {
    case 1:
        QueueTrack(Deref(library)->get_ModeOneMusic(), false, 0.0f);
        break;
    case 2:
    case 3:
    case 8:
        QueueTrack(Deref(library)->get_ModeTwoMusic(), false, 0.0f);
        break;
    case 4:
    {
        FadeOutMusic(kModeFade);
        GameSession* session = MusicSession();
        GameObject* track = session != nullptr && session->IsEpisodeMusicOverridden()
                                ? session->GetMusicA()
                                : Deref(library)->get_LevelMusic();
        QueueTrack(track, false, kModeDelay);
        break;
    }
    case 5:
    case 7:
        FadeOutMusic(kModeFade);
        break;
    case 10:
    {
        FadeOutMusic(kModeFade);
        SessionTimerManager* timers =
            SessionTimerManager::IsInstantiated() ? SessionTimerManager::get_Instance() : nullptr;
        const bool december =
            timers != nullptr && timers->HasServerTime() && timers->ServerNow().get_Month() == 12;
        QueueTrack(december ? Deref(library)->get_SeasonalMusic() : Deref(library)->get_ModeTenMusic(), false,
                   kModeDelay);
        break;
    }
    case 11:
        FadeOutMusic(kModeFade);
        QueueMusic(Deref(Deref(library)->m_modeElevenMusic), false, kModeDelay);
        break;
    case 12:
        FadeOutMusic(kModeFade);
        QueueTrack(Deref(library)->get_ModeTwelveMusic(), false, kModeDelay);
        break;
    default:
        break;
    }
}

void MusicManager::OnLevelStateChanged(GameStateChangedEvent event)
{
    GameSession* session = MusicSession();
    switch (event.state)
    {
    case 1:
    {
        GameObject* track = session != nullptr && session->IsEpisodeMusicOverridden()
                                ? session->GetMusicA()
                                : Deref(Library())->get_LevelMusic();
        // There is no fade and no delay when nothing plays or the names match: the next Update
        // then starts the track or carries on with the same one. Otherwise the old track fades for
        // 0.5 s and the new one starts at 0.7 s.
        float delay = 0.0f;
        if (Object::op_Implicit(m_currentPrefab) &&
            rt::StringToUtf8(m_currentPrefab->get_name()) != rt::StringToUtf8(Deref(track)->get_name()))
        {
            FadeOutMusic(kStateFade);
            delay = kStateDelay;
        }
        QueueTrack(track, true, delay);
        break;
    }
    case 6:
    {
        GameObject* track = session != nullptr && session->GetEpisodeValue()
                                ? session->GetMusicB()
                                : Deref(Library())->get_StateSixMusic();
        QueueTrack(track, false, 0.0f);
        break;
    }
    case 8:
    case 23:
        FadeOutMusic(kStateFade);
        break;
    default:
        break;
    }
    // Runs for every state, including those not listed above, so level changes also pick up a
    // change in the device's music.
    CheckSystemMusic();
}

float MusicManager::get_LiveVolume()
{
    AudioSource* live = SourceOf(m_currentMusic);
    return live != nullptr ? live->get_volume() : 0.0f;
}

void MusicManager::RegisterClass(rt::Image* image)
{
    using M = MusicManager;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<M, MonoBehaviour>(image, game::kGameNamespace, "MusicManager", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_soundLibrary, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(M, m_queue, P)
        .TORVO_RT_FIELD(M, m_currentMusic, P)
        .TORVO_RT_FIELD(M, m_currentPrefab, P)
        .TORVO_RT_FIELD(M, m_currentTrackId, P)
        .TORVO_RT_FIELD(M, m_savedPositions, P)
        .TORVO_RT_FIELD(M, m_volumeFactor, P)
        .TORVO_RT_FIELD(M, m_fading, P)
        .TORVO_RT_FIELD(M, m_fadeRate, P)
        .TORVO_RT_STATIC_FIELD(M, s_systemMusicPlaying, P)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Awake)
        .TORVO_RT_METHOD(M, QueueMusic)
        .TORVO_RT_METHOD(M, PlayMusic)
        .TORVO_RT_METHOD(M, StopMusic)
        .TORVO_RT_METHOD(M, FadeOutMusic)
        .TORVO_RT_METHOD(M, SetSystemMusicPlaying)
        .TORVO_RT_METHOD(M, CheckSystemMusic)
        .TORVO_RT_METHOD(M, IsSystemMusicPlaying,
                                          rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(M, OnApplicationPause)
        .TORVO_RT_METHOD(M, OnApplicationFocus)
        .TORVO_RT_METHOD(M, Update)
        .TORVO_RT_METHOD(M, OnModeChanged)
        .TORVO_RT_METHOD(M, OnLevelStateChanged)
        .TORVO_RT_METHOD(M, get_LiveVolume);
    QueuedMusic::RegisterClass(image);
}
