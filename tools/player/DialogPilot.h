#pragma once
// The dialogs pilot (class Demo.DialogPilot, the root of the dialogs bundle, samples/dialogs.txt). It closes
// the scene's two dialogs as their creator would, opens the notice and then the second dialog over it,
// and reports what the back key (the run's script presses escape) closes and how many input locks are
// held; when the device language changes while the game is in the background it reports every text on
// screen as re-applied; and it invokes a button's method reference bound to its own (string, int, bool)
// method with no stored values; then it shows the top bar's entries, reports their slots and whether the
// scene-shortcut button shows, and presses the bar's Japanese button. Each step prints a "DialogPilot:"
// line.
// Also the reward dialog pilot (class Demo.RewardDialogPilot, samples/rewarddialog.txt): the reward dialog
// opened from its prefab, locked, set up with a reward and closed, and its reward effect on the snapshot
// camera; each step prints a "RewardDialogPilot:" line.
// Also the configuration probe (class Demo.ConfigurationProbe, samples/configuration.txt): the game
// configuration's sources as the services' start-up delivers them; each step prints a "ConfigurationProbe:"
// line.

namespace rt
{
struct Image;
}

void RegisterDialogPilot(rt::Image* image);
