#pragma once
// The text rule of the game's screens, looked at as the pilots play: TORVO_TEXT_SIZES=1 makes a headless
// run look every few refreshes at each text mesh a camera shows (its object active, its renderer drawn,
// its text not blank, its anchor inside the camera's view) and measure its type size, the font's em
// through the object's scale and the camera, in points of the game's 667 x 375 layout (the window's
// pixels times 375 over its height). A text's size is the one it holds for most of its looks (the median:
// a text that scales in with its dialog passes through smaller sizes). The run's stop prints how many texts
// it saw on how many scenes and the smallest, then one line per text below 14 points that is not fine
// print (its object tagged "FinePrint"):
//   Text below 14 px at 667 x 375: <scene>: <object path> "<text>" <size> px
// A scenario pins that no such line is printed.
#include <string>

namespace textsizes
{
inline constexpr float kSmallestPoints = 14.0f;
inline constexpr const char* kFinePrintTag = "FinePrint";

// Whether TORVO_TEXT_SIZES asks for the check.
bool Wanted();
// Measures the texts shown now.
void Look();
// The stop's lines (nothing when no look was taken).
void Report();
} // namespace textsizes
