// Outside bytes opened by the audio kit as MPEG audio, searched for its first frame: sample and stream,
// read through, moved, read again.
#include "AudioKitFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::openReadSeek(data, size, FMOD_MPEGSEARCH, FMOD_SOUND_TYPE_MPEG);
    return 0;
}
