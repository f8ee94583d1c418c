#pragma once
// The cake race's pilot (class Demo.CakeRacePilot, on the "Pilot" object of samples/cakerace.txt). As it
// wakes it installs the backend stand-in's fixtures the sample gives it (the season id, the bonus part's
// title-data seed, the server time), before the hub opens. In a headless run it then builds the race's
// vehicle (the core part and the part of type 48 on the grid), starts the run and drives the running
// vehicle along +x at its speed (each fixed step every body's x velocity is set to it), printing what the race does: the clock's start, each cake,
// the finish, the game states, the reference run's credited cakes, the day record, the season counters
// and the bonus part. It quits at the result screen (or, when the vehicle never moves, after its step
// limit) with "cakerace done at step N in frame F, bodies hash H over B bodies". In a window it drives
// nothing and only prints.
#include <cstdint>

namespace rt
{
struct Image;
}

void RegisterCakeRacePilot(rt::Image* image);
// 1 once a headless cake-race pilot failed, else 0.
int32_t CakeRacePilotExitCode();
