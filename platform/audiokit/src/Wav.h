// The kit's WAV reader and PCM converters.
#pragma once

#include "platform/audiokit/AudioKit.h"

#include <cstddef>

namespace audiokit
{

struct PcmLayout
{
    int channels = 0;
    int rate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int bits = 0;
    std::size_t dataOffset = 0; // of the sample bytes, from the start of the given bytes
    std::size_t dataBytes = 0;  // whole frames only
};

// Reads the layout of a RIFF/WAVE image. Answers FMOD_ERR_FORMAT for anything malformed: chunks past
// the end, a missing pad byte, a short or unusable fmt chunk, 0 or more than 8 channels, rate 0, a
// block alignment that does not match, a data chunk of partial frames, or no data chunk.
FMOD_RESULT parseWav(const unsigned char* bytes, std::size_t size, PcmLayout* out);

// The same for the head of a longer image (a stream): `bytes` are the first `available` of `total`
// bytes, and reading stops at the data chunk, whose samples may lie beyond what is available.
FMOD_RESULT parseWavHead(const unsigned char* bytes, std::size_t available, std::size_t total,
                         PcmLayout* out);

// True when the bytes start like a RIFF/WAVE image.
bool looksLikeWav(const unsigned char* bytes, std::size_t size);

int bytesPerSample(FMOD_SOUND_FORMAT format);

// Converts `samples` samples of `format` to floats in [-1, 1].
void toFloat(const unsigned char* src, FMOD_SOUND_FORMAT format, std::size_t samples, float* dst);

// A decoded float sample as the mixer takes it, whatever the codec: a NaN plays as silence, and an
// infinity or a value past full scale is held at full scale. Damaged files carry such values, and
// downstream they would turn interpolation and every effect's state into NaN for the rest of the
// session; sample and stream read the same bytes through this, so a file sounds alike both ways.
inline float cleanSample(float v)
{
    if (!(v == v))
        return 0.0f;
    return v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v;
}

// cleanSample over `n` samples in place.
void cleanSamples(float* v, std::size_t n);

} // namespace audiokit
