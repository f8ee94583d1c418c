#pragma once
// The game sample's pilot (class Demo.GamePilot, on the home and pack screens of samples/game.txt): the
// game played headless from its title as a new player does, each step a "GamePilot:" line. Every button
// it presses passes the tap check first (tools/player/TapCheck.h): a control a player could not reach
// there (covered, hidden, disabled) fails the run with one line naming what covers it. On the title it
// reports what a touch on the level selection's first level meets (the title in front of it), taps Play
// and sends the back key through the key hub as a key press does: with the news panel over the pack
// selection the first press closes the news panel, the second the pack selection, the third shows the
// quit prompt (its question, its Quit and Stay buttons, its hint, and the title's play button behind its
// shade) and the fourth hides it. It writes a pack's stars and best time, opens the pack selection anew
// and reads what the six tiles show; at 21 s the back key closes the pack selection. Once the shop
// pilot is through (25 s), it buys the third pack with coins: the price is spent once and the scene
// reloads; after the reload the pack's tile is open and a second confirm spends nothing. Then the pack
// selection's first tile opens the pack screen, whose dash tile and then lift tile open their levels
// (each level's own pilot plays it and takes its results' back button); the pack screen's Back returns to
// the pack selection, the back key closes it, and the title's Levels button opens the episode's level
// selection, whose level 1 starts dash (a new player first sees the story scene before it, whose pilot
// watches the slides through and presses continue), whose results lead on to lift and break, and
// break's back button returns to the level selection. A press that a screen does not answer by opening
// another scene within its bound fails the pilot: one line naming the screen and the step, exit code 1. At
// the end the level selection's Back shows the title again and the title's sound button switches the
// sound off. A returning player (a progress store in which an earlier run finished the episode's dash
// level) is not played again: the pilot reports what the title keeps (stars, coins, the sound setting,
// the level selection's first buttons) and ends the run.

#include <cstdint>

namespace rt
{
struct Image;
}

void RegisterGamePilot(rt::Image* image);
// 1 once the pilot failed, else 0: the player's exit code when it would otherwise end with 0.
int32_t GamePilotExitCode();
// Whether the progress store is that of a returning player (the shop pilot buys nothing for one).
bool GamePilotReturningPlayer();
