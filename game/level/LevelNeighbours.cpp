#include "game/level/LevelNeighbours.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"

bool DialogManager::IsDialogActive()
{
    return !TorvoEngine::Object::RtIsNull(m_dialog) && m_dialog->get_activeInHierarchy();
}

void DialogManager::RegisterClass(rt::Image* image)
{
    rt::ClassOf<Singleton<DialogManager>>();
    rt::ClassBuilder<DialogManager, Singleton<DialogManager>>(image, game::kGameNamespace, "DialogManager",
                                                              rt::TypeAttr::Public)
        .field("m_dialog", &DialogManager::m_dialog, rt::FieldAttr::Public)
        .method<&DialogManager::IsDialogActive>("IsDialogActive");
}

void LevelObjectBusyFlag::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<LevelObjectBusyFlag>(image, game::kGameNamespace, "LevelObjectBusyFlag", rt::TypeAttr::Public)
        .staticField("s_busy", &LevelObjectBusyFlag::s_busy, rt::FieldAttr::Public);
}
