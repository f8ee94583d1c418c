// A server of set-B levels handed to GameSession::SelectSetB: its records by key and the level name
// of a key (a fixed text when the key is unknown).
#pragma once

#include "game/ui/GameData.h"

struct SetBProvider : rt::Object
{
    LevelSetCollection* m_records;

    void Ctor();
    LevelSetRecord* FindRecord(rt::String* key);
    rt::String* GetLevelName(rt::String* key);

    static void RegisterClass(rt::Image* image);
};
