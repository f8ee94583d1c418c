/*
 * Plays a fixed timetable of sound requests against the game's audio manager and prints the
 * outcome of each. Update counts frames and compares the count with the constants below, so a step
 * runs in exactly one frame. One-shots, loops and voices go straight to the manager, while music
 * is asked for indirectly, by sending the mode change event. Steps depend on earlier ones: the hum
 * must have started before it can be stopped, and each mode change reports the mode left by the
 * one before.
 */
#include "tools/player/AudioCapturePilot.h"

#include <cstdio>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "game/audio/AudioManager.h"
#include "game/audio/DriverCharacter.h"
#include "game/core/EventManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;

// The pilot's frames (30 a second): the blast, the 21 one-shots, the throttled clip three times, the
// sound off and on again.
constexpr int kBlast = 30;
constexpr int kOneShots = 60;
// At 30 frames a second the second request comes 0.1 s after the first, and the third 0.3 s after
// the first and 0.2 s after the second.
constexpr int kThrottleFirst = 90;
constexpr int kThrottleSecond = 93;
constexpr int kThrottleThird = 99;
constexpr int kHum = 105;
constexpr int kMuteOn = 120;
constexpr int kMuteOff = 150;
// The printed line says "the 21st" in fixed words, so a change here needs that text changed too.
constexpr int kPlainRequests = 21;
// The music: the hum stops, the menu's track starts (mode 1), the listener's volume goes to 0 and back, the
// level's mode (4) fades the menu out and queues the level's track; back to the menu (the level's track
// stops at once) and into the level again, this time with the time scale at 0 for a second early in the
// fade; then out of the level (mode 5) with no music.
constexpr int kHumStop = 170;
constexpr int kMenuMusic = 180;
constexpr int kListenerOff = 195;
constexpr int kListenerOn = 200;
constexpr int kLevelMusic = 210;
constexpr int kMenuAgain = 240;
constexpr int kLevelAgain = 255;
// Three frames, or 0.1 s, after the level's mode is sent at 255; the thaw at 288 leaves 24 frames
// before the mode without music.
constexpr int kFreeze = 258;
constexpr int kThaw = 288;
constexpr int kNoMusic = 312;
// The driver's voice: plain, then carrying copies of the driver's filters.
constexpr int kVoicePlain = 320;
constexpr int kVoiceFiltered = 340;

const char* YesNo(bool value)
{
    return value ? "yes" : "no";
}

struct AudioCapturePilot : TE::MonoBehaviour
{
    TE::GameObject* blast;
    TE::GameObject* shot;
    TE::GameObject* click;
    TE::GameObject* hum;
    TE::GameObject* driver;
    TE::GameObject* voice;
    int32_t m_frame;
    // The running copy of the hum, kept from frame 105 so that frame 170 stops that copy and not
    // the prefab.
    TE::GameObject* m_hum;
    // The mode last sent, which becomes the next event's previous mode.
    int32_t m_mode;

    void Ctor() { MonoBehaviour::Ctor(); }

    // Gives the clip of the prefab's own AudioSource without instantiating it, or null when the
    // prefab or its source is missing.
    static TE::AudioClip* ClipOf(TE::GameObject* prefab)
    {
        TE::AudioSource* source = TE::Object::op_Implicit(prefab) ? prefab->GetComponent<TE::AudioSource>() : nullptr;
        return TE::Object::op_Implicit(source) ? source->get_clip() : nullptr;
    }

    void ChangeMode(int32_t mode)
    {
        ModeChangedEvent event{};
        // Read before m_mode is overwritten: at frame 210 the event carries 1 as the previous mode
        // and 4 as the new one. The print below takes the old mode from the event for the same
        // reason.
        event.previousMode = m_mode;
        event.mode = mode;
        m_mode = mode;
        EventManager::Send<ModeChangedEvent>(event);
        std::printf("AudioCapturePilot: frame %d: mode %d -> %d at %.2f s game time\n", m_frame,
                    event.previousMode, mode, TE::Time::get_time());
    }

    // Speaks the voice attached to the pilot's own transform and, when filtered, copies the
    // driver's filters onto the object that was spawned. The low-pass check comes last so that it
    // sees the copied filters.
    void SpeakVoice(GameAudioManager* audio, bool filtered)
    {
        // The manager picks at random from a list; with one entry the pick is the same in each
        // run.
        auto* voices = rt::NewObject<rt::List<TE::GameObject*>>();
        voices->Add(voice);
        TE::GameObject* played = audio->SpawnRandomAttached(voices, get_transform());
        const bool live = TE::Object::op_Implicit(played);
        DriverCharacter* character = nullptr;
        // A driver is made only if the voice was really spawned, since its filters need an object
        // to go to.
        if (filtered && live && TE::Object::op_Implicit(driver))
            if (auto* made = rt::As<TE::GameObject>(TE::Object::Instantiate(driver));
                TE::Object::op_Implicit(made))
                character = made->GetComponent<DriverCharacter>();
        // The instance's start-up took the filters on the driver's object as its templates.
        if (TE::Object::op_Implicit(character))
            character->CopyFilters(played);
        const bool lowPass = live && TE::Object::op_Implicit(played->GetComponent<TE::AudioLowPassFilter>());
        std::printf("AudioCapturePilot: frame %d: the driver's voice %s: spoken %s, low-pass %s\n", m_frame,
                    filtered ? "with its filters" : "plain", YesNo(live), YesNo(lowPass));
    }

