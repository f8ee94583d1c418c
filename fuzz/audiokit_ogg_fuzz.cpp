// Outside bytes opened by the audio kit as Ogg Vorbis: sample and stream, read through, moved, read again.
#include "AudioKitFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::openReadSeek(data, size, FMOD_DEFAULT, FMOD_SOUND_TYPE_OGGVORBIS);
    return 0;
}
