// Opens arbitrary bytes as a sample, a stream and raw PCM on a capture-output system, and mixes a block
// of whatever opened. Nothing may crash, leak or read outside the bytes.
#include "AudioKitFuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

constexpr size_t kMaxInput = 64 * 1024;

void openAndMix(const uint8_t* data, size_t size, FMOD_MODE mode, bool raw)
{
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof info;
    info.length = unsigned(size);
    if (raw)
    {
        info.numchannels = 1 + (size ? data[0] % 8 : 0);
        info.defaultfrequency = 44100;
        info.format = FMOD_SOUND_FORMAT(1 + (size > 1 ? data[1] % 5 : 0));
    }
    FMOD::Sound* sound = nullptr;
    if (fuzz::audioKit()->createSound(reinterpret_cast<const char*>(data), mode | FMOD_OPENMEMORY, &info, &sound) !=
        FMOD_OK)
        return;
    FMOD::Channel* channel = nullptr;
    if (fuzz::audioKit()->playSound(FMOD_CHANNEL_FREE, sound, false, &channel) == FMOD_OK)
    {
        channel->setFrequency(-96000.0f); // backwards, fast: both ends of the sample are read
        std::vector<float> out(2048 * 2);
        FMOD::Testing::captureRender(fuzz::audioKit(), out.data(), 2048);
    }
    sound->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > kMaxInput)
        return 0;
    openAndMix(data, size, FMOD_CREATESAMPLE, false);
    openAndMix(data, size, FMOD_CREATESTREAM | FMOD_LOOP_NORMAL, false);
    openAndMix(data, size, FMOD_OPENRAW, true);
    return 0;
}
