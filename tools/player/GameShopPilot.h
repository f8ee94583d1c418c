#pragma once
// The game sample's shop pilot (class Demo.GameShopPilot, on the home screen of samples/game.txt). Once the item
// catalogue is read it gives the player 150 coins and buys through the game's shop: a power-up pack priced
// 100 in the remote catalogue (the balance drops to 50 and the pack's power-ups arrive), then the same pack
// again (refused, nothing spent). Once the store is ready (the SDK's payment service and this machine's
// store): a coin pack of the store (through the scene's "Coin Button" product button when there is one),
// delivered through the wallet; another coin pack from a store that
// leaves its payment waiting, which the shop's watchdog gives up after ten seconds of game time; the first
// coin pack again (the shop works again); and then the store's late approval of the waiting payment, whose
// goods still arrive. Each step prints a "GameShopPilot:" line.

namespace rt
{
struct Image;
}

void RegisterGameShopPilot(rt::Image* image);
