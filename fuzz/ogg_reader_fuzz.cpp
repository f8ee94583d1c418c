// Reads arbitrary bytes as an Ogg Vorbis clip, to the end and again from the start. A stream the decoder
// cannot open or decode raises io::IOException; nothing may crash or leak.
#include "AudioFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzz::kMaxAudioInput)
        return 0;
    fuzz::readClipThrough(data, size, 19);
    return 0;
}
