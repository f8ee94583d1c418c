// The audio bridge's per-block and per-frame costs. Goals: the script filter's block at most twice the
// native callback's and within 1 % of the block's 21.3 ms; the module's update with 512 channels (half
// waiting for their sounds) and 64 loading sounds within 0.2 ms, allocating nothing. The engine replaces
// operator new itself, so the update's allocations are counted outside the process:
//   valgrind --tool=callgrind "--toggle-collect=AudioModule::Update*" build/bench/audio_bridge_bench
//     --benchmark_filter=BM_AudioModuleUpdate --benchmark_min_time=0.05
//   callgrind_annotate --threshold=100 callgrind.out.* | grep -E "Allocate|operator new|malloc"
// lists no allocation function under the update.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioCustomFilter.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/sound/SoundChannel.h"
#include "engine/audio/sound/SoundManager.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/files/FileSystem.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"
#include "engine/scripting/tests/behaviour/BehaviourTestSupport.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/audiokit/tests/WavWriter.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
// Times one stereo block through a script's OnAudioFilterRead and through a native read callback
// doing the same multiplication, and one update of the audio module under a fixed load of
// channels. main does the setup before the benchmarks run: it starts the object model, script
// runtime and audio manager, then leaves the filter, the native DSP and the channels in globals.
// The benchmark functions take their subjects from those globals and call the block callbacks
// directly, without the mixer.
constexpr unsigned kBlock = 1024;
constexpr int kChannels = 2;
constexpr float kGain = 0.5f;

// The script: OnAudioFilterRead scales the block.
struct Gain : bhtest::ScriptMonoBehaviour
{
    void OnAudioFilterRead(rt::Array<float>* data, int32_t channels)
    {
        (void)channels;
        // The gain is the same for both channels, so the interleaved samples are scaled as one run
        // and the channel count is not needed.
        float* samples = data->Data();
        const int32_t n = data->Length();
        for (int32_t i = 0; i < n; ++i)
            samples[i] *= kGain;
    }
};

// The same work as a native read callback.
FMOD_RESULT NativeGain(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    // The gain arrives through the DSP's user data, which main points at g_NativeGain, so the
    // hand-built state must carry a real DSP in instance.
    void* user = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&user);
    const float gain = *static_cast<const float*>(user);
    const unsigned n = length * unsigned(inChannels);
    for (unsigned i = 0; i < n; ++i)
        out[i] = in[i] * gain;
    return FMOD_OK;
}

AudioCustomFilter* g_Filter = nullptr;
FMOD::DSP* g_NativeDSP = nullptr;
// Not a constant, because its address is handed over as the DSP's non-const user data; it must
// outlive g_NativeDSP.
float g_NativeGain = kGain;

std::vector<float> Block()
{
    std::vector<float> in(size_t(kBlock) * kChannels);
    // i % 97 runs from 0 to 96, giving values from -48/64 = -0.75 to 0.75. The cast to int comes
    // before the subtraction, since an unsigned 0 - 48 would wrap to a huge number.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(int(i % 97) - 48) / 64.0f;
    return in;
}

void BM_ScriptFilterBlock(benchmark::State& state)
{
    std::vector<float> in = Block(), out(in.size());
    FMOD_DSP_STATE dsp{reinterpret_cast<FMOD_DSP*>(g_Filter->GetDSP()), nullptr, 0};
    for (auto _ : state)
    {
        AudioCustomFilter::ProcessCallback(&dsp, in.data(), out.data(), kBlock, kChannels, kChannels);
        benchmark::DoNotOptimize(out.data());
    }
    // One sample shows that the script ran: in[1] is -47/64 = -0.734375 and must come out as
    // -0.3671875. Both are exact in a float, so an exact comparison works.
    if (out[1] != in[1] * kGain)
        state.SkipWithError("the script's gain did not reach the output");
    // Items are frames, not samples, so the reported rate compares directly with the sample rate.
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_ScriptFilterBlock)->Unit(benchmark::kMicrosecond);