    void Update()
    {
        GameAudioManager* audio = GameAudioManager::get_Instance();
        if (!TE::Object::op_Implicit(audio))
            return;
        // Frames count only while the manager exists, so a late manager shifts the whole timetable
        // and no step is lost.
        ++m_frame;
        if (m_frame == kBlast)
        {
            TE::GameObject* placed = audio->SpawnAudioSourceAt(blast, TE::Vector3{2.0f, 0.0f, 0.0f});
            std::printf("AudioCapturePilot: frame %d: blast placed %s\n", m_frame, YesNo(TE::Object::op_Implicit(placed)));
        }
        if (m_frame == kOneShots)
        {
            int32_t accepted = 0;
            bool lastRefused = false;
            // All the requests fall within one frame, and none asks CanPlayClip first, unlike the
            // click's.
            for (int32_t i = 1; i <= kPlainRequests; ++i)
            {
                const bool played = audio->Play(ClipOf(shot));
                accepted += played ? 1 : 0;
                // Overwritten on each pass, so the value left is the last request's: true only if
                // number 21 was refused.
                lastRefused = i == kPlainRequests && !played;
            }
            std::printf("AudioCapturePilot: frame %d: %d plain one-shots asked, %d play, the 21st refused %s\n", m_frame,
                        kPlainRequests, accepted, YesNo(lastRefused));
        }
        if (m_frame == kThrottleFirst || m_frame == kThrottleSecond || m_frame == kThrottleThird)
        {
            // Asked once and kept, so the printed word is this answer; what Play returns is not
            // looked at.
            const bool allowed = audio->CanPlayClip(ClipOf(click));
            if (allowed)
                audio->Play(ClipOf(click));
            std::printf("AudioCapturePilot: frame %d: the click at %.2f s real time: %s\n", m_frame,
                        TE::Time::get_realtimeSinceStartup(), allowed ? "plays" : "held back");
        }
        if (m_frame == kHum && TE::Object::op_Implicit(hum))
        {
            auto* loop = TE::Object::Instantiate(hum);
            if (auto* object = rt::As<TE::GameObject>(loop); TE::Object::op_Implicit(object))
            {
                audio->PlayLoop(object, audio->get_transform());
                m_hum = object;
            }
            std::printf("AudioCapturePilot: frame %d: the hum loops\n", m_frame);
        }
        if (m_frame == kMuteOn || m_frame == kMuteOff)
        {
            // A toggle, not a set: the two calls bring the sound back to whatever it was before
            // frame 120, and the print reads the manager's flag afterwards.
            audio->ToggleMute();
            std::printf("AudioCapturePilot: frame %d: sound %s\n", m_frame, audio->m_muted ? "off" : "on");
        }
        // Passes over the step if the hum was never started or its object is already gone.
        if (m_frame == kHumStop && TE::Object::op_Implicit(m_hum))
        {
            audio->StopLoop(m_hum);
            std::printf("AudioCapturePilot: frame %d: the hum stops\n", m_frame);
        }
        if (m_frame == kMenuMusic || m_frame == kMenuAgain)
            ChangeMode(1);
        if (m_frame == kLevelMusic || m_frame == kLevelAgain)
            ChangeMode(4);
        if (m_frame == kNoMusic)
            ChangeMode(5);
        if (m_frame == kListenerOff || m_frame == kListenerOn)
        {
            TE::AudioListener::set_volume(m_frame == kListenerOff ? 0.0f : 1.0f);
            std::printf("AudioCapturePilot: frame %d: listener volume %d\n", m_frame,
                        m_frame == kListenerOff ? 0 : 1);
        }
        if (m_frame == kFreeze || m_frame == kThaw)
        {
            // Game time is printed at both ends of the freeze, so the two lines show how far it
            // moved in those 30 frames.
            TE::Time::set_timeScale(m_frame == kFreeze ? 0.0f : 1.0f);
            std::printf("AudioCapturePilot: frame %d: time scale %g at %.2f s game time\n", m_frame,
                        TE::Time::get_timeScale(), TE::Time::get_time());
        }
        if (m_frame == kVoicePlain || m_frame == kVoiceFiltered)
            SpeakVoice(audio, m_frame == kVoiceFiltered);
    }
};
} // namespace

void RegisterAudioCapturePilot(rt::Image* image)
{
    using P = AudioCapturePilot;
    // Marks the pilot's running state as private and not serialized; the six object fields go
    // without it, as they are the scene's to fill in.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "AudioCapturePilot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, blast)
        .TORVO_RT_FIELD(P, shot)
        .TORVO_RT_FIELD(P, click)
        .TORVO_RT_FIELD(P, hum)
        .TORVO_RT_FIELD(P, driver)
        .TORVO_RT_FIELD(P, voice)
        .TORVO_RT_FIELD(P, m_frame, H)
        .TORVO_RT_FIELD(P, m_hum, H)
        .TORVO_RT_FIELD(P, m_mode, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Update);
}
