// One second of 64 playing 3D sources with a low-pass filter each: 60 frames of the audio module's
// update (every source's 3D update, distance curves and low-pass cutoff) with the sources moving, each
// followed by the frame's 800 mixed frames; against the kit alone mixing the same 64 channels with their
// 3D attributes and low-pass effects set once. The bridge's counter "update_share" is the updates' time
// over the mixing time; the goal is at most 0.10.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFilters.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/sound/SoundManager.h"
#include "bench/ObjectModelBench.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/files/FileSystem.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/audiokit/tests/WavWriter.h"

namespace
{
// Runs the same 64 looping 3D voices twice, once as engine sources and once as bare channels of
// the kit, both on the FMOD system held by the audio manager and both playing g_Clip. main starts
// the manager and only then makes the clip, since the clip's rate comes from the running kit. The
// bridge benchmark also splits its own time with clock reads to get the update's share. Each
// benchmark removes its voices at the end, so that they do not add to the next run's mix.
constexpr int kSources = 64;
constexpr int kFramesPerSecond = 60;

std::filesystem::path g_Dir;
AudioClip* g_Clip = nullptr;
// The bridge benchmark's sources, emptied at its end: the library may call a benchmark function
// more than once, and leftovers would be destroyed twice.
std::vector<GameObject*> g_Objects;

FMOD::System* Kit()
{
    return GetAudioManagerPtr()->GetFMODSystem();
}

int Rate()
{
    int rate = 0;
    Kit()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}

// A looping second of a tone, decoded on load.
AudioClip* MakeToneClip()
{
    const int rate = Rate();
    std::vector<float> samples(size_t(rate) * 2);
    // i / 2 is the frame number, so both samples of a frame get the same value: i = 6 and 7 are
    // both frame 3. 440 whole cycles fit the second, so the loop has no jump at its seam.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.25f * float(std::sin(2.0 * M_PI * 440.0 * double(i / 2) / rate));
    const std::vector<unsigned char> wav = audiokit_test::makeWav(samples, 2, rate, 16, false);
    const std::string path = (g_Dir / "tone.resource").string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->Reset();
    clip->m_Channels = 2;
    clip->m_Frequency = rate;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 1.0f;
    clip->m_LoadType = kAudioClipDecoded;
    clip->m_Resource.m_Source = path.c_str();
    clip->m_Resource.m_Size = wav.size();
    return clip;
}

// Where source i stands after t seconds. The distance depends only on i and runs from 2 to 17,
// inside the maximum of 20, while t turns the angle by one radian per second, so a source circles
// the origin at a fixed radius. For i = 17 at t = 0 the angle is 1.7 and the distance 3.
Vector3f Place(int i, float t)
{
    const float angle = float(i) * 0.1f + t;
    const float distance = 2.0f + float(i % 16);
    return Vector3f(distance * std::cos(angle), 0.0f, distance * std::sin(angle));
}

void BM_BridgeSourcesOneSecond(benchmark::State& state)
{
    const char* const ears[] = {"Transform", "AudioListener", nullptr};
    GameObject* listener = CreateGameObject("ears", ears);
    std::vector<AudioSource*> sources;
    for (int i = 0; i < kSources; ++i)
    {
        const char* const classes[] = {"Transform", "AudioSource", "AudioLowPassFilter", nullptr};
        GameObject* go = CreateGameObject("source", classes);
        g_Objects.push_back(go);
        auto* lowPass = go->QueryComponent<AudioLowPassFilter>();
        // Replaces the keys with a falling curve from 1.0 to 0.1, so that the level varies along
        // the curve. The cache is invalidated after the last key, since values kept from the old
        // keys would be stale.
        lowPass->lowpassLevelCustomCurve.GetKeys().clear();
        lowPass->lowpassLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f, -1.0f, -1.0f));
        lowPass->lowpassLevelCustomCurve.AddKey(Keyframe(1.0f, 0.1f, -1.0f, -1.0f));
        lowPass->lowpassLevelCustomCurve.InvalidateCache();
        AudioSource* source = go->QueryComponent<AudioSource>();
        // Reset comes before the setters, which it could otherwise undo.
        source->Reset();
        source->SetAudioClip(g_Clip);
        source->SetLoop(true);
        source->SetSpatialBlend(1.0f);
        source->SetMaxDistance(20.0f);
        go->GetTransform()->SetPosition(Place(i, 0.0f));
        source->Play();
        sources.push_back(source);
    }
    IAudio* module = GetAudioModule();
    module->Update();
    // At 48000 Hz this is 800 frames. The division drops a remainder, so a rate that is not a
    // multiple of 60 mixes slightly less than a second per iteration.
    const unsigned mixFrames = unsigned(Rate() / kFramesPerSecond);
    std::vector<float> out(size_t(mixFrames) * 2);
    double updateSeconds = 0.0, mixSeconds = 0.0;
    // Runs on across iterations, so the sources do not jump back to their start.
    float t = 0.0f;
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFramesPerSecond; ++frame)
        {
            t += 1.0f / kFramesPerSecond;
            // The clock starts before the positions are set, so moving the transforms counts as
            // update time. The reading called mixed ends the update's interval and begins the
            // mix's.
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kSources; ++i)
                sources[size_t(i)]->GetGameObject().GetTransform()->SetPosition(Place(i, t));
            module->Update();
            const auto mixed = std::chrono::steady_clock::now();
            FMOD::Testing::captureRender(Kit(), out.data(), mixFrames);
            benchmark::DoNotOptimize(out.data());
            const auto end = std::chrono::steady_clock::now();
            updateSeconds += std::chrono::duration<double>(mixed - start).count();
            mixSeconds += std::chrono::duration<double>(end - mixed).count();
        }
    }
    int playing = 0;
    for (AudioSource* source : sources)
        playing += source->IsPlaying() ? 1 : 0;
    // A stopped source would leave less to update and mix, so the figures count only if all 64
    // still play.
    if (playing != kSources)
        state.SkipWithError("a source stopped playing");
    // Both sums cover the whole run, so the ratio does not grow with the iteration count: 0.3 s of
    // updates over 4 s of mixing gives 0.075.
    state.counters["update_share"] = mixSeconds > 0.0 ? updateSeconds / mixSeconds : 0.0;
    state.counters["sources"] = double(playing);
    for (GameObject* go : g_Objects)
        DestroyObject(go);
    g_Objects.clear();
    DestroyObject(listener);
}
BENCHMARK(BM_BridgeSourcesOneSecond)->Unit(benchmark::kMillisecond);

