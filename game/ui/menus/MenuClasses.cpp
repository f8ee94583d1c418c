#include "game/ui/menus/MenuClasses.h"

#include "game/ui/GameCenterBackend.h"

void RegisterMenuClasses(rt::Image* image)
{
    RegisterGameCenterBackendClasses(image);
}
