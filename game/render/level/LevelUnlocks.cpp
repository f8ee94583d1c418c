#include "game/render/level/LevelUnlocks.h"

#include "engine/scripting/api/core/EngineObject.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/GameSession.h"
#include "game/render/level/LevelDataHelper.h"
#include "game/render/level/LevelReference.h"
#include "game/ui/GameData.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
// The game data of the session; a missing session or game data is a null-reference error.
GameData* Data()
{
    return TE::Deref(TE::Deref(GameSession::get_Instance())->get_GameData());
}

rt::List<EpisodeRecord*>* Episodes()
{
    return TE::Deref(Data()->get_Episodes());
}

rt::List<LevelReference*>* LevelsOf(int32_t episodeIndex)
{
    return TE::Deref(TE::Deref(LevelUnlocks::GetEpisode(episodeIndex))->get_Levels());
}

rt::String* LevelName(int32_t episodeIndex, int32_t levelIndex)
{
    return TE::Deref(LevelsOf(episodeIndex)->get_Item(levelIndex))->get_LevelName();
}

bool IsBuildOptionOn(bool (BuildConfig::*option)())
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    return !TE::Object::RtIsNull(config) && config->m_data != nullptr && (config->*option)();
}

// The special levels of the game data (set B), walked in order; false at the first one `fails`.
template <class F> bool AllSpecialLevelsPass(F fails)
{
    LevelSetCollection* specials = Data()->get_SetB();
    if (specials == nullptr || specials->get_Records() == nullptr)
        return true;
    rt::List<LevelSetRecord*>* records = specials->get_Records();
    for (int32_t i = 0; i < records->get_Count(); ++i)
    {
        LevelSetRecord* record = TE::Deref(records->get_Item(i));
        if (fails(record))
            return false;
    }
    return true;
}

// Every level of every episode (fifth levels only with `withFifth`) completed.
bool AllEpisodeLevelsCompleted(bool withFifth)
{
    rt::List<EpisodeRecord*>* episodes = Episodes();
    for (int32_t e = 0; e < episodes->get_Count(); ++e)
    {
        const int32_t count = LevelsOf(e)->get_Count();
        for (int32_t i = 0; i < count; ++i)
            if ((withFifth || !LevelUnlocks::IsFifthLevel(i)) && !LevelUnlocks::IsLevelCompleted(e, i))
                return false;
    }
    return true;
}

// The stars of a level of the session's episode; 0 when that episode is not the selected one.
int32_t StarsOfEpisodeLevel(int32_t episodeIndex, int32_t levelIndex)
{
    GameSession* session = GameSession::get_Instance();
    if (TE::Object::RtIsNull(session) || session->m_episodeIndex != episodeIndex || levelIndex < 0 ||
        levelIndex >= session->GetLevelCount())
        return 0;
    LevelReference* entry = session->m_levels->get_Item(levelIndex);
    return entry == nullptr ? 0 : GameSession::StarsOf(entry->get_LevelName());
}
} // namespace

EpisodeRecord* LevelUnlocks::GetEpisode(int32_t episodeIndex)
{
    return Episodes()->get_Item(episodeIndex);
}

rt::List<rt::String*>* LevelUnlocks::GetLevelNames(int32_t episodeIndex)
{
    rt::List<LevelReference*>* levels = LevelsOf(episodeIndex);
    auto* names = rt::NewObject<rt::List<rt::String*>>();
    for (int32_t i = 0; i < levels->get_Count(); ++i)
        names->Add(TE::Deref(levels->get_Item(i))->get_LevelName());
    return names;
}

bool LevelUnlocks::IsEpisodeIndexValid(int32_t episodeIndex)
{
    return episodeIndex >= 0 && episodeIndex < Episodes()->get_Count();
}

bool LevelUnlocks::IsLevelIndexValid(int32_t episodeIndex, int32_t levelIndex)
{
    return levelIndex >= 0 && levelIndex < LevelsOf(episodeIndex)->get_Count();
}

bool LevelUnlocks::IsLevelCompleted(int32_t episodeIndex, int32_t levelIndex)
{
    return GameProgress::IsSuffixedValueOne(LevelName(episodeIndex, levelIndex));
}

int32_t LevelUnlocks::GetPreviousLevelIndex(int32_t levelIndex)
{
    return levelIndex % 5 == 0 ? levelIndex - 2 : levelIndex - 1;
}

int32_t LevelUnlocks::GetStarRequirement(int32_t episodeIndex, int32_t levelIndex)
{
    rt::List<int32_t>* limits = TE::Deref(TE::Deref(GetEpisode(episodeIndex))->get_PageStarRequirements());
    return limits->get_Item(levelIndex / 5);
}

