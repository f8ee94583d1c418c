#include "game/core/RandomStreams.h"

#include "engine/scripting/api/math/Random.h"

namespace TE = TorvoEngine;

namespace
{
constexpr int32_t kStreamCount = 2;
// Each stream's first state: the generator started from a fixed number of its own.
constexpr int32_t kStartValues[kStreamCount] = {0x534e4453, 0x46414345};
TE::Random::State g_states[kStreamCount];
bool g_started[kStreamCount] = {};

// Runs `draw` on the stream's state, with the shared state set aside and put back after.
template <class Draw> auto Drawn(RandomStream stream, Draw draw)
{
    const int32_t index = static_cast<int32_t>(stream);
    const TE::Random::State shared = TE::Random::get_state();
    if (g_started[index])
        TE::Random::set_state(g_states[index]);
    else
        TE::Random::InitState(kStartValues[index]);
    const auto value = draw();
    g_states[index] = TE::Random::get_state();
    g_started[index] = true;
    TE::Random::set_state(shared);
    return value;
}
} // namespace

float RandomStreams::Range(RandomStream stream, float min, float max)
{
    return Drawn(stream, [&] { return TE::Random::Range(min, max); });
}

int32_t RandomStreams::Range(RandomStream stream, int32_t min, int32_t max)
{
    return Drawn(stream, [&] { return TE::Random::Range(min, max); });
}

TE::Vector2 RandomStreams::PointInUnitCircle(RandomStream stream)
{
    return Drawn(stream, [] { return TE::Random::get_pointInUnitCircle(); });
}

void RandomStreams::Reset()
{
    for (bool& started : g_started)
        started = false;
}
