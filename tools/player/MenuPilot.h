#pragma once
// The game sample's menu pilot (class Demo.MenuPilot, on the home screen of samples/game.txt). On the
// title it sends the back key through the key hub as a key press does: with the news panel over the pack
// selection the first press closes the news panel, the second the pack selection, the third shows the
// quit prompt and the fourth hides it. It writes a pack's stars and best time, opens the pack selection
// anew and reads what the six tiles show; at 21 s the back key closes the pack selection. Once the shop pilot is through (25 s), it buys the third pack (the
// second opened by itself after the first one's stars) with coins: the price is spent once and the scene
// reloads; after the reload the pack's tile is open and a second confirm spends nothing. Each step prints a
// "MenuPilot:" line.

namespace rt
{
struct Image;
}

void RegisterMenuPilot(rt::Image* image);
