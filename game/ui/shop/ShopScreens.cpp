/*
 * Registers the shop's screen, dialog, item and widget classes with a runtime image through one
 * call, leaving the details to each type's own RegisterClass.
 */
#include "game/core/GameConstants.h"
#include "game/level/shop/ShopManager.h"
#include "game/ui/shop/ItemListScreen.h"
#include "game/ui/shop/PurchaseDialog.h"
#include "game/ui/shop/RedeemCodePad.h"
#include "game/ui/shop/ShopItemView.h"
#include "game/ui/shop/ShopWidgets.h"
#include "platform/runtime/Delegate.h"

namespace game
{
void RegisterShopScreenClasses(rt::Image* image)
{
    rt::RegisterDelegate<ShopCodeEvent>(image, game::kGameNamespace, "ShopCodeEvent");
    PurchaseDialog::RegisterClass(image);
    ItemListScreen::RegisterClass(image);
    RegisterShopBuyingClasses(image);
    // Goes in ahead of ShopItemView, whose m_saleTimeLeft field is of this type.
    SaleTimeLeft::RegisterClass(image);
    ShopItemView::RegisterClass(image);
    RedeemCodePad::RegisterClass(image);
    RegisterShopWidgetClasses(image);
}
} // namespace game
