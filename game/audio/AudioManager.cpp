/*
 * Runs the game's sounds: it admits or refuses a request, starts the sound and keeps its object in
 * a list until it ends. Mute and pause reach running sounds by walking those lists, so a source
 * that misses its list misses later changes. One-shots are taken off again by coroutines that wait
 * for the clip's length, and the per-frame update drops entries destroyed by others. Tracked
 * sounds work differently: many silent emitters share one audible voice per prefab, placed with
 * the emitter that scores best for the listener. The mute flag is loaded in Awake and saved on
 * each toggle.
 */
#include "game/audio/AudioManager.h"
#include "game/audio/VolumeFader.h"

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/RandomStreams.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

#include <algorithm>
#include <string>

using namespace TorvoEngine;

// Creates the lists that the other methods use without a null check. m_played is left out here;
// Play makes it on first use.
void GameAudioManager::Ctor()
{
    Singleton::Ctor();
    m_trackedSounds = rt::NewList<TrackedSound*>();
    m_trackedInstances = rt::NewList<GameObject*>();
    m_trackedPitches = rt::NewList<float>();
    m_oneShotSources = rt::NewList<AudioClip*>();
    m_positionedSources = rt::NewList<GameObject*>();
    m_spawnedOneShots = rt::NewList<GameObject*>();
    m_loopSources = rt::NewList<GameObject*>();
    m_persistentSources = rt::NewList<GameObject*>();
    m_sourceVolumes = rt::NewObject<rt::Dictionary<GameObject*, float>>();
    m_clipStartTimes = rt::NewObject<rt::Dictionary<Object*, float>>();
}

void GameAudioManager::Awake()
{
    SetAsPersistentInstance();
    LoadSettings();
    // Both listeners last from Awake to OnDestroy, so these events are still handled while the
    // component is disabled. OnDestroy has to name the same event, method and object to take them
    // off again.
    EventManager::AddListener<PauseChangedEvent>(
        EventManager::Handler<PauseChangedEvent, &GameAudioManager::OnPauseChanged>(this));
    EventManager::AddListener<FlowModeChangedEvent>(
        EventManager::Handler<FlowModeChangedEvent, &GameAudioManager::OnLevelLoaded>(this));
}

void GameAudioManager::OnDestroy()
{
    EventManager::RemoveListener<PauseChangedEvent>(
        EventManager::Handler<PauseChangedEvent, &GameAudioManager::OnPauseChanged>(this));
    EventManager::RemoveListener<FlowModeChangedEvent>(
        EventManager::Handler<FlowModeChangedEvent, &GameAudioManager::OnLevelLoaded>(this));
}

// The mute key is heard just between OnEnable and OnDisable, unlike the two events subscribed in
// Awake.
void GameAudioManager::OnEnable()
{
    InputListenerHub::add_Event1(rt::NewDelegate<KeyCodeHandler, &GameAudioManager::OnKeyPressed>(this));
}

void GameAudioManager::OnDisable()
{
    InputListenerHub::remove_Event1(rt::NewDelegate<KeyCodeHandler, &GameAudioManager::OnKeyPressed>(this));
}

void GameAudioManager::OnKeyPressed(int32_t key)
{
    if (key == kMuteKeyCode)
        ToggleMute();
}

// Silences twice: through the listener's volume, and through the mute flag of each source in three
// lists. Spawned one-shots and the manager's own source get no flag here, so the listener's volume
// is what silences them. The new state is saved before the handlers run.
void GameAudioManager::ToggleMute()
{
    m_muted = !m_muted;
    AudioListener::set_volume(m_muted ? 0.0f : 1.0f);
    SetGroupMute(m_loopSources, m_muted);
    SetGroupMute(m_positionedSources, m_muted);
    SetGroupMute(m_persistentSources, m_muted);
    SaveSettings();
    if (MuteChangedHandler* handlers = s_muteChanged)
        handlers->Invoke(m_muted);
}

// Sets the listener's volume but touches no source; sources take m_muted as they are started.
// Without a stored value the game starts unmuted.
void GameAudioManager::LoadSettings()
{
    m_muted = UserSettings::GetBool(rt::StringNew(kMuteKey), false);
    AudioListener::set_volume(m_muted ? 0.0f : 1.0f);
}

void GameAudioManager::SaveSettings()
{
    UserSettings::SetBool(rt::StringNew(kMuteKey), m_muted);
    UserSettings::Save();
}

// Asking is not free of effect: a yes records the clip's start time, so a second question within
// kRepeatGuard gets a no. Ask once per sound, just before playing it.
bool GameAudioManager::CanPlayClip(AudioClip* clip)
{
    return Object::op_Implicit(clip) && Throttle(clip);
}

// Throttles by the clip when there is one, so different objects with the same clip hold each other
// back. An object without a clip is throttled by itself; a null or destroyed one is refused.
bool GameAudioManager::CanPlaySource(GameObject* source)
{
    AudioSource* audio = Object::op_Implicit(source) ? source->GetComponent<AudioSource>() : nullptr;
    AudioClip* clip = Object::op_Implicit(audio) ? audio->get_clip() : nullptr;
    if (Object::op_Implicit(clip))
        return CanPlayClip(clip);
    return Object::op_Implicit(source) && Throttle(source);
}

