// Outside bytes opened by the audio kit with no type given (the type comes from the bytes): sample and
// stream, read through, moved, read again.
#include "AudioKitFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::openReadSeek(data, size, FMOD_DEFAULT, FMOD_SOUND_TYPE_UNKNOWN);
    return 0;
}
