// Test hooks of the audio kit: rendering of the capture output, test drivers, injected faults, and a
// journal of the calls made.
#pragma once

#include "platform/audiokit/AudioKit.h"

namespace FMOD::Testing
{

// Capture output: renders `frames` interleaved output frames into `out` on the calling thread. The
// mixer works in whole blocks; frames left over from the last block are handed out first.
FMOD_RESULT captureRender(System* system, float* out, unsigned int frames);

// Before init: with `threaded`, the capture output mixes on a mixer thread of its own, which
// captureRender steps one block at a time by handshake.
void setThreadedCapture(System* system, bool threaded);

// Adds a driver to the system's list (before or after init). A driver made with `failing` answers
// FMOD_ERR_OUTPUT_INIT when it is chosen for a running system or when the system starts on it.
FMOD_RESULT addTestDriver(System* system, const char* name, bool failing);
// Removes a driver added by addTestDriver; the system callback reports the changed list at the next
// update().
FMOD_RESULT removeTestDriver(System* system, const char* name);

// Makes the next `count` calls of the named operation (for example "System::init",
// "System::createSound", "Channel::setVolume") answer `result`; count -1 for every call.
void setFault(const char* call, FMOD_RESULT result, int count = -1);
void clearFaults();

// The calls made since the journal was last cleared, one name a line ("System::init\n...").
// Returns the number of bytes the whole journal needs (including the terminating zero).
unsigned int journal(char* out, unsigned int capacity);
void clearJournal();

// Holds the loader thread before each non-blocking open while `hold` is true (the open stays in
// FMOD_OPENSTATE_LOADING); false lets the held opens go on.
void holdOpens(System* system, bool hold);

// Runs the unit's read callback on `frames` interleaved frames of `channels` channels on the calling
// thread, outside any mix (for measurements of a unit alone): `out` starts as a copy of `in`. The unit
// must not be in a chain or on a channel.
FMOD_RESULT processDSP(DSP* dsp, const float* in, float* out, unsigned int frames, int channels);

// While `hold` is true the mixer mixes nothing: the blocks the device asks for are silent and the
// kit's commands wait, as when a device stops taking blocks.
void holdMixing(System* system, bool hold);

// Holds the stream thread's reads while `hold` is true: playing streams starve (play silence without
// moving on) once their buffer runs dry, and go on when the reads do.
void holdStreamReads(System* system, bool hold);

// The DSP clock value the next init starts from (0 by default).
void setStartClock(System* system, unsigned long long clock);

// Shuts SDL's audio down so that the next SDL output starts over, reading SDL's environment again
// (SDL_AUDIODRIVER and the like). No system may be using the SDL output.
void restartSdlAudio();

// The number of blocks the mixer has rendered since init.
unsigned long long mixedBlocks(System* system);

} // namespace FMOD::Testing