// Refuses a key that was accepted within the last kRepeatGuard seconds. A refusal leaves the
// stored time alone, so the guard counts from the last accepted start: with a guard of g, requests
// at 0, 0.6g and 1.2g give yes, no, yes. Real time is used, so a change of game speed does not
// stretch the guard.
bool GameAudioManager::Throttle(Object* key)
{
    const float now = Time::get_realtimeSinceStartup();
    // One lookup answers the question and keeps the new start time.
    if (float* last = m_clipStartTimes->FindValue(key))
    {
        // An entry exactly kRepeatGuard old is still refused.
        if (*last >= now - kRepeatGuard)
            return false;
        *last = now;
        // The value was written through the pointer and not by the dictionary's own setter, so the
        // dictionary has to be told.
        m_clipStartTimes->NoteValueChanged();
        return true;
    }
    m_clipStartTimes->Add(key, now);
    return true;
}

namespace
{
// Turns a null or destroyed object, and a missing or destroyed component, into a plain null, so
// callers can use an ordinary pointer test.
AudioSource* LiveSource(GameObject* object)
{
    if (!Object::op_Implicit(object))
        return nullptr;
    AudioSource* source = object->GetComponent<AudioSource>();
    return Object::op_Implicit(source) ? source : nullptr;
}
} // namespace

void GameAudioManager::SetGroupMute(rt::List<GameObject*>* sources, bool mute)
{
    for (int32_t i = 0; sources != nullptr && i < sources->get_Count(); ++i)
        if (AudioSource* source = LiveSource(sources->get_Item(i)))
            source->set_mute(mute);
}

// Pausing touches just the sources that are playing. Resuming has no record of which ones those
// were: it plays each silent source that is active and enabled. Call it with false only when a
// pause really ends. The enabled test also keeps the disabled marker sources of TrackedSound
// silent.
void GameAudioManager::SetGroupPaused(rt::List<GameObject*>* sources, bool pause)
{
    for (int32_t i = 0; sources != nullptr && i < sources->get_Count(); ++i)
    {
        AudioSource* source = LiveSource(sources->get_Item(i));
        if (source == nullptr)
            continue;
        if (pause)
        {
            if (source->get_isPlaying())
                source->Pause();
        }
        else if (!source->get_isPlaying() && source->get_gameObject()->get_activeInHierarchy() &&
                 source->get_enabled())
            source->Play();
    }
}

// With stop false nothing happens; it does not restart anything. Stopped sources keep their
// objects and list entries, which the release coroutines remove later.
void GameAudioManager::StopGroup(rt::List<GameObject*>* sources, bool stop)
{
    if (!stop)
        return;
    for (int32_t i = 0; sources != nullptr && i < sources->get_Count(); ++i)
        if (AudioSource* source = LiveSource(sources->get_Item(i)))
        {
            source->set_mute(true);
            source->Stop();
        }
}

void GameAudioManager::PlayClipAtOrigin(AudioClip* clip)
{
    // Mute is tested first, so a request refused for mute does not use up the clip's throttle.
    if (m_muted || !CanPlayClip(clip))
        return;
    AudioSource::PlayClipAtPoint(clip, Vector3{0.0f, 0.0f, 0.0f}, 1.0f);
}

// The clone outlives scene changes, so it stays until DestroyPersistentSource gets it back. Being
// listed is what lets later mutes and pauses reach it.
GameObject* GameAudioManager::CreatePersistentSource(GameObject* source)
{
    auto* clone = rt::As<GameObject>(Object::Instantiate(Deref(source)));
    if (clone == nullptr)
        return nullptr;
    if (AudioSource* audio = LiveSource(clone))
        audio->set_mute(m_muted);
    Object::DontDestroyOnLoad(clone);
    m_persistentSources->Add(clone);
    return clone;
}

// Destroys the object at once, whether or not it is in the list, so the caller must not use it
// afterwards.
void GameAudioManager::DestroyPersistentSource(GameObject* source)
{
    if (!Object::op_Implicit(source))
        return;
    if (AudioSource* audio = LiveSource(source); audio != nullptr && audio->get_isPlaying())
        audio->Stop();
    m_persistentSources->Remove(source);
    Object::DestroyImmediate(source);
}

void GameAudioManager::OnPauseChanged(PauseChangedEvent event)
{
    // The clock is told "not paused" on every run start: only a real change pauses or resumes, so a
    // resume never restarts sounds that simply finished while nothing was paused.
    if (event.paused == m_paused)
        return;
    m_paused = event.paused;
    SetGroupPaused(m_loopSources, m_paused);
    SetGroupPaused(m_persistentSources, m_paused);
    SetGroupPaused(m_positionedSources, m_paused);
    // Plain one-shots play on the manager's own source: a pause stops it.
    if (m_paused)
        if (AudioSource* own = LiveSource(get_gameObject()))
            own->Stop();
}

// Runs on each flow mode change, whatever the new mode is. Loops and persistent sources play on;
// stopped positioned clones wait for ReleasePlaced to destroy them.
void GameAudioManager::OnLevelLoaded(FlowModeChangedEvent)
{
    // Plain one-shots play on the manager's own source, which later one-shots use too: stopped, not muted.
    if (AudioSource* own = LiveSource(get_gameObject()))
        own->Stop();
    StopGroup(m_positionedSources, true);
}

