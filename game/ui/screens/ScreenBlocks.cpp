/*
 * Passes one image through a fixed sequence of registration calls, some of which register several
 * classes at once.
 */
#include "game/ui/screens/ScreenBlocks.h"

#include "game/scenery/CollectibleItem.h"
#include "game/scenery/ExplosiveBox.h"
#include "game/scenery/PageSwiper.h"
#include "game/scenery/PagedItemStrip.h"
#include "game/scenery/PartBox.h"
#include "game/scenery/PrizeRevealIcon.h"
#include "game/scenery/PrizeSets.h"
#include "game/ui/screens/ConditionalActivationManager.h"
#include "game/ui/screens/DragScrollPanel.h"
#include "game/ui/screens/MethodCallButton.h"
#include "game/ui/screens/ModalPanel.h"
#include "game/ui/screens/ScreenUtilities.h"
#include "game/ui/screens/TopBar.h"

namespace game
{
void RegisterScreenBlockClasses(rt::Image* image)
{
    ConditionalActivationManager::RegisterClass(image);
    CollectibleItem::RegisterClass(image);
    ExplosiveBox::RegisterClass(image);
    PartBox::RegisterClass(image);
    // Also registers the panel's two delegate types, DeactivateAfterAnimation and SelfDeactivator,
    // which therefore have no line of their own here.
    ModalPanel::RegisterClass(image);
    MethodCallButton::RegisterClass(image);
    DragScrollPanel::RegisterClass(image);
    RegisterScreenUtilityClasses(image);
    PagedItemStrip::RegisterClass(image);
    PageSwiper::RegisterClass(image);
    RegisterPrizeSetClasses(image);
    PrizeRevealIcon::RegisterClass(image);
    // Brings RegistryEntryState with it, the class ObjectRegistry uses for its saved states.
    RegistryEntry::RegisterClass(image);
    ObjectRegistry::RegisterClass(image);
    // Registers the VisibilityBindingChanged delegate too; RegistryEntryVisibility, next in line,
    // has two fields of the binding type.
    VisibilityBinding::RegisterClass(image);
    RegistryEntryVisibility::RegisterClass(image);
}
} // namespace game
