#include "game/render/level/LevelUnlocks.h"

#include "game/flow/GameSession.h"
#include "game/render/level/LevelReference.h"

bool LevelUnlocks::IsLevelLocked(int32_t, int32_t)
{
    // Without the progressive-unlock option no level is locked.
    return false;
}

bool LevelUnlocks::IsLevelUnlocked(int32_t episodeIndex, int32_t levelIndex)
{
    if (levelIndex <= 0)
        return true;
    GameSession* session = GameSession::get_Instance();
    if (session == nullptr || session->m_episodeIndex != episodeIndex)
        return false;
    int32_t previous = levelIndex - 1;
    if ((previous + 1) % 5 == 0)
        --previous; // the bonus level before does not count
    if (previous < 0 || previous >= session->GetLevelCount())
        return previous < 0;
    LevelReference* entry = session->m_levels->get_Item(previous);
    return entry != nullptr && GameSession::StarsOf(entry->get_LevelName()) > 0;
}
