// torvo_tone_probe FILE.wav NAME=HZ...: finds where each named pure tone sounds in a 16-bit PCM capture.
// The left channel is read in windows of 40 ms, a new one every 10 ms; a window holds the tone when its
// amplitude at HZ (a single-bin DFT, Goertzel's recurrence) is at least 0.02 of full scale and four times
// its amplitude 100 Hz below and above, so broadband knocks and the music's chords around it do not count.
// Prints, per tone, "tone NAME HZ Hz: heard from S s to E s in N windows, peak P" (S the first window's
// start, E the last's end) or "tone NAME HZ Hz: not heard"; exits 2 on bad arguments or an unreadable file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr double kWindowSeconds = 0.04;
constexpr double kHopSeconds = 0.01;
constexpr double kFloor = 0.02;
constexpr double kContrast = 4.0;
constexpr double kSideHz = 100.0;

struct Wave
{
    int rate = 0;
    std::vector<float> left;
};

uint32_t U32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool ReadWave(const char* path, Wave& wave)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    int channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = U32(bytes.data() + at + 4);
        const unsigned char* body = bytes.data() + at + 8;
        const size_t room = bytes.size() - at - 8;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16 && room >= 16)
        {
            channels = body[2] | (body[3] << 8);
            wave.rate = static_cast<int>(U32(body + 4));
            bits = body[14] | (body[15] << 8);
        }
        else if (std::memcmp(bytes.data() + at, "data", 4) == 0)
        {
            if (channels <= 0 || bits != 16 || wave.rate <= 0)
                return false;
            const size_t frames = std::min<size_t>(size, room) / (2 * static_cast<size_t>(channels));
            wave.left.resize(frames);
            for (size_t i = 0; i < frames; ++i)
            {
                const unsigned char* s = body + i * 2 * channels;
                wave.left[i] = static_cast<float>(static_cast<int16_t>(s[0] | (s[1] << 8))) / 32768.0f;
            }
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// The amplitude of the component at hz in samples [from, from + count).
double Amplitude(const Wave& wave, size_t from, size_t count, double hz)
{
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / wave.rate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double s = wave.left[from + i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: torvo_tone_probe FILE.wav NAME=HZ...\n");
        return 2;
    }
    Wave wave;
    if (!ReadWave(argv[1], wave))
    {
        std::fprintf(stderr, "torvo_tone_probe: %s is not a 16-bit PCM WAV file\n", argv[1]);
        return 2;
    }
    const size_t window = static_cast<size_t>(kWindowSeconds * wave.rate);
    const size_t hop = static_cast<size_t>(kHopSeconds * wave.rate);
    for (int a = 2; a < argc; ++a)
    {
        const char* eq = std::strchr(argv[a], '=');
        const double hz = eq != nullptr ? std::atof(eq + 1) : 0.0;
        if (eq == nullptr || hz <= kSideHz || hz >= wave.rate / 2.0 - kSideHz)
        {
            std::fprintf(stderr, "torvo_tone_probe: %s is not NAME=HZ\n", argv[a]);
            return 2;
        }
        const std::string name(argv[a], static_cast<size_t>(eq - argv[a]));
        long first = -1, last = -1, windows = 0;
        double peak = 0.0;
        for (size_t from = 0; from + window <= wave.left.size(); from += hop)
        {
            const double at = Amplitude(wave, from, window, hz);
            if (at < kFloor)
                continue;
            const double side = std::max(Amplitude(wave, from, window, hz - kSideHz),
                                         Amplitude(wave, from, window, hz + kSideHz));
            if (at < kContrast * side)
                continue;
            if (first < 0)
                first = static_cast<long>(from);
            last = static_cast<long>(from + window);
            ++windows;
            peak = std::max(peak, at);
        }
        if (first < 0)
            std::printf("tone %s %g Hz: not heard\n", name.c_str(), hz);
        else
            std::printf("tone %s %g Hz: heard from %.2f s to %.2f s in %ld windows, peak %.3f\n",
                        name.c_str(), hz, static_cast<double>(first) / wave.rate,
                        static_cast<double>(last) / wave.rate, windows, peak);
    }
    return 0;
}
