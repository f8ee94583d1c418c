// The game's audio manager per frame, against a hand-written loop over the same records in the same
// binary:
// BM_AudioFrame: `GameAudioManager::ReapAndUpdate` re-scoring 20 tracked emitters of 4 looping sounds (each
// loop's dominant emitter by listener distance over volume, its voice's volume from the others' shares),
// then 200 one-shot requests (`CanPlaySource` through the 0.15 s throttle, then `Play`, refused once 20
// are alive: no frame runs here, so the accepted ones are never reaped).
// BM_AudioByHand: the same scores, shares and voice volumes through the same transforms and sources, and
// the same 200 requests against a hand-kept table of start times and a live count.
// Goal: at most 1.5 times. The counter "update_bytes" is the script heap's growth during the frame's
// update (ReapAndUpdate) summed over the run: the per-frame update allocates nothing, so it stays 0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "game/audio/AudioManager.h"
#include "platform/runtime/Runtime.h"

// The engine's audio classes, module and manager (game_audio_engine.cpp: the engine's and the game's
// audio managers share a name, so they live in two files).
namespace gameaudiobench
{
void RegisterAudioClasses();
void StartAudio();
// The loops' clip (a script object) and the removal of its file.
void* MakeLoopClip();
void RemoveLoopClipFile();
} // namespace gameaudiobench

