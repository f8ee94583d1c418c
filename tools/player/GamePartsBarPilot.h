#pragma once
// The game's building screen as a person uses it, driven by scripted touches while a level is building
// (TORVO_GAME_PART=bar). On the dash level: the parts bar's slots; a locked slot's dialog with too few
// coins (the shop opens on its coins page, then closes) and with enough (the slot unlocks and is
// highlighted once); a bar without a locked slot shows its newly unlocked slots highlighted once (the lift
// level's locked slot, which this player reaches without stars, is bought the same way). A player's
// drags: a short one straight down from the frame's slot lifts the frame (where its look is against the
// finger, and whether it is whole on the screen), which is let go over a free cell of the grid; drags let go
// off the grid (along the bar, down and away, from an emptied slot) give their part back and leave the
// level building and the bar's slots where they were. Then the level reloads and its bar shows no highlight.
// On the lift level, before the taps: whether the goal's marker shows whole and clear of the parts bar. On the lift level: three taps on the hidden part collect
// the frame's custom look, and the customization button's panel chooses it twice (the bar's icon swaps,
// experience is paid once). One line per step; the levels then play on as usual.
// With TORVO_GAME_PARTS_FRAME=bar the player stops on the bar once every slot is open (highlighted), with
// TORVO_GAME_PARTS_FRAME=shop once the shop is open on its coins page (without a locked slot the pilot
// opens it as a confirm short of coins does), with TORVO_GAME_PARTS_FRAME=take or carry with the frame just
// lifted or half way to its cell, with TORVO_GAME_PARTS_FRAME=lift on the lift level's building screen (found:
// with the hidden part's reward dialog over it), so
// that the last frame shows it.
#include <string>

namespace game_parts_bar
{
enum class Progress
{
    Running,
    Done,
    Failed,
    // The frame asked for is on screen: the player stops.
    Stop,
};

// Whether the pilot drives this run (TORVO_GAME_PART=bar) and has something to do on the level.
bool Wanted(const std::string& level);
// Called once a player frame while the level is building; `failure` names the step that did not answer.
Progress Update(const std::string& level, const char** failure);
} // namespace game_parts_bar
