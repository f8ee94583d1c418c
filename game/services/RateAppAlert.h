// The game's rate-alert plug-in: ShowRateAppAlert puts up the platform's two-button alert (the cancel
// button first, numbered 0, the other button 1); its AppRater delegate sends the pressed button's index
// ("%i") as the message OnButtonPressed to the game object named by the first call (one rater for the
// process: later calls keep that name), through the shell's native message queue. The texts are copied
// before the call returns.
#pragma once

extern "C" void ShowRateAppAlert(const char* title, const char* message, const char* otherButton,
                                 const char* cancelButton, const char* objectName);

namespace game
{
// Forgets the process's rater (tests: the next alert names it again).
void ResetRateAppAlertForTests();
}