namespace
{
namespace TE = TorvoEngine;

constexpr int kLoops = 4;
constexpr int kEmittersPerLoop = 5;
constexpr int kRequests = 200;
constexpr int kRequestSources = 40;

struct Scene
{
    uint32_t manager = 0;
    uint32_t listener = 0;
    uint32_t clip = 0;
    std::vector<uint32_t> prefabs;  // the loops' prefabs (each with an audio source)
    std::vector<uint32_t> emitters; // the tracked emitters, loop by loop
    std::vector<uint32_t> voices;   // the hand loop's voices, one per loop
    std::vector<uint32_t> sources;  // the objects the one-shot requests name
};
Scene* g_scene = nullptr;

using gamebench::Held;


struct Setup
{
    Setup()
    {
        static Scene scene;
        g_scene = &scene;
        setenv("TORVO_AUDIO_OUTPUT", "capture", 1);
        gamebench::EngineStart start;
        start.registerClasses = &gameaudiobench::RegisterAudioClasses;
        gamebench::StartEngine(start);
        gameaudiobench::StartAudio();

        auto* listener = rt::NewObject<TE::GameObject>(RT_STR("Main Camera"));
        listener->set_tag(RT_STR("MainCamera"));
        listener->get_transform()->set_position(TE::Vector3{0.0f, 0.0f, -10.0f});
        scene.listener = rt::GCHandleNew(listener);
        auto* holder = rt::NewObject<TE::GameObject>(RT_STR("Audio"));
        auto* manager = holder->AddComponent<::GameAudioManager>();
        scene.manager = rt::GCHandleNew(manager);
        auto* clip = static_cast<TE::AudioClip*>(gameaudiobench::MakeLoopClip());
        scene.clip = rt::GCHandleNew(clip);
        for (int loop = 0; loop < kLoops; ++loop)
        {
            auto* prefab = rt::NewObject<TE::GameObject>(RT_STR("Motor"));
            TE::AudioSource* loopSource = prefab->AddComponent<TE::AudioSource>();
            loopSource->set_volume(0.8f);
            loopSource->set_clip(clip);
            scene.prefabs.push_back(rt::GCHandleNew(prefab));
            for (int i = 0; i < kEmittersPerLoop; ++i)
            {
                auto* owner = rt::NewObject<TE::GameObject>(RT_STR("Part"));
                owner->get_transform()->set_position(
                    TE::Vector3{static_cast<float>(3 * i - 6), static_cast<float>(loop), 0.0f});
                TE::GameObject* emitter = manager->PlayTracked(prefab, owner->get_transform());
                emitter->GetComponent<TE::AudioSource>()->set_volume(0.2f + 0.15f * static_cast<float>(i));
                scene.emitters.push_back(rt::GCHandleNew(emitter));
            }
            auto* voice = rt::NewObject<TE::GameObject>(RT_STR("HandVoice"));
            TE::AudioSource* handVoice = voice->AddComponent<TE::AudioSource>();
            handVoice->set_clip(clip);
            handVoice->set_loop(true);
            handVoice->Play();
            scene.voices.push_back(rt::GCHandleNew(voice));
        }
        for (int i = 0; i < kRequestSources; ++i)
            scene.sources.push_back(rt::GCHandleNew(rt::NewObject<TE::GameObject>(RT_STR("Shot"))));
    }
    ~Setup()
    {
        for (auto* list : {&g_scene->prefabs, &g_scene->emitters, &g_scene->voices, &g_scene->sources})
            for (uint32_t h : *list)
                rt::GCHandleFree(h);
        rt::GCHandleFree(g_scene->manager);
        rt::GCHandleFree(g_scene->listener);
        rt::GCHandleFree(g_scene->clip);
        gameaudiobench::RemoveLoopClipFile();
    }
};

void BM_AudioFrame(benchmark::State& state)
{
    auto* manager = Held<::GameAudioManager>(g_scene->manager);
    int64_t updateBytes = 0;
    int64_t accepted = 0;
    for (auto _ : state)
    {
        const size_t before = rt::GCGetUsedSize();
        manager->ReapAndUpdate();
        const size_t after = rt::GCGetUsedSize();
        if (after > before)
            updateBytes += static_cast<int64_t>(after - before);
        for (int i = 0; i < kRequests; ++i)
        {
            TE::GameObject* source = Held<TE::GameObject>(g_scene->sources[static_cast<size_t>(i % kRequestSources)]);
            if (manager->CanPlaySource(source) && manager->Play(nullptr))
                ++accepted;
        }
    }
    state.counters["update_bytes"] = static_cast<double>(updateBytes);
    state.counters["accepted"] = static_cast<double>(accepted);
}
BENCHMARK(BM_AudioFrame)->Unit(benchmark::kMicrosecond);

void BM_AudioByHand(benchmark::State& state)
{
    // Kept across the runs, as the manager keeps its own records.
    static std::unordered_map<TE::Object*, float> starts;
    static int32_t live = 0;
    static int32_t reap = 0;
    int64_t accepted = 0;
    for (auto _ : state)
    {
        // The manager's reaping cycle drops one finished (clip-less) one-shot every 11 frames.
        if (++reap == 11)
            reap = 0;
        else if (reap == 3 && live > 0)
            --live;
        TE::GameObject* listener = TE::GameObject::FindGameObjectWithTag(RT_STR("MainCamera"));
        const TE::Vector3 ears = listener->get_transform()->get_position();
        for (int loop = 0; loop < kLoops; ++loop)
        {
            TE::GameObject* best = nullptr;
            float bestScore = 10000.0f;
            for (int i = 0; i < kEmittersPerLoop; ++i)
            {
                auto* emitter = Held<TE::GameObject>(g_scene->emitters[static_cast<size_t>(loop * kEmittersPerLoop + i)]);
                TE::AudioSource* source = emitter->GetComponent<TE::AudioSource>();
                const float score =
                    TE::Vector3::Distance(emitter->get_transform()->get_position(), ears) / (source->get_volume() + 0.25f);
                if (score < bestScore)
                {
                    best = emitter;
                    bestScore = score;
                }
            }
            const TE::Vector3 at = best->get_transform()->get_position();
            float sum = 0.0f;
            for (int i = 0; i < kEmittersPerLoop; ++i)
            {
                auto* other = Held<TE::GameObject>(g_scene->emitters[static_cast<size_t>(loop * kEmittersPerLoop + i)]);
                if (other == best)
                    continue;
                const float distance = TE::Vector3::Distance(at, other->get_transform()->get_position());
                sum += other->GetComponent<TE::AudioSource>()->get_volume() * 0.7f * 4.0f / (distance + 4.0f);
            }
            auto* prefab = Held<TE::GameObject>(g_scene->prefabs[static_cast<size_t>(loop)]);
            const float ceiling = std::min(prefab->GetComponent<TE::AudioSource>()->get_volume() * 1.75f, 1.0f);
            TE::AudioSource* voice =
                Held<TE::GameObject>(g_scene->voices[static_cast<size_t>(loop)])->GetComponent<TE::AudioSource>();
            voice->set_volume(std::clamp(best->GetComponent<TE::AudioSource>()->get_volume() + sum, 0.0f, ceiling));
            // As the manager does: a voice that is not playing is started again.
            if (!voice->get_isPlaying())
                voice->Play();
        }
        const float now = TE::Time::get_realtimeSinceStartup();
        for (int i = 0; i < kRequests; ++i)
        {
            auto* shot = Held<TE::GameObject>(g_scene->sources[static_cast<size_t>(i % kRequestSources)]);
            // As the throttle does: the source's clip is the key when it has one, else the object.
            TE::AudioSource* audio = shot->GetComponent<TE::AudioSource>();
            TE::Object* source = TE::Object::op_Implicit(audio) && TE::Object::op_Implicit(audio->get_clip())
                                     ? static_cast<TE::Object*>(audio->get_clip())
                                     : shot;
            auto found = starts.find(source);
            if (found != starts.end() && found->second >= now - 0.15f)
                continue;
            starts[source] = now;
            if (live < 20)
            {
                ++live;
                ++accepted;
            }
        }
    }
    state.counters["accepted"] = static_cast<double>(accepted);
}
BENCHMARK(BM_AudioByHand)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
