#include "game/render/level/LevelUnlocks.h"

#include "engine/scripting/api/core/EngineObject.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/render/level/LevelReference.h"

namespace
{
// The stars of a level of the session's episode; 0 when that episode is not the selected one.
int32_t StarsOfEpisodeLevel(int32_t episodeIndex, int32_t levelIndex)
{
    GameSession* session = GameSession::get_Instance();
    if (TorvoEngine::Object::RtIsNull(session) || session->m_episodeIndex != episodeIndex || levelIndex < 0 ||
        levelIndex >= session->GetLevelCount())
        return 0;
    LevelReference* entry = session->m_levels->get_Item(levelIndex);
    return entry == nullptr ? 0 : GameSession::StarsOf(entry->get_LevelName());
}
} // namespace

bool LevelUnlocks::IsProgressiveUnlockOn()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    return !TorvoEngine::Object::RtIsNull(config) && config->m_data != nullptr && config->get_Option08();
}

bool LevelUnlocks::IsLevelLocked(int32_t episodeIndex, int32_t levelIndex)
{
    // Without the progressive-unlock option no level is locked.
    if (!IsProgressiveUnlockOn() || episodeIndex < 0)
        return false;
    if ((levelIndex + 1) % 5 == 0)
        return false;
    const int32_t position = levelIndex - levelIndex / 5; // bonus levels before it do not count
    int32_t count = GameProgress::GetIndexedSetting(episodeIndex);
    if (position + 2 == count && StarsOfEpisodeLevel(episodeIndex, levelIndex - 1) == 3)
        GameProgress::SetIndexedSetting(episodeIndex, ++count);
    return position + 1 >= count;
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