void BM_KitChannelsOneSecond(benchmark::State& state)
{
    FMOD::System* kit = Kit();
    g_Clip->LoadSound();
    // The handle's instance and its sound are checked one after the other, and a missing one ends
    // the row before a channel or group is made.
    SoundHandle::Instance* instance = g_Clip->GetSoundHandle().GetInstance();
    FMOD::Sound* sound = instance != nullptr ? instance->GetSound() : nullptr;
    if (sound == nullptr)
    {
        state.SkipWithError("the clip has no kit sound");
        return;
    }
    std::vector<FMOD::Channel*> channels;
    std::vector<FMOD::ChannelGroup*> groups;
    std::vector<FMOD::DSP*> effects;
    for (int i = 0; i < kSources; ++i)
    {
        // The effect sits on a group, so each channel gets a group of its own; one shared group
        // would run a single low-pass over the sum.
        FMOD::ChannelGroup* group = nullptr;
        kit->createChannelGroup("bench", &group);
        FMOD::DSP* lowPass = nullptr;
        kit->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &lowPass);
        lowPass->setParameter(0, 8000.0f);
        group->addDSP(lowPass, nullptr);
        FMOD::Channel* channel = nullptr;
        // Started paused, so that mode, group and position are in place before the first sample is
        // mixed.
        kit->playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
        channel->setMode(FMOD_3D | FMOD_LOOP_NORMAL);
        channel->setChannelGroup(group);
        const Vector3f p = Place(i, 0.0f);
        const FMOD_VECTOR position{p.x, p.y, p.z}, velocity{0.0f, 0.0f, 0.0f};
        channel->set3DAttributes(&position, &velocity);
        channel->set3DMinMaxDistance(1.0f, 20.0f);
        channel->setPaused(false);
        channels.push_back(channel);
        groups.push_back(group);
        effects.push_back(lowPass);
    }
    kit->update();
    const unsigned mixFrames = unsigned(Rate() / kFramesPerSecond);
    std::vector<float> out(size_t(mixFrames) * 2);
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFramesPerSecond; ++frame)
        {
            // Part of the timed work, as the module's update is in the other benchmark, although
            // no attribute changes here.
            kit->update();
            FMOD::Testing::captureRender(kit, out.data(), mixFrames);
            benchmark::DoNotOptimize(out.data());
        }
    }
    int playing = 0;
    for (FMOD::Channel* channel : channels)
    {
        bool isPlaying = false;
        playing += channel->isPlaying(&isPlaying) == FMOD_OK && isPlaying ? 1 : 0;
        channel->stop();
    }
    if (playing != kSources)
        state.SkipWithError("a channel stopped playing");
    // The channels are stopped by now; the effects go before the groups they were added to.
    for (FMOD::DSP* dsp : effects)
        dsp->release();
    for (FMOD::ChannelGroup* group : groups)
        group->release();
    state.counters["channels"] = double(playing);
}
BENCHMARK(BM_KitChannelsOneSecond)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    setenv("TORVO_AUDIO_OUTPUT", "capture", 1);
    StartBenchObjectModel(
        []
        {
            FileSystem::Create();
            RegisterTransformClassCallbacks();
            RegisterBehaviourClassCallbacks();
            RegisterGameManagerClassCallbacks();
            RegisterAudioClassCallbacks();
        },
        &InitializeManagerContext);

    RegisterAudioModule();
    GetEngineInitCallbacks().initialize.Invoke();
    AudioManager* manager = CreateObjectOfClass<AudioManager>();
    manager->Reset();
    // Set before AfterLoad, after which the kit must be running; with fewer real voices than
    // sources, some would not be mixed and the comparison would not hold.
    manager->m_RealVoiceCount = kSources;
    SetManagerPtrInContext(kAudioManager, manager);
    manager->AfterLoad(0);
    if (manager->GetFMODSystem() == nullptr)
    {
        std::fprintf(stderr, "the audio kit did not start\n");
        return 1;
    }
    g_Dir = std::filesystem::temp_directory_path() / ("audio-sources-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_Dir);
    g_Clip = MakeToneClip();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Object::DeleteInstance(g_Clip);
    std::error_code ec;
    std::filesystem::remove_all(g_Dir, ec);
    SetManagerPtrInContext(kAudioManager, nullptr);
    Object::DeleteInstance(manager);
    GetEngineInitCallbacks().cleanup.Invoke();
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return 0;
}
