/*
 * Adds the cake race's classes to one runtime image, in a single fixed sequence that the caller
 * starts once it has the image.
 */
#include "game/level/cakerace/CakeRaceRegistration.h"

#include "game/level/cakerace/BonusPartSelector.h"
#include "game/level/cakerace/CakeRaceHub.h"
#include "game/level/cakerace/CakeRaceHud.h"
#include "game/level/cakerace/CakeRaceInfo.h"
#include "game/level/cakerace/CakeRaceLevelSelector.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/cakerace/CakeRaceRecord.h"
#include "game/level/cakerace/CakeRaceResultScreen.h"
#include "game/level/cakerace/CakeRaceTable.h"
#include "game/level/cakerace/CameraTour.h"
#include "game/level/cakerace/FeatureUnlock.h"
#include "game/level/cakerace/HintPointer.h"
#include "game/level/cakerace/RaceCake.h"
#include "game/level/cakerace/SeasonRewardDialog.h"
#include "game/services/BackendIntegration.h"

// Each class describes itself in its own RegisterClass; this function only fixes the order. A new
// class of the feature needs its line here as well as its include.
void RegisterCakeRaceClasses(rt::Image* image)
{
    ObjectLocation::RegisterClass(image);
    CakeRaceInfo::RegisterClass(image);
    CakeRaceTable::RegisterClass(image);
    CakeRaceRecord::RegisterClass(image);
    RaceCake::RegisterClass(image);
    CameraTourPoint::RegisterClass(image);
    CameraTourPath::RegisterClass(image);
    BonusPartSelector::RegisterClass(image);
    // The mode derives from DefaultLevelMode, which this list does not register, so the ordinary
    // mode has to be registered before this function runs.
    CakeRaceMode::RegisterClass(image);
    CakeRaceHub::RegisterClass(image);
    FeatureUnlock::RegisterClass(image);
    SeasonRewardDialog::RegisterClass(image);
    CakeRaceHud::RegisterClass(image);
    CakeRaceResultScreen::RegisterClass(image);
    CakeRaceLevelSelector::RegisterClass(image);
    HintPointer::RegisterClass(image);
    BackendIntegration::RegisterClass(image);
    ServerClock::RegisterClass(image);
}
