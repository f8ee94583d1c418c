#pragma once
// The garage's custom part picker, driven by scripted touches before the building starts: the HUD's
// custom-part button opens it, a drag moves the board (it glides, then snaps onto a column), a tap on the
// scroll bar's marker scrolls it to the new variant, a tap on that variant's frame chooses it and Escape
// closes the picker. One line per step. With TORVO_GARAGE_PART=customization it drives the customization
// panel instead: the HUD's customization button opens it, two touches choose the frame's first custom part,
// its close button closes it, and the player stops; with TORVO_GARAGE_PART=bar it reports the parts bar's
// slots once the construction screen has handed it its entries, and the player stops.

namespace garage_picker
{
enum class Progress
{
    Running,
    Done,
    Failed,
    // The picker was only to be looked at: the pilot is done and the player stops.
    Stop,
};

// Called once a player frame while the level is building; `failure` names the step that did not answer.
// With TORVO_GARAGE_PART=picker the pilot leaves the picker open after the choice, scrolls it back to its
// left end and stops the player once it rests, so that the last frame shows it.
Progress Update(const char** failure);
} // namespace garage_picker
