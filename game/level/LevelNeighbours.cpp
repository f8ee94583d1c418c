/*
 * Answers whether a dialog is showing by looking at the dialog object itself, and registers the
 * dialog manager and the shared busy flag with the runtime by name, so both can be looked up
 * there.
 */
#include "game/level/LevelNeighbours.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"

bool DialogManager::IsDialogActive()
{
    // The null test must come first, since the active state is read through the pointer.
    return !TorvoEngine::Object::RtIsNull(m_dialog) && m_dialog->get_activeInHierarchy();
}

void DialogManager::RegisterClass(rt::Image* image)
{
    rt::ClassOf<Singleton<DialogManager>>();
    rt::ClassBuilder<DialogManager, Singleton<DialogManager>>(image, game::kGameNamespace, "DialogManager",
                                                              rt::TypeAttr::Public)
        .TORVO_RT_FIELD(DialogManager, m_dialog, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(DialogManager, IsDialogActive);
}

void LevelObjectBusyFlag::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<LevelObjectBusyFlag>(image, game::kGameNamespace, "LevelObjectBusyFlag", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(LevelObjectBusyFlag, s_busy, rt::FieldAttr::Public);
}
