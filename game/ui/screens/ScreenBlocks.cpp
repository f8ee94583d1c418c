#include "game/ui/screens/ScreenBlocks.h"

#include "game/scenery/CollectibleItem.h"
#include "game/scenery/ExplosiveBox.h"
#include "game/ui/screens/ConditionalActivationManager.h"

namespace game
{
void RegisterScreenBlockClasses(rt::Image* image)
{
    ConditionalActivationManager::RegisterClass(image);
    CollectibleItem::RegisterClass(image);
    ExplosiveBox::RegisterClass(image);
}
} // namespace game
