#pragma once
// Shared by the audio kit's codec targets: outside bytes opened as a sample and as a stream (read through
// the kit's file callbacks), each read to its end, moved to its middle and read again, on a capture
// output. Nothing may crash, hang, leak or read outside the bytes.
#include "platform/audiokit/AudioKit.h"
#include "platform/audiokit/AudioKitTesting.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// libvorbisfile 1.3.7 loses the list of stream serial numbers it collected when a file's headers turn
// out broken after the first page (8 bytes a refused file): a fault of the library, not of the kit,
// which always clears what an open gave it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\n";
}

namespace fuzz
{

constexpr size_t kMaxAudioKitInput = 1024 * 1024;

inline FMOD::System* audioKit()
{
    static FMOD::System* s = []
    {
        FMOD::System* made = nullptr;
        if (FMOD::System_Create(&made) != FMOD_OK || made->setOutput(FMOD_OUTPUTTYPE_CAPTURE) != FMOD_OK ||
            made->init(8, FMOD_INIT_NORMAL, nullptr) != FMOD_OK)
            std::abort();
        return made;
    }();
    return s;
}

// The bytes as a file of the kit's file callbacks: the name handed to the kit is this record.
struct MemoryFile
{
    const uint8_t* data;
    size_t size;
    size_t pos;
    size_t received = SIZE_MAX; // a download: the bytes that have arrived so far
};

inline FMOD_RESULT memoryOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    auto* f = reinterpret_cast<MemoryFile*>(const_cast<char*>(name));
    f->pos = 0;
    *filesize = unsigned(f->size);
    *handle = f;
    return FMOD_OK;
}

inline FMOD_RESULT memoryClose(void*, void*)
{
    return FMOD_OK;
}

inline FMOD_RESULT memoryRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    auto* f = static_cast<MemoryFile*>(handle);
    const size_t end = std::min(f->size, f->received);
    size_t n = std::min<size_t>(size, end > f->pos ? end - f->pos : 0);
    std::memcpy(buffer, f->data + f->pos, n);
    f->pos += n;
    *read = unsigned(n);
    if (n < size && end < f->size)
        return n == 0 ? FMOD_ERR_NOTREADY : FMOD_OK;
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

inline FMOD_RESULT memorySeek(void* handle, unsigned int pos, void*)
{
    auto* f = static_cast<MemoryFile*>(handle);
    if (pos > std::min(f->size, f->received))
        return FMOD_ERR_FILE_COULDNOTSEEK;
    f->pos = pos;
    return FMOD_OK;
}

// Mixes up to `blocks` blocks, or until the channel ends.
inline void mixThrough(FMOD::Channel* channel, int blocks)
{
    std::vector<float> out(1024 * 2);
    for (int i = 0; i < blocks; ++i)
    {
        FMOD::Testing::captureRender(audioKit(), out.data(), 1024);
        bool playing = false;
        if (channel->isPlaying(&playing) != FMOD_OK || !playing)
            return;
    }
}

inline void playReadSeek(FMOD::Sound* sound)
{
    FMOD::Channel* channel = nullptr;
    if (audioKit()->playSound(FMOD_CHANNEL_FREE, sound, false, &channel) != FMOD_OK)
        return;
    channel->setFrequency(192000.0f); // fast: a bounded number of blocks reaches the end
    mixThrough(channel, 64);
    unsigned length = 0;
    if (sound->getLength(&length, FMOD_TIMEUNIT_PCM) == FMOD_OK &&
        audioKit()->playSound(FMOD_CHANNEL_FREE, sound, true, &channel) == FMOD_OK)
    {
        channel->setPosition(length / 2, FMOD_TIMEUNIT_PCM);
        channel->setPaused(false);
        mixThrough(channel, 16);
    }
}

// Opens the bytes with the given mode bits and suggested type as a sample, as a stream and as a download
// still arriving.
inline void openReadSeek(const uint8_t* data, size_t size, FMOD_MODE extra, FMOD_SOUND_TYPE suggested)
{
    if (size == 0 || size > kMaxAudioKitInput)
        return;
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof info;
    info.length = unsigned(size);
    info.suggestedsoundtype = suggested;
    FMOD::Sound* sound = nullptr;
    if (audioKit()->createSound(reinterpret_cast<const char*>(data), extra | FMOD_OPENMEMORY | FMOD_CREATESAMPLE,
                                &info, &sound) == FMOD_OK)
    {
        playReadSeek(sound);
        sound->release();
    }
    MemoryFile file{data, size, 0};
    FMOD_CREATESOUNDEXINFO streamInfo{};
    streamInfo.cbsize = sizeof streamInfo;
    streamInfo.suggestedsoundtype = suggested;
    streamInfo.useropen = memoryOpen;
    streamInfo.userclose = memoryClose;
    streamInfo.userread = memoryRead;
    streamInfo.userseek = memorySeek;
    if (audioKit()->createSound(reinterpret_cast<const char*>(&file), extra | FMOD_CREATESTREAM | FMOD_LOOP_NORMAL,
                                &streamInfo, &sound) == FMOD_OK)
    {
        playReadSeek(sound);
        sound->release();
    }
    // As a download: opened once its first bytes are there, played while the rest arrives.
    MemoryFile download{data, size, 0, 0};
    FMOD_RESULT opened = FMOD_ERR_NOTREADY;
    while (opened == FMOD_ERR_NOTREADY && download.received < size)
    {
        download.received = std::min(size, download.received + 4096);
        opened = audioKit()->createSound(reinterpret_cast<const char*>(&download), extra | FMOD_CREATESTREAM,
                                         &streamInfo, &sound);
    }
    if (opened == FMOD_OK)
    {
        FMOD::Channel* channel = nullptr;
        if (audioKit()->playSound(FMOD_CHANNEL_FREE, sound, false, &channel) == FMOD_OK)
        {
            channel->setFrequency(192000.0f);
            std::vector<float> out(1024 * 2);
            for (int i = 0; i < 256; ++i)
            {
                download.received = std::min(size, download.received + 2048);
                FMOD::Testing::captureRender(audioKit(), out.data(), 1024);
                bool playing = false;
                if (channel->isPlaying(&playing) != FMOD_OK || !playing)
                    break;
            }
        }
        sound->release();
    }
}

} // namespace fuzz