int32_t LevelUnlocks::GetStars(rt::String* levelName)
{
    return GameProgress::GetInt(rt::StringConcat(levelName, rt::StringNew(game::kStarsSuffix)), 0,
                                GameProgress::kLocal, nullptr);
}

int32_t LevelUnlocks::GetStarSums(int32_t episodeIndex, int32_t levelIndex, int32_t* sum, int32_t* required)
{
    // The four names straight from the episode's levels (no list of every name made per question).
    int32_t total = 0;
    for (int32_t n = 1; n <= 4; ++n)
        total += GetStars(LevelName(episodeIndex, levelIndex - n));
    const int32_t requirement = GetStarRequirement(episodeIndex, levelIndex);
    if (sum != nullptr)
        *sum = total;
    if (required != nullptr)
        *required = requirement;
    return requirement;
}

bool LevelUnlocks::IsLevelUnlocked(int32_t episodeIndex, int32_t levelIndex)
{
    if (levelIndex == 0)
        return true;
    if (GameProgress::IsUnlockAllA())
        return true;
    if (IsBuildOptionOn(&BuildConfig::get_Option04) && GameProgress::IsUnlockAllB())
        return true;
    const bool previousCompleted =
        GameProgress::IsSuffixedValueOne(LevelName(episodeIndex, GetPreviousLevelIndex(levelIndex)));
    if (!IsFifthLevel(levelIndex))
        return IsBuildOptionOn(&BuildConfig::get_Option08) || previousCompleted;
    int32_t sum = 0;
    int32_t required = 0;
    GetStarSums(episodeIndex, levelIndex, &sum, &required);
    return sum >= required;
}

bool LevelUnlocks::IsRowBought(int32_t episodeIndex, int32_t levelIndex)
{
    if (!IsLevelIndexValid(episodeIndex, levelIndex))
        return false;
    const int32_t first = levelIndex - levelIndex % 5;
    return GameProgress::IsLevelFlagSet(LevelName(episodeIndex, first));
}

bool LevelUnlocks::IsRowOpen(int32_t episodeIndex, int32_t levelIndex)
{
    const int32_t row = levelIndex / 5;
    if (row <= 0)
        return true;
    const int32_t previousFirst = (row - 1) * 5;
    return IsLevelUnlocked(episodeIndex, previousFirst) || IsRowBought(episodeIndex, previousFirst) ||
           IsRowBought(episodeIndex, levelIndex);
}

bool LevelUnlocks::GetRowOfferFlag(int32_t episodeIndex, int32_t levelIndex)
{
    return levelIndex > 0 && levelIndex % 5 == 0 && !IsRowBought(episodeIndex, levelIndex);
}

bool LevelUnlocks::AreAllOrdinaryLevelsCompleted()
{
    return AllEpisodeLevelsCompleted(false);
}

bool LevelUnlocks::AreAllLevelsCompleted()
{
    return AllEpisodeLevelsCompleted(true) &&
           AllSpecialLevelsPass([](LevelSetRecord* record)
                                { return GetStars(record->get_LevelName()) == 0; });
}

bool LevelUnlocks::AreAllLevelsDone()
{
    rt::String* identifier = rt::StringNew(kRequiredSpecialIdentifier);
    return AllEpisodeLevelsCompleted(true) && AllSpecialLevelsPass(
                                                  [identifier](LevelSetRecord* record) {
                                                      return GetStars(record->get_LevelName()) == 0 &&
                                                             rt::StringEquals(record->get_Key(), identifier);
                                                  });
}

bool LevelUnlocks::IsProgressiveUnlockOn()
{
    return IsBuildOptionOn(&BuildConfig::get_Option08);
}

void LevelUnlocks::ShowUnlockNotice()
{
    LevelDataHelper::ShowPendingNotice();
}

bool LevelUnlocks::IsLevelLocked(int32_t episodeIndex, int32_t levelIndex)
{
    // Without the progressive-unlock option no level is locked.
    if (!IsProgressiveUnlockOn() || episodeIndex < 0)
        return false;
    if (IsFifthLevel(levelIndex))
        return false;
    const int32_t position = levelIndex - levelIndex / 5; // bonus levels before it do not count
    int32_t count = GameProgress::GetIndexedSetting(episodeIndex);
    if (position + 2 == count && StarsOfEpisodeLevel(episodeIndex, levelIndex - 1) == 3)
        GameProgress::SetIndexedSetting(episodeIndex, ++count);
    return position + 1 >= count;
}
