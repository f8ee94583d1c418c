#include "game/ui/menus/MenuClasses.h"

#include "game/flow/OnlineStartupHook.h"
#include "game/flow/StartupObjects.h"
#include "game/ui/GameCenterBackend.h"
#include "game/ui/menus/FullScreenAdView.h"
#include "game/ui/menus/LevelPackData.h"
#include "game/ui/menus/LevelPackScreen.h"
#include "game/ui/menus/MainMenu.h"
#include "game/ui/menus/PackSelectScreen.h"
#include "game/ui/menus/RatePrompt.h"

void RegisterMenuClasses(rt::Image* image)
{
    RegisterGameCenterBackendClasses(image);
    RegisterMainMenuClasses(image);
    RegisterLevelPackDataClasses(image);
    RegisterPackSelectClasses(image);
    RegisterLevelPackScreenClasses(image);
    RegisterRatePromptClasses(image);
    StartupObjects::RegisterClass(image);
    OnlineStartupHook::RegisterClass(image);
    FullScreenAdView::RegisterClass(image);
}
