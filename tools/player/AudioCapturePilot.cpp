#include "tools/player/AudioCapturePilot.h"

#include <cstdio>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "game/audio/AudioManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;

// The pilot's frames (30 a second): the blast, the 21 one-shots, the throttled clip three times, the
// sound off and on again.
constexpr int kBlast = 30;
constexpr int kOneShots = 60;
constexpr int kThrottleFirst = 90;
constexpr int kThrottleSecond = 93;
constexpr int kThrottleThird = 99;
constexpr int kHum = 105;
constexpr int kMuteOn = 120;
constexpr int kMuteOff = 150;
constexpr int kPlainRequests = 21;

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
    int32_t m_frame;

    void Ctor() { MonoBehaviour::Ctor(); }

    static TE::AudioClip* ClipOf(TE::GameObject* prefab)
    {
        TE::AudioSource* source = TE::Object::op_Implicit(prefab) ? prefab->GetComponent<TE::AudioSource>() : nullptr;
        return TE::Object::op_Implicit(source) ? source->get_clip() : nullptr;
    }

    void Update()
    {
        AudioManager* audio = AudioManager::get_Instance();
        if (!TE::Object::op_Implicit(audio))
            return;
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
            for (int32_t i = 1; i <= kPlainRequests; ++i)
            {
                const bool played = audio->Play(ClipOf(shot));
                accepted += played ? 1 : 0;
                lastRefused = i == kPlainRequests && !played;
            }
            std::printf("AudioCapturePilot: frame %d: %d plain one-shots asked, %d play, the 21st refused %s\n", m_frame,
                        kPlainRequests, accepted, YesNo(lastRefused));
        }
        if (m_frame == kThrottleFirst || m_frame == kThrottleSecond || m_frame == kThrottleThird)
        {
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
                audio->PlayLoop(object, audio->get_transform());
            std::printf("AudioCapturePilot: frame %d: the hum loops\n", m_frame);
        }
        if (m_frame == kMuteOn || m_frame == kMuteOff)
        {
            audio->ToggleMute();
            std::printf("AudioCapturePilot: frame %d: sound %s\n", m_frame, audio->m_muted ? "off" : "on");
        }
    }
};
} // namespace

void RegisterAudioCapturePilot(rt::Image* image)
{
    using P = AudioCapturePilot;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "AudioCapturePilot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("blast", &P::blast)
        .field("shot", &P::shot)
        .field("click", &P::click)
        .field("hum", &P::hum)
        .field("m_frame", &P::m_frame, H)
        .constructor<&P::Ctor>()
        .method<&P::Update>("Update");
}
