/*
 * Keeps one int per box type in the local store; a decrement is a read and then a write under the
 * same formatted key.
 */
#include <cstdio>

#include "game/core/GameProgress.h"

namespace
{
rt::String* BoxCountKey(int32_t boxType)
{
    // The 15-character prefix, an int of up to 11 characters and the terminator fit.
    char key[48];
    std::snprintf(key, sizeof key, GameProgress::kBoxCountFormat, boxType);
    return rt::StringNew(key);
}
} // namespace

int32_t GameProgress::GetBoxCount(int32_t boxType)
{
    return GetInt(BoxCountKey(boxType), 0, kLocal, nullptr);
}

void GameProgress::DecrementBoxCount(int32_t boxType)
{
    const int32_t count = GetBoxCount(boxType);
    SetInt(BoxCountKey(boxType), count > 0 ? count - 1 : 0, kLocal);
}