namespace
{
// Declared ahead of its definition because TrackedSound needs it further up.
rt::String* PrefixedName(const char* prefix, Object* prefab);

// Removes the first entry of the list whose object no longer exists.
template <class T> void ReapFirstDestroyed(rt::List<T*>* list)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (!Object::op_Implicit(list->get_Item(i)))
        {
            list->RemoveAt(i);
            return;
        }
}

// Removes every entry of the list whose object no longer exists.
void DropDestroyed(rt::List<GameObject*>* list)
{
    // Goes backwards, so a removal shifts only entries that were already checked.
    for (int32_t i = list->get_Count() - 1; i >= 0; --i)
        if (!Object::op_Implicit(list->get_Item(i)))
            list->RemoveAt(i);
}
} // namespace

// Registered under the name "Update", so it is the per-frame step. The reaping is spread over
// frames, with at most one entry dropped in each: the counter going from 0 to 1 checks the loops,
// 1 to 2 the positioned sources, 2 to 3 the one-shot clips. Further steps check nothing, and at
// kReapCycle the counter returns to 0.
void GameAudioManager::ReapAndUpdate()
{
    // Suspension also holds the reap counter and the voices of tracked sounds, which keep their
    // last place and volume.
    if (m_updatesSuspended)
        return;
    const int32_t c = m_reapCounter;
    m_reapCounter = c + 1;
    if (m_reapCounter >= kReapCycle)
        m_reapCounter = 0;
    else
    {
        if (c == 0)
            ReapFirstDestroyed(m_loopSources);
        if (m_reapCounter == 2)
            ReapFirstDestroyed(m_positionedSources);
        else if (m_reapCounter == 3)
            ReapFirstDestroyed(m_oneShotSources);
    }
    // One listener lookup for every loop of the frame.
    GameObject* listener = m_trackedSounds->get_Count() > 0 ? TrackedSound::FindListener() : nullptr;
    // With no listener found, each UpdateFor returns at once and its voice stays as it was.
    for (int32_t i = 0; i < m_trackedSounds->get_Count(); ++i)
        m_trackedSounds->get_Item(i)->UpdateFor(listener);
}

namespace
{
// Compares pointers without asking whether the object still exists, so a destroyed object can
// still be found and taken off its list. Gives -1 when it is absent.
int32_t IndexOfInstance(rt::List<GameObject*>* instances, GameObject* instance)
{
    for (int32_t i = 0; i < instances->get_Count(); ++i)
        if (instances->get_Item(i) == instance)
            return i;
    return -1;
}
} // namespace

// Counting also drops destroyed emitters. m_trackedInstances and m_trackedPitches are parallel
// lists: index i in one belongs to index i in the other, so each add and removal must be done on
// both.
int32_t GameAudioManager::get_LiveSourceCount()
{
    for (int32_t i = m_trackedInstances->get_Count() - 1; i >= 0; --i)
        if (!Object::op_Implicit(m_trackedInstances->get_Item(i)))
        {
            m_trackedInstances->RemoveAt(i);
            m_trackedPitches->RemoveAt(i);
        }
    return m_trackedInstances->get_Count();
}

// Keeps one TrackedSound per prefab, matched by pointer, and adds an emitter to it. The returned
// emitter is the caller's handle for StopTracked and the pitch methods; it is a silent marker and
// not the object that is heard.
GameObject* GameAudioManager::PlayTracked(GameObject* prefab, Transform* parent)
{
    if (!Object::op_Implicit(prefab))
        return nullptr;
    TrackedSound* entry = nullptr;
    for (int32_t i = 0; i < m_trackedSounds->get_Count() && entry == nullptr; ++i)
        if (m_trackedSounds->get_Item(i)->m_prefab == prefab)
            entry = m_trackedSounds->get_Item(i);
    if (entry == nullptr)
    {
        entry = rt::NewObject<TrackedSound>(prefab);
        m_trackedSounds->Add(entry);
    }
    GameObject* emitter = entry->AddInstance(parent);
    m_trackedInstances->Add(emitter);
    // The pitch is added together with the emitter to keep the indexes equal; 1.0 is the pitch
    // reported until SetTrackedPitch changes it.
    m_trackedPitches->Add(1.0f);
    return emitter;
}

// Undoes PlayTracked. The prefab must be the one the instance was started with, since it selects
// the TrackedSound that lets the emitter go. An unknown or null instance changes nothing. The
// TrackedSound itself stays listed and is used again by the next start.
void GameAudioManager::StopTracked(GameObject* prefab, GameObject* instance)
{
    const int32_t i = IndexOfInstance(m_trackedInstances, instance);
    if (instance == nullptr || i < 0)
        return;
    m_trackedInstances->RemoveAt(i);
    m_trackedPitches->RemoveAt(i);
    for (int32_t k = 0; k < m_trackedSounds->get_Count(); ++k)
        if (TrackedSound* entry = m_trackedSounds->get_Item(k); entry->m_prefab == prefab)
            entry->RemoveInstance(instance);
    // The silent marker has no use of its own once released; its owner's next start makes a new one.
    if (Object::op_Implicit(instance))
        Object::Destroy(instance);
}

