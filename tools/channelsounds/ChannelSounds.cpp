// torvo_channelsounds OUTDIR: writes the video channel's three sample interface sounds as tiny mono
// Ogg Vorbis files: "click.ogg" (a 60 ms 1 kHz blip), "open.ogg" and "close.ogg" (150 ms sweeps up and
// down). Sine tones with short fades, so they are the same bytes on every run.
#include "platform/audiokit/tests/CodecWriters.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int kRate = 22050;

std::vector<float> sweep(double seconds, double fromHz, double toHz)
{
    const int frames = int(seconds * kRate);
    std::vector<float> samples(size_t(frames), 0.0f);
    double phase = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        const double t = double(i) / frames;
        const double hz = fromHz + (toHz - fromHz) * t;
        phase += 2.0 * M_PI * hz / kRate;
        const double fade = std::min(1.0, std::min(t, 1.0 - t) * 20.0);
        samples[size_t(i)] = float(0.4 * fade * std::sin(phase));
    }
    return samples;
}

bool write(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const struct
    {
        const char* name;
        double seconds, fromHz, toHz;
    } sounds[] = {{"click.ogg", 0.06, 1000, 1000}, {"open.ogg", 0.15, 440, 880}, {"close.ogg", 0.15, 880, 440}};
    for (const auto& sound : sounds)
        if (!write(folder + "/" + sound.name,
                   audiokit_test::makeOgg(sweep(sound.seconds, sound.fromHz, sound.toHz), 1, kRate, 0.1f)))
        {
            std::fprintf(stderr, "torvo_channelsounds: cannot write %s/%s\n", folder.c_str(), sound.name);
            return 1;
        }
    return 0;
}
