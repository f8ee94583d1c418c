#pragma once

// Whether the shell has a mouse of its own. The headless shell stands in for the device, which has
// touches only (its mouse is emulated from them), so the answer starts false; the desktop window shell
// reports its mouse at start-up. Scripts read it as Input.mousePresent: the canvas UI's input module
// then takes hover, right and middle buttons and the wheel from the mouse (left clicks still arrive as
// touches, and a frame with touches skips the mouse).
void SetShellMousePresent(bool present);
bool IsShellMousePresent();
