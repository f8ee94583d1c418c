#pragma once
// What the pilots asked the game for, checked against what it started: a pilot that presses something which
// opens levels (a pack tile, the level selection's first level) says which levels it expects to start, in
// order; the level's own pilot checks each level it finds against the next one expected. A bundle whose
// scenes were swapped (the break level's scene where the dash level's should be) starts another level than
// the one pressed: the run fails naming the step, what it asked for and what it got, instead of playing the
// wrong level to a clean end.
#include <string>
#include <vector>

namespace pilot
{
// The levels the step's press is to start, in order (replaces what an earlier press still expected).
void ExpectLevels(const std::string& step, std::vector<std::string> levels);
// A level started: true when nothing is expected or it is the next level expected (which it takes off);
// false on a mismatch, with the failure in words ("<step> asked for level X, the game started level Y").
bool CheckStartedLevel(const std::string& level, std::string* failure);
} // namespace pilot