// Starts or restarts a loop, centred on its parent if one is given. The object must have a live
// audio source. When that source is disabled, the object is neither activated nor played, but it
// is still listed.
void GameAudioManager::PlayLoop(GameObject* source, Transform* parent)
{
    AudioSource* audio = Deref(LiveSource(source));
    audio->set_loop(true);
    if (Object::op_Implicit(parent))
    {
        source->get_transform()->SetParent(parent, false);
        source->get_transform()->set_localPosition(Vector3{0.0f, 0.0f, 0.0f});
    }
    if (audio->get_enabled())
    {
        source->SetActive(true);
        if (auto* fader = source->GetComponent<VolumeFader>(); Object::op_Implicit(fader))
            fader->FadeIn();
        if (!audio->get_isPlaying())
            audio->Play();
    }
    audio->set_mute(m_muted);
    // A loop asked again (a voice that did not start is asked every frame) stays listed once.
    if (IndexOfInstance(m_loopSources, source) < 0)
        m_loopSources->Add(source);
}

// Stops and unlists a source but leaves its object active, where StopLoop deactivates it. A
// destroyed object is still unlisted, because the search goes by pointer.
void GameAudioManager::ReleaseSource(GameObject* source)
{
    if (AudioSource* audio = LiveSource(source))
        audio->Stop();
    if (const int32_t i = IndexOfInstance(m_loopSources, source); i >= 0)
        m_loopSources->RemoveAt(i);
}

// m_voice stays null until UpdateFor first finds a dominant emitter.
void TrackedSound::Ctor(GameObject* prefab)
{
    m_prefab = prefab;
    m_emitters = rt::NewList<GameObject*>();
}

GameObject* TrackedSound::AddInstance(Transform* parent)
{
    GameAudioManager* manager = GameAudioManager::get_Instance();
    GameObject* emitter = Deref(manager)->GetOrCreateSourceObject(m_prefab, parent);
    // A silent marker: its owner sets its volume, its place is the owner's. A prefab without an audio
    // source gives an emitter that never becomes dominant (no voice, no error).
    if (AudioSource* source = LiveSource(emitter))
    {
        // The component is disabled but kept, because UpdateFor still reads its volume. Being
        // disabled also keeps a resume from playing it, since GetOrCreateSourceObject put the
        // emitter among the loops.
        source->Stop();
        source->set_enabled(false);
    }
    m_emitters->Add(emitter);
    // Chooses again at once, so the voice need not wait for the next frame.
    Update();
    return emitter;
}

// Lets go of the emitter without destroying it; StopTracked does that. If it was the dominant one,
// the closing Update hands the voice to the next best emitter or, with none left, stops it.
void TrackedSound::RemoveInstance(GameObject* emitter)
{
    if (const int32_t i = IndexOfInstance(m_emitters, emitter); i >= 0)
        m_emitters->RemoveAt(i);
    if (GameAudioManager* manager = GameAudioManager::get_Instance())
        manager->ReleaseSource(emitter);
    Update();
}

// The listener is the object that carries the main camera's tag. The tag string is made once and
// kept in the manager's static field, as this lookup runs each frame while there are tracked
// sounds.
GameObject* TrackedSound::FindListener()
{
    if (GameAudioManager::s_listenerTag == nullptr)
        GameAudioManager::s_listenerTag = rt::StringNew(game::kMainCameraTag);
    return GameObject::FindGameObjectWithTag(GameAudioManager::s_listenerTag);
}

void TrackedSound::Update()
{
    UpdateFor(FindListener());
}

