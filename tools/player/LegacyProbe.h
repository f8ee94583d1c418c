#pragma once
// Demo.LegacyProbe: a script on a game object with a legacy animation. At its start it plays the first
// state, queues two clones of the second behind it, cross-fades, rewinds and reads every state by index,
// the index past the last one included, printing what the script face answers; after 15 updates it
// prints which states still play, stops them all and plays the first again.
#include <cstdint>
#include <string>
#include <vector>
namespace rt
{
struct Image;
}

void RegisterLegacyProbe(rt::Image* image);

// Demo.LegacyEventProbe: the receiver of a legacy clip's "OnBeat" events and of a muscle clip's "OnPulse"
// events (its field `pulse` holds that clip). What it received, for the tests of the legacy bundle; with
// `holdOnBeat` the next beat sets its state's speed to 0. Demo.RootMoveProbe handles "OnAnimatorMove" (so
// its animator leaves the root motion to it) and counts the calls in `animatorMoves`.
struct LegacyEventCounts
{
    int beats = 0;
    int pulses = 0;
    int animatorMoves = 0;
    bool holdOnBeat = false;
    float lastBeatTime = 0.0f;
};
LegacyEventCounts& GetLegacyEventCounts();

// Demo.StateLogger: a state machine behaviour that logs each message it gets ("ID: enter|exit|update|move
// HASH layer L": its animator's instance ID, the state's name hash and the layer; "ID: machine enter PATH"
// for a state machine's entry) into this list.
std::vector<std::string>& GetStateLoggerLog();

// Demo.IKProbe handles "OnAnimatorIK": it keeps the layer index of every call in this list and then calls
// the hook, when one is set (a test's way to set IK goals from inside the pass).
std::vector<int32_t>& GetIKProbeLayers();
using IKProbeHook = void (*)(int32_t layer);
IKProbeHook& GetIKProbeHook();
