#include "game/ui/menus/MenuClasses.h"

#include "game/ui/GameCenterBackend.h"
#include "game/ui/menus/MainMenu.h"

void RegisterMenuClasses(rt::Image* image)
{
    RegisterGameCenterBackendClasses(image);
    RegisterMainMenuClasses(image);
}
