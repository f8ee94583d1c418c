#pragma once
// The game's shop screen as a person reaches it from the title (class Demo.ShopScreenPilot, put on the
// home screen of samples/game.txt in place of the game pilot by the ShopScreenFromTheTitle check): every
// step a touch. It taps the title's shop button (the shop opens: UI event 19, its pages' prices), the coin
// pack tab and the store's first coin pack (bought through the store: the balance grows by 250), "Get
// coins" (the currency page opens and hides the shop: event 47), "Free coins" (the reward video dialog
// finds the network's test video and shows its watch button), the watch button (the video ends completed:
// the dialog pays its coins and says so with the new balance), the dialog's OK (it closes; the currency
// page's balance counts the coins in), the currency page's close button (the shop comes back: event 48)
// and the shop's close button (event 20: the title's main page again); then it quits. Each step prints a
// "ShopScreenPilot:" line; a step that gets no answer within its bound prints "ShopScreenPilot: failed:"
// with the step and quits. TORVO_SHOP_SCREEN_STOP=shop, coins or dialog ends the run at the shop's first
// page with its prices, at the currency page or at the reward dialog's ready panel.

namespace rt
{
struct Image;
}

void RegisterShopScreenPilot(rt::Image* image);
