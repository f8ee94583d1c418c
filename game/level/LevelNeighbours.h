// Level-object neighbours the game flow asks before its one-time prompt: the dialog manager (its
// dialog object active in the hierarchy) and the level objects' static busy flag.
#pragma once

#include "game/core/Singleton.h"

struct DialogManager : Singleton<DialogManager>
{
    TorvoEngine::GameObject* m_dialog;

    // Its dialog object exists and is active in the hierarchy.
    bool IsDialogActive();
    static void RegisterClass(rt::Image* image);
};

struct LevelObjectBusyFlag : rt::Object
{
    static inline bool s_busy = false;
    static void RegisterClass(rt::Image* image);
};