// Chooses the emitter with the lowest score from distance and volume, then sets the voice's
// volume, starts it or moves it to that emitter's owner, and last prunes a destroyed emitter. With
// no emitter to choose, a playing voice is stopped but kept. Without a listener nothing changes.
void TrackedSound::UpdateFor(GameObject* listener)
{
    if (!TorvoEngine::Object::op_Implicit(listener))
        return;
    const Vector3 ears = listener->get_transform()->get_position();
    GameObject* best = nullptr;
    // An emitter has to score below kNoScore to be chosen at all. The comparison is strict, so on
    // a tie the earlier emitter in the list wins.
    float bestScore = kNoScore;
    bool someGone = false;
    for (int32_t i = 0; i < m_emitters->get_Count(); ++i)
    {
        GameObject* emitter = m_emitters->get_Item(i);
        if (!TorvoEngine::Object::op_Implicit(emitter))
        {
            // Just noted here and removed at the end, so that the list keeps its indexes while it
            // is being walked.
            someGone = true;
            continue;
        }
        AudioSource* source = LiveSource(emitter);
        if (source == nullptr)
            continue;
        const float score =
            Score(Vector3::Distance(emitter->get_transform()->get_position(), ears), source->get_volume());
        if (score < bestScore)
        {
            best = emitter;
            bestScore = score;
        }
    }
    GameAudioManager* manager = Deref(GameAudioManager::get_Instance());
    // Taken before a voice may be created below. A new voice therefore skips the volume step and
    // the move in this pass: PlayLoop has already placed it, and its volume is first worked out at
    // the next update.
    const bool hasVoice = TorvoEngine::Object::op_Implicit(m_voice);
    if (hasVoice && best != nullptr)
    {
        // The other emitters add to the volume by their distance from the dominant emitter, not
        // from the listener.
        const Vector3 at = best->get_transform()->get_position();
        float sum = 0.0f;
        for (int32_t i = 0; i < m_emitters->get_Count(); ++i)
            if (GameObject* other = m_emitters->get_Item(i); other != best)
                if (AudioSource* source = LiveSource(other); source != nullptr)
                    sum += Share(source->get_volume(), Vector3::Distance(at, other->get_transform()->get_position()));
        // Many emitters may raise the voice to 1.75 times the prefab's volume, but never above 1.
        // With a prefab volume of 0.4 the ceiling is 0.7, so a best emitter at 0.4 plus a sum of
        // 0.5 gives 0.7 and not 0.9. With 0.8 the product is 1.4 and the ceiling is 1.
        const float ceiling = std::min(Deref(LiveSource(m_prefab))->get_volume() * 1.75f, 1.0f);
        Deref(LiveSource(m_voice))
            ->set_volume(Mathf::Clamp(LiveSource(best)->get_volume() + sum, 0.0f, ceiling));
    }
    if (best != nullptr)
    {
        // The voice hangs on the emitter's parent and not on the emitter, so destroying the marker
        // in StopTracked does not take the voice with it.
        Transform* owner = best->get_transform()->get_parent();
        // The first dominant emitter gets a full copy of the prefab as voice. Later a silent voice
        // is started again through PlayLoop, but not during a pause, which would otherwise be
        // undone on the next frame, and not while it is inactive or disabled.
        if (!hasVoice)
        {
            m_voice = rt::As<GameObject>(TorvoEngine::Object::Instantiate(m_prefab));
            Deref(m_voice)->set_name(PrefixedName(GameAudioManager::kVoicePrefix, m_prefab));
            manager->PlayLoop(m_voice, owner);
        }
        else if (AudioSource* voice = LiveSource(m_voice);
                 voice != nullptr && !voice->get_isPlaying() && !manager->get_IsPaused() &&
                 m_voice->get_activeInHierarchy() && voice->get_enabled())
            manager->PlayLoop(m_voice, owner);
        // Follows the dominant emitter when that now belongs to another owner. The local position
        // is reset so that the voice sits exactly on the new one.
        if (hasVoice && m_voice->get_transform()->get_parent() != owner)
        {
            m_voice->get_transform()->SetParent(owner, false);
            m_voice->get_transform()->set_localPosition(Vector3{0.0f, 0.0f, 0.0f});
        }
    }
    else if (hasVoice)
        if (AudioSource* voice = LiveSource(m_voice); voice != nullptr && voice->get_isPlaying())
        {
            // Stopped in place (not deactivated), so the next dominant emitter starts it again.
            manager->ReleaseSource(m_voice);
        }
    // One destroyed emitter is removed per update. Any others are skipped by the loops above until
    // their turn comes.
    if (someGone)
        for (int32_t i = 0; i < m_emitters->get_Count(); ++i)
            if (!TorvoEngine::Object::op_Implicit(m_emitters->get_Item(i)))
            {
                m_emitters->RemoveAt(i);
                break;
            }
}

