/*
 * Sets up, repairs and packs gradients whose colour and alpha keys share one array but have
 * separate times and counts. Pack merges both sets of times into one sorted list without
 * duplicates, then evaluates the colour keys and the alpha keys at each time and joins the
 * results. FindKey needs ascending times and at least two keys; Pack checks the count before
 * calling it.
 */
#include "engine/core/math/Gradient.h"

#include <algorithm>

Gradient::Gradient()
{
    for (int i = 0; i < 8; ++i)
    {
        keys[i] = ColorRGBA32(0, 0, 0, 0);
        colorTimes[i] = 0;
        alphaTimes[i] = 0;
    }
    keys[0] = keys[1] = ColorRGBA32(255, 255, 255, 255);
    colorTimes[1] = 65535;
    alphaTimes[1] = 65535;
    numColorKeys = 2;
    numAlphaKeys = 2;
}

void Gradient::RepairKeyCounts()
{
    if (numColorKeys < 2)
    {
        // Only r, g and b are copied, since keys[1].a belongs to the second alpha key and may be
        // valid. The alpha repair below likewise leaves the colour channels alone.
        numColorKeys = 2;
        keys[1].r = keys[0].r;
        keys[1].g = keys[0].g;
        keys[1].b = keys[0].b;
        colorTimes[0] = 0;
        colorTimes[1] = 65535;
    }
    if (numAlphaKeys < 2)
    {
        numAlphaKeys = 2;
        keys[1].a = keys[0].a;
        alphaTimes[0] = 0;
        alphaTimes[1] = 65535;
    }
    // Counts above the arrays' size would read past them.
    numColorKeys = std::min<uint8_t>(numColorKeys, 8);
    numAlphaKeys = std::min<uint8_t>(numAlphaKeys, 8);
}

namespace
{
// Index k of the first key with times[k + 1] >= t and the 8-bit fraction of t in [times[k], times[k + 1]].
void FindKey(const uint16_t* times, uint32_t count, uint32_t& t, uint32_t& k, uint32_t& f)
{
    t = std::clamp<uint32_t>(t, times[0], times[count - 1]);
    k = 0;
    while (k + 2 < count && times[k + 1] < t)
        ++k;
    uint32_t span = (uint32_t)times[k + 1] - (uint32_t)times[k];
    if (span == 0)
        span = 1;
    // The difference is at most 65535, so the shift fits 32 bits. For keys at 0 and 65535, t =
    // 32768 gives 128 and t = 65535 gives 256, which makes the blend reach the second key exactly.
    f = (((t - times[k]) << 16) / span) >> 8;
}
} // namespace

void Gradient::Pack(PackedGradient& out) const
{
    const uint32_t colorCount = std::min<uint32_t>(numColorKeys, 8);
    const uint32_t alphaCount = std::min<uint32_t>(numAlphaKeys, 8);
    uint32_t times[16];
    uint32_t c = 0;
    for (uint32_t i = 0; i < colorCount; ++i)
        times[c++] = colorTimes[i];
    for (uint32_t i = 0; i < alphaCount; ++i)
        times[c++] = alphaTimes[i];

    // Duplicates: each later equal entry is overwritten by the last one and checked again.
    for (uint32_t i = 0; i < c; ++i)
    {
        for (uint32_t j = i + 1; j < c;)
        {
            if (times[j] == times[i])
                times[j] = times[--c];
            else
                ++j;
        }
    }
    // Exchange sort stepping back after each swap.
    for (uint32_t i = 1; i < c;)
    {
        if (times[i - 1] > times[i])
        {
            std::swap(times[i - 1], times[i]);
            if (i > 1)
                --i;
        }
        else
            ++i;
    }

    for (uint32_t j = 0; j < c; ++j)
    {
        float fraction = (float)times[j] / 65535.0f;
        fraction = std::clamp(fraction, 0.0f, 1.0f);
        const uint32_t T = fraction >= 1.0f ? 65535u : (uint32_t)(fraction * 65535.0f + 0.5f);

        uint32_t color;
        if (colorCount < 2)
            color = 0xFFFFFFFFu;
        else
        {
            uint32_t t = T, k, f;
            FindKey(colorTimes, colorCount, t, k, f);
            const uint32_t a = keys[k].AsUInt32();
            const uint32_t b = keys[k + 1].AsUInt32();
            // Red and blue lie 16 bits apart, so one multiplication blends both and the mask drops
            // what spills between them. Green and alpha are first moved down 8 bits, and the
            // factor f moves them back up.
            const uint32_t rb =
                ((a & 0x00FF00FFu) + ((((b & 0x00FF00FFu) - (a & 0x00FF00FFu)) * f) >> 8)) & 0x00FF00FFu;
            const uint32_t ga =
                ((a & 0xFF00FF00u) + f * (((b >> 8) & 0x00FF00FFu) - ((a >> 8) & 0x00FF00FFu))) & 0xFF00FF00u;
            color = rb | ga;
        }
        // The alpha blended so far follows the colour times, so it is replaced by one found on the
        // alpha times.
        if (alphaCount >= 2)
        {
            uint32_t t = T, k, f;
            FindKey(alphaTimes, alphaCount, t, k, f);
            const uint32_t a0 = keys[k].a;
            const uint32_t a1 = keys[k + 1].a;
            // A falling alpha wraps below zero and the mask brings it back: 255 to 0 with f = 128
            // gives 127.
            const uint32_t alpha = (a0 + ((f * (a1 - a0)) >> 8)) & 0xFFu;
            color = (color & 0x00FFFFFFu) | (alpha << 24);
        }
        out.colors[j] = color;
        out.times[j] = times[j];
    }
    out.count = c;
    for (uint32_t k = 1; k < c; ++k)
    {
        uint32_t d = times[k] - times[k - 1];
        if (d == 0)
            d = 1;
        // Times 65535 apart give 256 + 1 = 257. Entry 0 has no predecessor and is not written.
        out.reciprocals[k] = 0x1000000u / d + 1;
    }
}
