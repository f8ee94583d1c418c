#pragma once
// The mix written to a WAV file: the kit mixes on its capture output, and after each audio update the
// frames the given clock has advanced by since the first update are rendered and kept as 16-bit PCM
// at the output rate, so the file's sample positions follow the clock the game ran on. The file is
// written when the capture finishes.
#include <cstdint>
#include <string>

// Selects the capture output for the kit's next start and records from then on. `nowNanoseconds` is the
// clock the capture follows.
void StartAudioCapture(const std::string& path, uint64_t (*nowNanoseconds)());
// Renders the mix up to the clock; nothing without a capture or a running kit (the audio module calls it
// after each update).
void PumpAudioCapture();
// Writes the file and ends the capture. `summary` gets one line: the frames, rate and channels written
// and the path, or why nothing could be written. False when the file could not be written.
bool FinishAudioCapture(std::string& summary);