// FindListener and UpdateFor are not registered; the manager calls them directly from C++.
void TrackedSound::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<TrackedSound>(image, game::kGameNamespace, "TrackedSound", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(TrackedSound, m_prefab, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(TrackedSound, m_emitters, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(TrackedSound, m_voice, rt::FieldAttr::Public)
        .constructor<&TrackedSound::Ctor>()
        .TORVO_RT_METHOD(TrackedSound, AddInstance)
        .TORVO_RT_METHOD(TrackedSound, RemoveInstance)
        .TORVO_RT_METHOD(TrackedSound, Update);
}

// Ignores an instance that is not tracked. The pitch is stored before the audio source is looked
// up, so GetTrackedPitch returns it even for an emitter without one.
void GameAudioManager::SetTrackedPitch(GameObject* instance, float pitch)
{
    const int32_t i = IndexOfInstance(m_trackedInstances, instance);
    if (instance == nullptr || i < 0)
        return;
    m_trackedPitches->set_Item(i, pitch);
    // The loop's voice plays at that pitch.
    if (auto* source = instance->GetComponent<AudioSource>(); Object::op_Implicit(source))
        source->set_pitch(pitch);
}

// Returns 0 for a null or untracked instance; a newly tracked one gives 1.
float GameAudioManager::GetTrackedPitch(GameObject* instance)
{
    const int32_t i = IndexOfInstance(m_trackedInstances, instance);
    return instance != nullptr && i >= 0 ? m_trackedPitches->get_Item(i) : 0.0f;
}

namespace
{
// The methods that start a coroutine ask this first, as the coroutines run on the manager's own
// object.
bool ManagerActive(GameAudioManager* manager)
{
    GameObject* object = manager->get_gameObject();
    return Object::op_Implicit(object) && object->get_activeInHierarchy();
}

// The same prefix and prefab name give the same result each time, which is how
// GetOrCreateSourceObject finds a loop it made earlier. The prefab must not be null.
rt::String* PrefixedName(const char* prefix, Object* prefab)
{
    return rt::StringNew((std::string(prefix) + rt::StringToUtf8(Deref(prefab)->get_name())).c_str());
}
} // namespace

// Plays a clip without a place and without the throttle. m_oneShotSources holds one entry per
// running request, and its count is the limit. A null or destroyed clip still returns true: it
// plays nothing and is listed for a wait of 0 seconds.
bool GameAudioManager::Play(TorvoEngine::AudioClip* clip)
{
    // The cheap refusals first (the same answer in any order).
    if (m_muted || m_oneShotSources->get_Count() >= kMaxLiveSources || !ManagerActive(this))
        return false;
    if (m_played == nullptr)
        m_played = rt::NewObject<rt::List<TorvoEngine::AudioClip*>>();
    m_played->Add(clip);
    m_oneShotSources->Add(clip);
    // The manager's own source plays it, made on first need.
    if (Object::op_Implicit(clip))
    {
        AudioSource* source = GetComponent<AudioSource>();
        if (!Object::op_Implicit(source))
            source = get_gameObject()->AddComponent<AudioSource>();
        source->PlayOneShot(clip);
    }
    const float length = Object::op_Implicit(clip) ? clip->get_length() : 0.0f;
    // The slot is freed after the clip's length in game time, even if a pause or a flow mode
    // change has stopped the sound earlier.
    StartCoroutine(ReapOneShot(clip, length));
    return true;
}

// Removes one entry for the clip. A clip played twice has two entries and two of these coroutines,
// so each frees one slot.
rt::Iterator GameAudioManager::ReapOneShot(AudioClip* clip, float seconds)
{
    co_yield rt::NewObject<WaitForSeconds>(seconds);
    m_oneShotSources->Remove(clip);
}

// Counts entries as they stand, including destroyed objects that ReapAndUpdate has not dropped
// yet. get_SpawnedOneShotCount, in contrast, prunes first.
int32_t GameAudioManager::get_PositionedCount()
{
    return m_positionedSources->get_Count();
}

// The prefab must not be null, while SpawnAudioSourceAt answers null for that. A null return here
// means that the manager is inactive, the limit is reached or the copy failed.
GameObject* GameAudioManager::SpawnOneShotAttached(GameObject* prefab, Transform* parent)
{
    if (!ManagerActive(this) || get_PositionedCount() >= kMaxLiveSources)
        return nullptr;
    auto* clone = rt::As<GameObject>(Object::Instantiate(Deref(prefab), parent, false));
    if (clone == nullptr)
        return nullptr;
    clone->set_name(PrefixedName(kOneShotPrefix, prefab));
    clone->get_transform()->set_localPosition(Vector3{0.0f, 0.0f, 0.0f});
    StartPlaced(clone);
    return clone;
}

// Reuses the parent's child of the same prefixed name, so a loop started again under the same
// parent does not pile up copies. Without a parent there is nowhere to search and a new object is
// made each time.
GameObject* GameAudioManager::GetOrCreateSourceObject(GameObject* prefab, Transform* parent)
{
    rt::String* name = PrefixedName(kLoopPrefix, prefab);
    GameObject* source = nullptr;
    if (Object::op_Implicit(parent))
        if (Transform* child = parent->FindChild(name); Object::op_Implicit(child))
            source = child->get_gameObject();
    if (source == nullptr)
        source = rt::As<GameObject>(Object::Instantiate(prefab, parent, false));
    Deref(source)->set_name(name);
    if (Object::op_Implicit(parent))
    {
        source->get_transform()->SetParent(parent, false);
        source->get_transform()->set_localPosition(Vector3{0.0f, 0.0f, 0.0f});
    }
    // A reused child may still be inactive, because StopLoop deactivates loops and does not
    // destroy them.
    source->SetActive(true);
    // A loop with a fader comes up from silence.
    if (auto* fader = source->GetComponent<VolumeFader>(); Object::op_Implicit(fader))
        fader->FadeIn();
    m_loopSources->Add(source);
    return source;
}

// Ends a loop but keeps its object for GetOrCreateSourceObject to find again. A destroyed,
// inactive or unlisted source is ignored.
void GameAudioManager::StopLoop(GameObject* source)
{
    if (!Object::op_Implicit(source) || !source->get_activeSelf())
        return;
    const int32_t i = IndexOfInstance(m_loopSources, source);
    if (i < 0)
        return;
    // Unlisted before the fade begins, so a second call during the fade finds nothing and starts
    // no second coroutine.
    m_loopSources->RemoveAt(i);
    // A loop with a fader goes down first and stops when its fade has run (game time).
    if (auto* fader = source->GetComponent<VolumeFader>(); Object::op_Implicit(fader) && ManagerActive(this))
    {
        StartCoroutine(StopAfter(source, fader->FadeOut()));
        return;
    }
    // Without a fader, or with an inactive manager that is not to start the coroutine, the loop is
    // cut at once.
    source->SetActive(false);
}

// Works on m_loopSources through StopLoop and leaves the tracked lists alone.
void GameAudioManager::StopTrackedSource(AudioSource* source)
{
    if (Object::op_Implicit(source))
        StopLoop(source->get_gameObject());
}

rt::Iterator GameAudioManager::StopAfter(GameObject* source, float seconds)
{
    co_yield rt::NewObject<WaitForSeconds>(seconds);
    // The object may have been destroyed during the wait, so it is tested again.
    if (Object::op_Implicit(source))
        source->SetActive(false);
}

// Does not ask the throttle itself; SpawnRandomAt does so before it calls this. The clone is
// placed in the world but parented to the manager.
GameObject* GameAudioManager::SpawnAudioSourceAt(GameObject* prefab, Vector3 position)
{
    if (!Object::op_Implicit(prefab) || !ManagerActive(this) || get_PositionedCount() >= kMaxLiveSources)
        return nullptr;
    auto* clone = rt::As<GameObject>(Object::Instantiate(prefab, position, Quaternion::get_identity()));
    if (clone == nullptr)
        return nullptr;
    clone->get_transform()->set_position(position);
    clone->set_name(PrefixedName(kOneShotPrefix, prefab));
    clone->get_transform()->set_parent(get_transform());
    StartPlaced(clone);
    return clone;
}

// Common last step for attached and positioned clones. The mute flag is set before the object is
// activated, so a sound that starts on activation is already silent. Callers must have checked
// ManagerActive, because a coroutine is started here.
void GameAudioManager::StartPlaced(GameObject* clone)
{
    // A placed sound sounds muted while the game is muted (it is not refused).
    if (auto* audio = clone->GetComponent<AudioSource>(); Object::op_Implicit(audio))
        audio->set_mute(m_muted);
    clone->SetActive(true);
    m_positionedSources->Add(clone);
    StartCoroutine(ReleasePlaced(clone));
}

// Refused while muted, unlike placed sounds, which run silently. These clones have their own list,
// so their limit is counted apart from that of the positioned ones.
GameObject* GameAudioManager::SpawnOneShot(GameObject* prefab)
{
    if (!Object::op_Implicit(prefab) || !ManagerActive(this) || m_muted ||
        get_SpawnedOneShotCount() >= kMaxLiveSources)
        return nullptr;
    // The clone keeps the prefab's own position and rotation.
    auto* clone = rt::As<GameObject>(Object::Instantiate(prefab));
    if (clone == nullptr)
        return nullptr;
    clone->set_name(PrefixedName(kOneShotPrefix, prefab));
    clone->get_transform()->set_parent(get_transform());
    clone->SetActive(true);
    m_spawnedOneShots->Add(clone);
    StartCoroutine(ReleaseOneShot(clone));
    return clone;
}

int32_t GameAudioManager::get_SpawnedOneShotCount()
{
    // Clones destroyed by others must not hold a slot: ReleaseOneShot does not unlist them, so
    // they are dropped here.
    DropDestroyed(m_spawnedOneShots);
    return m_spawnedOneShots->get_Count();
}

// Needs a live object. One without a clip gets kNoClipLifetime, so its release coroutine still
// ends and destroys it.
float GameAudioManager::ClipLength(GameObject* source)
{
    if (auto* audio = source->GetComponent<AudioSource>(); Object::op_Implicit(audio))
        if (AudioClip* clip = audio->get_clip(); Object::op_Implicit(clip))
            return clip->get_length();
    return kNoClipLifetime;
}

rt::Iterator GameAudioManager::ReleaseOneShot(GameObject* source)
{
    // The clone's clip plays out (in scaled game time).
    co_yield rt::NewObject<WaitForSeconds>(ClipLength(source));
    // A clone destroyed early is left in the list here; the next get_SpawnedOneShotCount takes it
    // out.
    if (!Object::op_Implicit(source))
        co_return;
    m_spawnedOneShots->Remove(source);
    Object::Destroy(source);
}

rt::Iterator GameAudioManager::ReleasePlaced(GameObject* source)
{
    co_yield rt::NewObject<WaitForSeconds>(ClipLength(source));
    // A clone can vanish during the wait, for instance with the parent it was attached to. Its
    // entry then stays until ReapAndUpdate drops it.
    if (!Object::op_Implicit(source))
        co_return;
    m_positionedSources->Remove(source);
    Object::Destroy(source);
}

namespace
{
GameObject* PickRandom(rt::List<GameObject*>* prefabs)
{
    if (prefabs == nullptr || prefabs->get_Count() == 0)
        return nullptr;
    // The count is passed as the upper bound, so Range has to exclude it: with three prefabs the
    // valid indexes are 0 to 2.
    return prefabs->get_Item(RandomStreams::Range(RandomStream::Sounds, 0, prefabs->get_Count()));
}
} // namespace

// Any variant holds back all the others for the guard time, since the first entry is the one
// checked. It follows that a null or destroyed first entry refuses the whole list. An accepted
// request counts for the throttle even if the spawn then returns null.
GameObject* GameAudioManager::SpawnRandomAt(rt::List<GameObject*>* prefabs, Vector3 position)
{
    // The list's first entry stands for all of its variants in the throttle.
    if (prefabs == nullptr || prefabs->get_Count() == 0 || !CanPlaySource(prefabs->get_Item(0)))
        return nullptr;
    GameObject* prefab = PickRandom(prefabs);
    return prefab != nullptr ? SpawnAudioSourceAt(prefab, position) : nullptr;
}

GameObject* GameAudioManager::SpawnRandomAttached(rt::List<GameObject*>* prefabs, Transform* parent)
{
    if (prefabs == nullptr || prefabs->get_Count() == 0 || !CanPlaySource(prefabs->get_Item(0)))
        return nullptr;
    GameObject* prefab = PickRandom(prefabs);
    // The null test matters here, because SpawnOneShotAttached needs a prefab.
    return prefab != nullptr ? SpawnOneShotAttached(prefab, parent) : nullptr;
}

// An object without an audio source has its volume remembered in m_sourceVolumes, where
// GetSourceVolume finds it.
void GameAudioManager::SetSourceVolume(GameObject* source, float volume)
{
    if (!Object::op_Implicit(source))
        return;
    if (auto* audio = source->GetComponent<AudioSource>(); Object::op_Implicit(audio))
        audio->set_volume(volume);
    else
        m_sourceVolumes->set_Item(source, volume);
}

// The audio source's own volume wins over a remembered one. A null or destroyed object, or one
// with neither, gives 1.
float GameAudioManager::GetSourceVolume(GameObject* source)
{
    if (!Object::op_Implicit(source))
        return 1.0f;
    if (auto* audio = source->GetComponent<AudioSource>(); Object::op_Implicit(audio))
        return audio->get_volume();
    float volume = 1.0f;
    return m_sourceVolumes->TryGetValue(source, &volume) ? volume : 1.0f;
}

// Publishes the class under the name "AudioManager" and ReapAndUpdate as "Update"; these strings
// are what lookups by name see, so renaming the C++ members does not change them. The base class,
// the delegate and TrackedSound come first because the builder refers to them.
void GameAudioManager::RegisterClass(rt::Image* image)
{
    using A = GameAudioManager;
    rt::ClassOf<Singleton<GameAudioManager>>();
    rt::RegisterDelegate<MuteChangedHandler>(image, game::kGameNamespace, "MuteChangedHandler");
    TrackedSound::RegisterClass(image);
    rt::ClassBuilder<A, Singleton<GameAudioManager>>(image, game::kGameNamespace, "AudioManager",
                                                 rt::TypeAttr::Public)
        .TORVO_RT_FIELD(A, m_trackedSounds, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_trackedInstances, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_trackedPitches, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_played, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_oneShotSources, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_positionedSources, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_loopSources, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_spawnedOneShots, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_persistentSources, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_muted, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_sourceVolumes, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_clipStartTimes, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_paused, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_reapCounter, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_updatesSuspended, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(A, s_muteChanged, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(A, s_listenerTag, rt::FieldAttr::Private)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, Awake)
        .TORVO_RT_METHOD(A, OnDestroy)
        .TORVO_RT_METHOD(A, OnEnable)
        .TORVO_RT_METHOD(A, OnDisable)
        .TORVO_RT_METHOD(A, OnKeyPressed)
        .TORVO_RT_METHOD(A, OnPauseChanged)
        .TORVO_RT_METHOD(A, OnLevelLoaded)
        .method<&A::ReapAndUpdate>("Update")
        .TORVO_RT_METHOD(A, set_UpdatesSuspended)
        .TORVO_RT_METHOD(A, ToggleMute)
        .TORVO_RT_METHOD(A, LoadSettings)
        .TORVO_RT_METHOD(A, SaveSettings)
        .TORVO_RT_METHOD(A, CanPlayClip)
        .TORVO_RT_METHOD(A, CanPlaySource)
        .TORVO_RT_METHOD(A, get_IsPaused)
        .TORVO_RT_METHOD(A, PlayClipAtOrigin)
        .TORVO_RT_METHOD(A, CreatePersistentSource)
        .TORVO_RT_METHOD(A, DestroyPersistentSource)
        .TORVO_RT_METHOD(A, add_MuteChanged, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(A, remove_MuteChanged, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(A, PlayTracked)
        .TORVO_RT_METHOD(A, StopTracked)
        .TORVO_RT_METHOD(A, RemoveTracked)
        .TORVO_RT_METHOD(A, PlayLoop)
        .TORVO_RT_METHOD(A, ReleaseSource)
        .TORVO_RT_METHOD(A, SetTrackedPitch)
        .TORVO_RT_METHOD(A, GetTrackedPitch)
        .TORVO_RT_METHOD(A, get_LiveSourceCount)
        .TORVO_RT_METHOD(A, Play)
        .TORVO_RT_METHOD(A, SpawnOneShotAttached)
        .TORVO_RT_METHOD(A, SpawnOneShot)
        .TORVO_RT_METHOD(A, get_SpawnedOneShotCount)
        .TORVO_RT_METHOD(A, GetOrCreateSourceObject)
        .TORVO_RT_METHOD(A, StopLoop)
        .TORVO_RT_METHOD(A, SpawnAudioSourceAt)
        .TORVO_RT_METHOD(A, PlayAttached)
        .TORVO_RT_METHOD(A, PlayRandomAt)
        .TORVO_RT_METHOD(A, PlayRandomUnder)
        .TORVO_RT_METHOD(A, PlayRandomAttached)
        .TORVO_RT_METHOD(A, StopTrackedSource)
        .TORVO_RT_METHOD(A, SpawnRandomAt)
        .TORVO_RT_METHOD(A, SpawnRandomAttached)
        .TORVO_RT_METHOD(A, SetSourceVolume)
        .TORVO_RT_METHOD(A, GetSourceVolume)
        .TORVO_RT_METHOD(A, get_IsMuted)
        .TORVO_RT_METHOD(A, get_OneShotCount)
        .TORVO_RT_METHOD(A, get_PositionedCount)
        .TORVO_RT_METHOD(A, get_TrackedSources)
        .TORVO_RT_METHOD(A, get_SpawnedSources)
        .TORVO_RT_METHOD(A, get_LoopSources)
        .TORVO_RT_METHOD(A, get_PositionedSources)
        .TORVO_RT_METHOD(A, get_OneShotSources);
}
