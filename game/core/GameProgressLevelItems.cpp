/*
 * Stores a state for each level item and a count for each mode, with both keys built from the mode
 * text. Each new item raises the count once, so states and counts should be written through these
 * methods together.
 */
#include <string>

#include "game/core/GameProgress.h"

namespace
{
std::string LevelItemText(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : std::string();
}

rt::String* LevelItemKey(rt::String* mode, rt::String* key)
{
    return rt::StringNew(("LevelItem_" + LevelItemText(mode) + "_" + LevelItemText(key)).c_str());
}

rt::String* LevelItemCountKey(rt::String* mode)
{
    return rt::StringNew(("LevelItemCount_" + LevelItemText(mode)).c_str());
}
} // namespace

int32_t GameProgress::GetLevelItemState(rt::String* mode, rt::String* key)
{
    return GetInt(LevelItemKey(mode, key), 0, kLocal, nullptr);
}

void GameProgress::CollectLevelItem(rt::String* mode, rt::String* key, bool withReward)
{
    // Read before the write below, which makes the state positive and would hide that the item is
    // new.
    const bool first = GetLevelItemState(mode, key) <= 0;
    SetInt(LevelItemKey(mode, key), withReward ? 2 : 1, kLocal);
    if (first)
        SetInt(LevelItemCountKey(mode), GetLevelItemCount(mode) + 1, kLocal);
}

void GameProgress::RecordLevelItem(rt::String* mode, rt::String* key)
{
    // An item that already has state 1 or 2 keeps it and is not counted again.
    if (GetLevelItemState(mode, key) > 0)
        return;
    SetInt(LevelItemKey(mode, key), 1, kLocal);
    SetInt(LevelItemCountKey(mode), GetLevelItemCount(mode) + 1, kLocal);
}

bool GameProgress::IsLevelItemCollected(rt::String* mode, rt::String* key)
{
    return GetLevelItemState(mode, key) > 0;
}

int32_t GameProgress::GetLevelItemCount(rt::String* mode)
{
    return GetInt(LevelItemCountKey(mode), 0, kLocal, nullptr);
}
