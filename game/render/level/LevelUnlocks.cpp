#include "game/render/level/LevelUnlocks.h"

#include <unordered_map>

#include "engine/scripting/api/core/EngineObject.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/core/SecureKeyValueStore.h"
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

// What the progress store says of the levels, read once per state of the store: each level's completion
// and stars by its name object (the episodes' level entries keep one name each), and the two debug
// flags. The unlock questions ask the same few keys many times between writes (a level screen, a daily
// challenge's pools); the store's version stamps what is kept, so any set, delete, clear
// or load, and another store, start it afresh. A read that raises keeps nothing.
class LevelProgressCache
{
public:
    // The cache for the current store, emptied when the store changed since; null without a store (the
    // callers then ask the store, which raises as before).
    static LevelProgressCache* ForCurrentStore()
    {
        static LevelProgressCache cache;
        SecureKeyValueStore* store = GameProgress::s_store;
        if (store == nullptr || store->get_Version() == 0)
            return nullptr;
        if (cache.m_version != store->get_Version() || cache.m_levels.size() >= kMaxLevels)
            cache.Reset(store);
        return &cache;
    }

    bool IsCompleted(rt::String* name)
    {
        Entry& entry = Find(name);
        if (entry.completed < 0)
            entry.completed = GameProgress::IsSuffixedValueOne(name) ? 1 : 0;
        return entry.completed == 1;
    }
    int32_t GetStars(rt::String* name)
    {
        Entry& entry = Find(name);
        if (!entry.hasStars)
        {
            entry.stars = LevelUnlocks::GetStars(name);
            entry.hasStars = true;
        }
        return entry.stars;
    }
    bool IsUnlockAllA() { return Flag(m_unlockAllA, &GameProgress::IsUnlockAllA); }
    bool IsUnlockAllB() { return Flag(m_unlockAllB, &GameProgress::IsUnlockAllB); }

private:
    struct Entry
    {
        int8_t completed = -1;
        bool hasStars = false;
        int32_t stars = 0;
    };
    // Past this many names (level data loaded again and again) the cache starts afresh.
    static constexpr size_t kMaxLevels = 4096;

    void Reset(SecureKeyValueStore* store)
    {
        m_version = store->get_Version();
        m_levels.clear();
        m_unlockAllA = m_unlockAllB = -1;
        // The keyed names stay alive while they are keys, so that no other text takes their address.
        if (m_names == nullptr)
        {
            m_names = rt::NewObject<rt::List<rt::String*>>();
            rt::GCHandleNew(m_names);
        }
        m_names->Clear();
    }
    Entry& Find(rt::String* name)
    {
        const auto [at, added] = m_levels.try_emplace(name);
        if (added)
            m_names->Add(name);
        return at->second;
    }
    static bool Flag(int8_t& kept, bool (*read)())
    {
        if (kept < 0)
            kept = read() ? 1 : 0;
        return kept == 1;
    }

    uint64_t m_version = 0;
    std::unordered_map<const rt::String*, Entry> m_levels;
    rt::List<rt::String*>* m_names = nullptr;
    int8_t m_unlockAllA = -1;
    int8_t m_unlockAllB = -1;
};

bool IsCompletedKept(rt::String* name)
{
    LevelProgressCache* cache = name != nullptr ? LevelProgressCache::ForCurrentStore() : nullptr;
    return cache != nullptr ? cache->IsCompleted(name) : GameProgress::IsSuffixedValueOne(name);
}

int32_t StarsKept(rt::String* name)
{
    LevelProgressCache* cache = name != nullptr ? LevelProgressCache::ForCurrentStore() : nullptr;
    return cache != nullptr ? cache->GetStars(name) : LevelUnlocks::GetStars(name);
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

int32_t LevelUnlocks::GetLevelCount(int32_t episodeIndex)
{
    return LevelsOf(episodeIndex)->get_Count();
}

rt::String* LevelUnlocks::GetLevelName(int32_t episodeIndex, int32_t levelIndex)
{
    return LevelName(episodeIndex, levelIndex);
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
    return IsCompletedKept(LevelName(episodeIndex, levelIndex));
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
        total += StarsKept(LevelName(episodeIndex, levelIndex - n));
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
    LevelProgressCache* cache = LevelProgressCache::ForCurrentStore();
    if (cache != nullptr ? cache->IsUnlockAllA() : GameProgress::IsUnlockAllA())
        return true;
    if (IsBuildOptionOn(&BuildConfig::get_Option04) &&
        (cache != nullptr ? cache->IsUnlockAllB() : GameProgress::IsUnlockAllB()))
        return true;
    const bool previousCompleted = IsCompletedKept(LevelName(episodeIndex, GetPreviousLevelIndex(levelIndex)));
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
