// Outside bytes arriving at a download-fed clip in steps while the kit's stream and file threads read
// them: the clip is made after the first step, the player's audio update and a mixed block run after each
// step, and once everything has arrived the clip plays a block (or, chosen by the first byte, the clip
// is destroyed early while a channel plays it). Nothing may crash, leak, race or read
// outside the bytes received.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioStreamSource.h"
#include "engine/audio/sound/SoundChannel.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/files/FileSystem.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "fuzz/QuietLog.h"
#include "platform/audiokit/AudioKitTesting.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

// The bytes of a download as they arrive, under the lock the kit's threads read with.
class SteppedDownload : public IWWWStream
{
public:
    SteppedDownload(const uint8_t* data, size_t size) : m_File(data, data + size) { m_Bytes.reserve(size); }
    // Answers whether everything has arrived.
    bool Feed(size_t count)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        count = std::min(count, m_File.size() - m_Bytes.size());
        m_Bytes.insert(m_Bytes.end(), m_File.begin() + long(m_Bytes.size()),
                       m_File.begin() + long(m_Bytes.size() + count));
        m_Done = m_Bytes.size() == m_File.size();
        return m_Done;
    }
    bool IsDone() const override { return m_Done; }
    void LockPartialData() override { m_Mutex.lock(); }
    void UnlockPartialData() override { m_Mutex.unlock(); }
    uint32_t GetExpectedSize() const override { return EstimateDownloadSize(m_Bytes.size(), m_Progress); }
    const uint8_t* GetData() const override { return m_Bytes.data(); }
    size_t GetReceivedSize() const override { return m_Bytes.size(); }
    // Progress as a download reports it; the seed may make it 0 or past 1.
    float m_Progress = 1.0f;

private:
    std::vector<uint8_t> m_File;
    std::vector<uint8_t> m_Bytes;
    std::mutex m_Mutex;
    std::atomic<bool> m_Done{false};
};

AudioManager* s_Manager = nullptr;

void Render(unsigned frames)
{
    std::vector<float> out(size_t(frames) * 2);
    FMOD::Testing::captureRender(s_Manager->GetFMODSystem(), out.data(), frames);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietEngineLog();
    setenv("TORVO_AUDIO_OUTPUT", "capture", 1);
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    FileSystem::Create();
    GetStaticCallbackList().RunCreate();
    RegisterObjectModelClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterAudioClassCallbacks();
    Object::InitializeAllClasses();
    InitializeManagerContext();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();
    // As the player starts audio: the module, then the audio manager's first settings pass.
    RegisterAudioModule();
    GetEngineInitCallbacks().initialize.Invoke();
    s_Manager = CreateObjectOfClass<AudioManager>();
    s_Manager->Reset();
    SetManagerPtrInContext(kAudioManager, s_Manager);
    s_Manager->AfterLoad(0);
    if (s_Manager->GetFMODSystem() == nullptr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > kMaxInput)
        return 0;
    uint32_t seed = data[0] * 2654435761u + 1u;
    auto next = [&seed]
    {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const bool streamWhileDownloading = (data[0] & 1) != 0;
    SteppedDownload* download = new SteppedDownload(data + 1, size - 1);
    const uint32_t progressKind = (data[0] >> 1) & 3;
    download->m_Progress = progressKind == 0   ? 1.0f
                           : progressKind == 1 ? 0.0f
                           : progressKind == 2 ? 0.5f
                                               : 2.0f;
    bool done = download->Feed(1 + next() % 512);
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->Reset();
    if (!clip->InitStream(download, "http://fuzz.invalid/in.wav", nullptr, streamWhileDownloading, false, 0))
    {
        delete download;
        Object::DeleteInstance(clip);
        return 0;
    }
    IAudio* module = GetAudioModule();
    // With bit 3 of the first byte the clip is destroyed while its download still arrives and a channel
    // still plays it; the kit's stream thread gets time to reach the stream after that.
    const bool destroyEarly = (data[0] & 8) != 0;
    const int destroyAt = int(next() % 8);
    for (int step = 0; !done && step < 256; ++step)
    {
        if (destroyEarly && step == destroyAt)
        {
            SoundChannel playing = clip->CreateChannel(false);
            Render(256);
            Object::DeleteInstance(clip);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            Render(256);
            module->Update();
            return 0;
        }
        done = download->Feed(1 + next() % 4096);
        module->Update();
        Render(256);
    }
    download->Feed(size);
    if (!streamWhileDownloading)
        clip->Reload();
    SoundChannel channel = clip->CreateChannel(false);
    module->Update();
    Render(2048);
    channel = SoundChannel();
    Object::DeleteInstance(clip);
    return 0;
}
