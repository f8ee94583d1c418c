// Output devices: where mixed blocks go. NOSOUND mixes on a thread paced by the clock, CAPTURE hands
// blocks to the test's thread, SDL feeds an audio device through a ring.
#pragma once

#include "platform/audiokit/AudioKit.h"

namespace audiokit
{

using MixFn = void (*)(void* self, float* out);

class OutputDevice
{
public:
    virtual ~OutputDevice() = default;
    virtual FMOD_OUTPUTTYPE kind() const = 0;
    // True when a thread of the kit mixes; false when the caller renders blocks itself.
    virtual bool threaded() const = 0;
    // True when blocks are mixed whenever the device wants them; false when mixing happens only inside
    // a call of the caller's (a capture render), so the mixer is idle between such calls.
    virtual bool mixesOnItsOwn() const { return threaded(); }
    // True once after the device list of the output changed.
    virtual bool takeDeviceListChange() { return false; }
    // Threaded capture: has the mixer thread mix one block into `out` and waits for it.
    virtual bool stepBlock(float* out)
    {
        (void)out;
        return false;
    }
};

// The output AUTODETECT stands for: TORVO_AUDIO_OUTPUT ("sdl", "nosound", "capture") or, unset, SDL
// when it has a device and NOSOUND otherwise.
FMOD_OUTPUTTYPE defaultOutput();

// The drivers an output offers, at most `max` names of up to 63 bytes.
int outputDriverNames(FMOD_OUTPUTTYPE type, char (*names)[64], int max);

// Opens the output on the named driver (null: the output's default): FMOD_ERR_MEMORY when the kit's
// memory runs out, FMOD_ERR_OUTPUT_INIT when the device fails.
// `threadedCapture`: the capture output mixes on a thread of its own, one block per stepBlock.
FMOD_RESULT createOutputDevice(FMOD_OUTPUTTYPE type, const char* driver, int rate, int channels, MixFn mix,
                               void* self, bool threadedCapture, OutputDevice** device);
void destroyOutputDevice(OutputDevice* device);

void restartSdlAudio();

} // namespace audiokit
