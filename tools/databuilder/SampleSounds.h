#pragma once
// Sounds from a sample's text: "audioclip.N = name | wav|ogg | tone HZ [HZ ...] | seconds S | level L |
// decay D | rate R | channels C". The samples are a sum of sines (one per frequency, each of level / count
// at its peak), faded by e^(-D t) when a decay is given, written as 16-bit PCM WAV or as Ogg Vorbis by
// our own writers; the clip object then points at the bytes in the bundle's resource file.
#include <cstdint>
#include <string>
#include <vector>

struct SampleSound
{
    std::string name;
    bool ogg = false;
    std::vector<double> tones;
    double seconds = 1.0;
    double level = 0.5;
    double decay = 0.0;
    int32_t rate = 48000;
    int32_t channels = 1;
    // The encoded file and the frames it holds.
    std::vector<uint8_t> bytes;
    int32_t frames = 0;
};

// Reads the line and encodes the sound into `out.bytes`. Answers the problem as text (empty when built).
std::string BuildSampleSound(const std::string& text, SampleSound& out);
