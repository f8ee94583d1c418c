#include "game/ui/InGameMenu.h"

#include "game/level/LevelObjects.h"
#include "game/level/hud/LevelHudPanel.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void InGameMenu::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<InGameMenu, GameBehaviour>(image, game::kGameNamespace, "InGameMenu",
                                                rt::TypeAttr::Public)
        .field("m_toggleObject", &InGameMenu::m_toggleObject, rt::FieldAttr::Public)
        .field("m_hudPanel", &InGameMenu::m_hudPanel, rt::FieldAttr::Public)
        .field("m_resultGoalIcon", &InGameMenu::m_resultGoalIcon,
               rt::FieldAttr::Public | rt::FieldAttr::NotSerialized)
        .field("m_resultObjectives", &InGameMenu::m_resultObjectives,
               rt::FieldAttr::Public | rt::FieldAttr::NotSerialized)
        .method<&InGameMenu::SetResultGoal>("SetResultGoal");
}
