// The pump part's shared values: whether pumps are upgraded (any upgrade held makes every pump faster)
// and the squeeze of one pump stroke, which the part's HUD button follows. This is the whole class as
// its callers ask it: no pump part behaviour and nothing that grants an upgrade is described anywhere,
// so the count stays 0 until something grants one.
#pragma once

#include <cstdint>

struct PumpPart
{
    // The number of pump upgrades the player holds (none until an upgrade is granted).
    static inline int32_t s_upgradeCount = 0;

    static bool IsUpgraded() { return s_upgradeCount > 0; }
    // One stroke's length in seconds.
    static float StrokeLength() { return IsUpgraded() ? 0.95f : 1.1f; }
    // The y scale at time t of a stroke: out over 0.5 s, held until 0.8 s, back until the stroke's end
    // (sooner when upgraded), squeezed to 0.3 at the peak.
    static float EvaluatePumpCurve(float t) { return Curve(t, IsUpgraded()); }
    static float Curve(float t, bool upgraded)
    {
        const float end = upgraded ? 0.95f : 1.1f;
        const float span = upgraded ? 0.15f : 0.3f;
        float x = 0.0f;
        if (t < 0.5f)
            x = 2.0f * t;
        else if (t < 0.8f)
            x = 1.0f;
        else if (t < end)
            x = 1.0f - (t - 0.8f) / span;
        return 1.0f + (0.3f - 1.0f) * x;
    }
};
