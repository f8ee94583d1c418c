/*
 * Turns one line of text into an encoded sound held in memory. The line is cut at its bars, each
 * option is checked against its range as it is stored, and only then are the sines computed and
 * handed to the WAV or Ogg writer. The first problem found ends the work and comes back as text,
 * with `out` partly filled, so its content counts only when the answer is empty.
 */
#include "tools/databuilder/SampleSounds.h"

#include <cmath>
#include <sstream>

#include "platform/audiokit/tests/CodecWriters.h"
#include "platform/audiokit/tests/WavWriter.h"

namespace
{
std::string Trimmed(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t");
    const size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Cuts at each bar and trims the pieces. An empty piece between two bars is kept, but a line
// ending right at a bar gives no last empty piece.
std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string field;
    while (std::getline(in, field, '|'))
        out.push_back(Trimmed(field));
    return out;
}

// The numbers of "a b c"; false when a word is not a finite number or there is none.
bool Numbers(const std::string& text, std::vector<double>& out)
{
    std::stringstream in(text);
    std::string word;
    out.clear();
    while (in >> word)
    {
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        // The whole word must be used up, so "440Hz" fails, and the finite test refuses "inf",
        // "nan" and values too large for a double.
        if (end == word.c_str() || *end != '\0' || !std::isfinite(v))
            return false;
        out.push_back(v);
    }
    return !out.empty();
}
} // namespace

std::string BuildSampleSound(const std::string& text, SampleSound& out)
{
    const std::vector<std::string> f = Fields(text);
    if (f.size() < 2 || f[0].empty() || (f[1] != "wav" && f[1] != "ogg"))
        return "expected \"name | wav|ogg | option ...\"";
    out.name = f[0];
    out.ogg = f[1] == "ogg";
    for (size_t k = 2; k < f.size(); ++k)
    {
        // The first space parts the option's name from its numbers: "tone 440 660" gives "tone"
        // and {440, 660}. Without a space `numbers` stays false and the option is refused below.
        const size_t space = f[k].find(' ');
        const std::string name = f[k].substr(0, space);
        std::vector<double> v;
        const bool numbers = space != std::string::npos && Numbers(f[k].substr(space + 1), v);
        if (name == "tone" && numbers)
        {
            for (double hz : v)
                if (hz <= 0 || hz > 20000)
                    return "\"" + f[k] + "\": every frequency is above 0 and at most 20000 Hz";
            out.tones = v;
        }
        else if (name == "seconds" && numbers && v.size() == 1 && v[0] > 0 && v[0] <= 60)
            out.seconds = v[0];
        else if (name == "level" && numbers && v.size() == 1 && v[0] >= 0 && v[0] <= 1)
            out.level = v[0];
        else if (name == "decay" && numbers && v.size() == 1 && v[0] >= 0)
            out.decay = v[0];
        else if (name == "rate" && numbers && v.size() == 1 && v[0] >= 8000 && v[0] <= 96000 &&
                 v[0] == std::floor(v[0]))
            out.rate = int32_t(v[0]);
        else if (name == "channels" && numbers && v.size() == 1 && (v[0] == 1 || v[0] == 2))
            out.channels = int32_t(v[0]);
        else
            return "\"" + f[k] +
                   "\" is not one of \"tone HZ [HZ ...]\" (above 0, at most 20000), \"seconds S\" (above "
                   "0, at most 60), \"level L\" (0 to 1), \"decay D\" (0 or more), \"rate R\" (8000 to "
                   "96000), \"channels 1|2\"";
    }
    if (out.tones.empty())
        return "a sound needs \"tone HZ [HZ ...]\"";
    // Computed after the loop, so "rate" and "seconds" may come in either order; 0.5 s at 48000
    // gives 24000 frames.
    out.frames = int32_t(std::lround(out.seconds * out.rate));
    std::vector<float> samples(size_t(out.frames) * size_t(out.channels));
    // Sharing the level keeps the sum within it even when the peaks meet: level 0.5 over two tones
    // gives 0.25 each.
    const double each = out.level / double(out.tones.size());
    for (int32_t i = 0; i < out.frames; ++i)
    {
        const double t = double(i) / out.rate;
        double x = 0;
        for (double hz : out.tones)
            x += each * std::sin(2.0 * M_PI * hz * t);
        x *= std::exp(-out.decay * t);
        // Channels are interleaved and carry the same value: in stereo, frame 10 fills samples 20
        // and 21.
        for (int32_t c = 0; c < out.channels; ++c)
            samples[size_t(i) * size_t(out.channels) + size_t(c)] = float(x);
    }
    const std::vector<unsigned char> encoded =
        out.ogg ? audiokit_test::makeOgg(samples, out.channels, out.rate)
                : audiokit_test::makeWav(samples, out.channels, out.rate, 16);
    if (encoded.empty())
        return "the sound could not be encoded";
    out.bytes.assign(encoded.begin(), encoded.end());
    return std::string();
}
