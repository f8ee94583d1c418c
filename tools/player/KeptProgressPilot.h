#pragma once
// What a returning player finds of the progress an earlier run made (class Demo.KeptProgressPilot, put on
// the home screen of samples/game.txt in place of the game pilot by the GameKeepsItsProgress check, which
// plays the game's flows on one data folder first): on the title it reports the episode's stars, the coins,
// the power-ups bought and the races won as the progress store holds them, and the coins as the title's
// balance shows them; then it taps the title's race button and reports the wins as the race hub shows them
// (the hub of a run logged out of the backend, as every run here is), and quits. Each step prints a
// "KeptProgressPilot:" line; a step without an answer within its bound prints "KeptProgressPilot: failed:".

namespace rt
{
struct Image;
}

void RegisterKeptProgressPilot(rt::Image* image);