void BM_NativeReadCallbackBlock(benchmark::State& state)
{
    std::vector<float> in = Block(), out(in.size());
    FMOD_DSP_STATE dsp{reinterpret_cast<FMOD_DSP*>(g_NativeDSP), nullptr, 0};
    for (auto _ : state)
    {
        NativeGain(&dsp, in.data(), out.data(), kBlock, kChannels, kChannels);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_NativeReadCallbackBlock)->Unit(benchmark::kMicrosecond);

std::vector<AudioClip*> g_Clips;
std::vector<SoundChannel> g_Channels;
std::filesystem::path g_Dir;

// Writes a WAV file for the clip and describes it in the clip's fields, but leaves the loading to
// the caller's LoadSound. index names the file, so it must be unique, or one clip would overwrite
// another's data. The clip is also kept in g_Clips for main to delete.
AudioClip* MakeClip(int index, bool background)
{
    // 48000 frames x 2 channels is one second, which the clip's fields below must repeat: 2
    // channels, 48000 Hz, 16 bits, length 1.0.
    std::vector<float> samples(size_t(48000) * 2, 0.25f);
    const std::vector<unsigned char> wav = audiokit_test::makeWav(samples, 2, 48000, 16, false);
    const std::string path = (g_Dir / ("clip" + std::to_string(index) + ".resource")).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->Reset();
    clip->m_Channels = 2;
    clip->m_Frequency = 48000;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 1.0f;
    clip->m_LoadType = kAudioClipDecoded;
    clip->m_LoadInBackground = background;
    clip->m_Resource.m_Source = path.c_str();
    clip->m_Resource.m_Offset = 0;
    clip->m_Resource.m_Size = wav.size();
    g_Clips.push_back(clip);
    return clip;
}

void BM_AudioModuleUpdate(benchmark::State& state)
{
    IAudio* module = GetAudioModule();
    for (auto _ : state)
        module->Update();
    // A channel is pending when its handle is valid but has no FMOD channel yet. With the opens
    // held, 64 clips x 4 channels should give 256; a smaller number means that fewer waiting
    // channels were timed. IsValid comes first because the handle is dereferenced next.
    size_t pending = 0;
    for (SoundChannel& channel : g_Channels)
        pending += channel.IsValid() && channel->GetFMODChannel() == nullptr ? 1 : 0;
    state.counters["channels"] = double(g_Channels.size());
    state.counters["pending"] = double(pending);
}
BENCHMARK(BM_AudioModuleUpdate)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    setenv("TORVO_AUDIO_OUTPUT", "capture", 1);
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    FileSystem::Create();
    GetStaticCallbackList().RunCreate();
    // The class registrations come before InitializeAllClasses; a class needed by a new benchmark
    // is registered in this group.
    RegisterObjectModelClassCallbacks();
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    RegisterAudioClassCallbacks();
    bhtest::RegisterEngineClasses();
    Object::InitializeAllClasses();
    InitializeManagerContext();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();

    // As the player starts its script runtime (the script filter's arrays need it).
    SetScriptingRuntimeUsesFinalizerThread(false);
    StartScriptingRuntime(nullptr, nullptr, 0, nullptr);
    bhtest::RegisterBehaviourTestClasses();
    // Builds the script class from the C++ struct. The image is set up after the class is added,
    // and the later ClassFromName lookup must use the same two names.
    rt::Image* image = rt::ImageGetOrCreate("Assembly-Bench.dll");
    rt::ClassBuilder<Gain, bhtest::ScriptMonoBehaviour>(image, "Bench", "Gain")
        .TORVO_RT_METHOD(Gain, OnAudioFilterRead);
    rt::ImageSetupAll(image);
    bhtest::CreateScriptManager();

    // As the player starts audio: the module, then the audio manager's first settings pass.
    RegisterAudioModule();
    GetEngineInitCallbacks().initialize.Invoke();
    AudioManager* manager = CreateObjectOfClass<AudioManager>();
    manager->Reset();
    SetManagerPtrInContext(kAudioManager, manager);
    manager->AfterLoad(0);
    int status = 0;
    if (manager->GetFMODSystem() == nullptr)
    {
        std::fprintf(stderr, "the audio kit did not start\n");
        return 1;
    }
    // The process id keeps two runs at the same time from writing each other's clip files.
    g_Dir = std::filesystem::temp_directory_path() / ("audio-bridge-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_Dir);
    {
        // This world lives to the end of the braces, so it is gone before the audio manager and
        // the script runtime are shut down.
        bhtest::World world;
        GameObject* go = bhtest::NewGameObject("Filter");
        MonoBehaviour* mb = CreateObjectOfClass<MonoBehaviour>();
        mb->Reset();
        go->AddComponentInternal(mb);
        mb->SetScriptByClass(Scripting::ClassFromName("Bench", "Gain"));
        mb->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        GetScriptBufferManager();
        g_Filter = new AudioCustomFilter(*mb);
        g_Filter->Init();
        g_Filter->SetEnabled(true);

        FMOD_DSP_DESCRIPTION description{};
        std::snprintf(description.name, sizeof description.name, "%s", "NativeGain");
        description.read = &NativeGain;
        description.userdata = &g_NativeGain;
        manager->GetFMODSystem()->createDSP(&description, &g_NativeDSP);

        // 256 playing channels of loaded clips; 64 clips whose background opens are held, with four
        // channels each waiting for their sound.
        for (int i = 0; i < 4; ++i)
        {
            AudioClip* clip = MakeClip(i, false);
            clip->LoadSound();
            for (int c = 0; c < 64; ++c)
                g_Channels.push_back(clip->CreateChannel(false));
        }
        // Turned on only after the first four clips were loaded and their 4 x 64 channels created,
        // so it affects just the loads below.
        FMOD::Testing::holdOpens(manager->GetFMODSystem(), true);
        for (int i = 0; i < 64; ++i)
        {
            // Numbers 4 to 67, so the files do not replace those of clips 0 to 3.
            AudioClip* clip = MakeClip(4 + i, true);
            clip->LoadSound();
            for (int c = 0; c < 4; ++c)
                g_Channels.push_back(clip->CreateChannel(false));
        }

        if (g_Filter->GetDSP() == nullptr || g_NativeDSP == nullptr)
            status = 1;
        else
        {
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }

        // The held opens are let go first, then the channels are dropped, and only then are the
        // clips they play deleted.
        FMOD::Testing::holdOpens(manager->GetFMODSystem(), false);
        g_Channels.clear();
        for (AudioClip* clip : g_Clips)
            Object::DeleteInstance(clip);
        g_Clips.clear();
        g_NativeDSP->release();
        g_Filter->Cleanup();
        // The filter was built on the MonoBehaviour, so it goes before the game object carrying
        // it.
        delete g_Filter;
        bhtest::DestroyGameObject(go);
    }
    // With an error code, remove_all reports a failure to delete instead of throwing, and the
    // shutdown goes on.
    std::error_code ec;
    std::filesystem::remove_all(g_Dir, ec);
    SetManagerPtrInContext(kAudioManager, nullptr);
    Object::DeleteInstance(manager);
    GetEngineInitCallbacks().cleanup.Invoke();
    bhtest::DestroyScriptManager();
    ShutdownScriptingRuntime();
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return status;
}
