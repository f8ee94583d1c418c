// Reads arbitrary bytes as a WAV clip and as raw PCM. Nothing may crash, loop, or read outside the bytes;
// a refused input raises the library's exception.
#include "AudioFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzz::kMaxAudioInput)
        return 0;
    fuzz::readClipThrough(data, size, 12);
    fuzz::readClipThrough(data, size, 0);
    return 0;
}
