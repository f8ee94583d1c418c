/*
 * Moves progress between three places: the game's own store, a mirror file for the player, and the
 * backend. Initialize opens the mirror, builds one record per key and asks the backend for newer
 * values; OnCloudData puts the answer into records and mirror, and ApplyRecordsToProgress carries
 * the mirror into the game. In the other direction Sync rebuilds values from the game and sends
 * the changes as diffs or whole values. A static wait flag holds Sync back while a read is
 * pending, and a generation number ties an answer to the session that asked for it.
 */
#include "game/services/CloudProgressSync.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/scripting/api/core/Logging.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/level/LevelNumbering.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/GameBackendSession.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/OnlineSessionInfo.h"
#include "game/services/WebViewOverlay.h"
#include "platform/backend/GameBackend.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
using RecordList = std::vector<std::unique_ptr<cloud::ICloudRecord>>;

rt::String* Str(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

void SyncLog(const std::string& text)
{
    TE::Debug::Log(Str("CloudSync: " + text));
}

int32_t LocalInt(const std::string& key)
{
    return GameProgress::GetInt(Str(key), 0, GameProgress::kLocal, nullptr);
}

bool LocalBool(const std::string& key)
{
    return GameProgress::GetBool(Str(key), false, GameProgress::kLocal, nullptr);
}

// The flag set's seven progress keys: five switches, then two counts that count as set from 1 on.
constexpr const char* kFlagKeys[cloud::kFlagCount] = {"tutorialDone", "soundAsked", "ratedApp", "adsRemoved",
                                                      "pushAsked",    "shareCount", "inviteCount"};
// The player level's three progress values.
constexpr const char* kPlayerLevelKeys[3] = {"playerLevel", "playerLevelPoints", "playerLevelReward"};
// Bit 6 of a level word: the level's mark (name + this suffix).
constexpr const char* kLevelMarkSuffix = "_mark";

// A negative episode selects the separate list m_third, which the records carry as episode -1.
// Null means that there are no levels to visit: callers then use a length of 0 or skip the loop.
rt::List<rt::String*>* EpisodeLevels(int32_t episode)
{
    ProgressLevelLists* lists = GameProgress::LevelLists();
    if (lists == nullptr)
        return nullptr;
    if (episode < 0)
        return lists->m_third;
    if (lists->m_episodes == nullptr || episode >= lists->m_episodes->get_Count())
        return nullptr;
    return lists->m_episodes->get_Item(episode);
}

// Bits 7-9: the level's three kind counts (kinds 0-2, or 3-5 for a fifth level).
int32_t FirstKind(bool fifth)
{
    return fifth ? 3 : 0;
}

// Packs a level's state into one number: bits 0-2 for goals reached, 3-5 for goals in the higher
// state, 6 for the mark, 7-9 for the kind counts. A level with goal 0 in the higher state and
// kinds 0 and 2 counted gives 1 + 8 + 128 + 512 = 649.
int32_t ReadLevelFlags(rt::String* name, bool fifth)
{
    int32_t flags = 0;
    for (int32_t k = 0; k < 3; ++k)
        if (GameProgress::GetKindCount(FirstKind(fifth) + k, name) > 0)
            flags |= 128 << k;
    if (GameProgress::IsSuffixedValueOne(name))
        flags |= 1;
    for (int32_t goal = 0; goal < 3; ++goal)
    {
        // Goal 0 is left out because its low bit was already decided by the suffixed value above.
        if (goal > 0 && GameProgress::IsIndexedCountAboveZero(name, goal))
            flags |= 1 << goal;
        if (GameProgress::IsIndexedCountAboveOne(name, goal))
            flags |= 8 << goal;
    }
    if (LocalBool(rt::StringToUtf8(name) + kLevelMarkSuffix))
        flags |= 64;
    return flags;
}

// Writes the set goal bits (a goal whose higher state is set as state 2, else 1; a state already higher
// stays) and the count of goals reached. Bit 6 is never written back.
void WriteLevelFlags(rt::String* name, int32_t flags, bool fifth)
{
    // A kind bit makes its count at least 1 (counted once: every merge writes the records again).
    for (int32_t k = 0; k < 3; ++k)
        if ((flags & (128 << k)) != 0 && GameProgress::GetKindCount(FirstKind(fifth) + k, name) == 0)
            GameProgress::IncrementKindCount(FirstKind(fifth) + k, name);
    int32_t reached = 0;
    for (int32_t goal = 0; goal < 3; ++goal)
    {
        // The low bit decides: a goal with only its higher bit set, such as flags 8, is skipped
        // and not counted.
        if ((flags & (1 << goal)) == 0)
            continue;
        ++reached;
        if (goal == 0)
            GameProgress::SetSuffixedValueOne(name);
        // Flags 11 (8 + 2 + 1) give goal 0 state 2 and goal 1 state 1, skip goal 2, and leave
        // reached at 2.
        const int32_t state = (flags & (8 << goal)) != 0 ? 2 : 1;
        if (!GameProgress::IsIndexedCountAboveZero(name, goal) ||
            (state == 2 && !GameProgress::IsIndexedCountAboveOne(name, goal)))
            GameProgress::SetIndexedResult(name, goal, true, state == 2);
    }
    // Flags without a goal bit leave the stored number as it is instead of resetting it to 0.
    if (reached > 0)
        GameProgress::SetInt(Str(rt::StringToUtf8(name) + "_goals"), reached, GameProgress::kLocal);
}
// Sandbox items: the three identifiers whose item suffixes follow their own numbering; any other
// identifier numbers its items item1, item2, ...
constexpr const char* kSandboxFirst = "lift";
constexpr const char* kSandboxSecond = "gates";
constexpr const char* kSandboxThird = "roll";
// The prefix of a sandbox level's pending number (name + identifier), cleared once its items came back.
constexpr const char* kSandboxPendingPrefix = "SandboxNew_";
// The source a collectible that came back from the backend reports.
constexpr const char* kCollectedSource = "cloud";

// The suffix of item d (0-based) of a sandbox level with the identifier.
std::string SandboxItemSuffix(const std::string& identifier, int32_t d)
{
    // A bit's position is the only link between a record and an item, so moving a range below
    // would attach bits already stored in the mirror or the backend to other items.
    const auto numbered = [](const char* stem, int32_t n) { return stem + std::to_string(n); };
    // Items 0-10 are item1 to item11, 11-18 are bonus1 to bonus8, and anything above is the single
    // "secret".
    if (identifier == kSandboxFirst)
        return d <= 10 ? numbered("item", d + 1) : d <= 18 ? numbered("bonus", d - 10) : std::string("secret");
    if (identifier == kSandboxSecond)
        return d <= 12 ? numbered("item", d + 1) : numbered("bonus", d - 12);
    // Items 0-21 are part1 to part22, 22-31 are coin1 to coin10, and 32 onwards start at star1.
    if (identifier == kSandboxThird)
        return d <= 21 ? numbered("part", d + 1) : d <= 31 ? numbered("coin", d - 21) : numbered("star", d - 31);
    return numbered("item", d + 1);
}

// Bit d for each found item d below n, bit n from the identifier's prefixed flag.
void ReadSandboxItems(cloud::SandboxItemsRecord& record)
{
    rt::String* name = Str(record.LevelName());
    for (int32_t d = 0; d < record.ItemCount(); ++d)
        if (GameProgress::GetSandboxItem(name, Str(SandboxItemSuffix(record.Identifier(), d))) > 0)
            record.SetBit(d);
    // The extra bit sits just past the items: with 20 items they use bits 0 to 19 and the flag
    // uses bit 20.
    if (GameProgress::GetPrefixedFlag(Str(record.Identifier())))
        record.SetBit(record.ItemCount());
}

// Marks every item whose bit is set (an item already found is not counted again); with any item, or
// with the extra bit already set, the extra bit, the identifier's flag and its pending number follow.
void WriteSandboxItems(cloud::SandboxItemsRecord& record)
{
    rt::String* name = Str(record.LevelName());
    int32_t written = 0;
    for (int32_t d = 0; d < record.ItemCount(); ++d)
        if (record.Bit(d))
        {
            GameProgress::MarkSandboxItem(name, Str(SandboxItemSuffix(record.Identifier(), d)), true);
            ++written;
        }
    if (written == 0 && !record.Bit(record.ItemCount()))
        return;
    // Found items raise the record's own extra bit as well, so the record agrees with the flag
    // written to the progress on the next line.
    record.SetBit(record.ItemCount());
    GameProgress::SetPrefixedFlag(Str(record.Identifier()), true);
    GameProgress::SetPrefixedInt(Str(std::string(kSandboxPendingPrefix) + record.Identifier()), 0);
}

// The collectibles of each part type 0 to 48 that carries any (the custom parts of its set, in order).
std::vector<rt::List<BasePart*>*> CollectibleLists()
{
    // A list's position is its part type and also the level number in the record, so a null list
    // is still added to keep the later ones in place.
    std::vector<rt::List<BasePart*>*> lists;
    for (int32_t level = 0; level < cloud::CollectiblesRecord::kLevelCount; ++level)
        lists.push_back(CollectibleProgress::GetCustomPartsOfType(level, false));
    return lists;
}

// For k = 0, 1, ...: entry (k, level) for every level with more than k collectibles, set to the
// collectible's collected flag (or false); ends at the first k no level reaches.
void FillCollectibles(cloud::CollectiblesRecord& record, const std::vector<rt::List<BasePart*>*>& lists, bool collected)
{
    // With two levels of 3 and 1 collectibles, k = 0 sets both, k = 1 and 2 set only the first,
    // and k = 3 finds none and returns. When collected is false, the entries are set to false
    // without asking the progress.
    for (int32_t k = 0;; ++k)
    {
        bool any = false;
        for (int32_t level = 0; level < int32_t(lists.size()); ++level)
        {
            rt::List<BasePart*>* parts = lists[size_t(level)];
            if (parts == nullptr || parts->get_Count() <= k)
                continue;
            any = true;
            record.Set(k, level, collected && CollectibleProgress::IsCollected(parts->get_Item(k)));
        }
        if (!any)
            return;
    }
}
} // namespace

std::vector<std::unique_ptr<cloud::ICloudRecord>>& CloudProgressSync::Records()
{
    // The list is made on first use and kept behind an untyped pointer, hence the cast; this
    // component owns it and OnDestroy deletes it.
    if (m_records == nullptr)
        m_records = new RecordList();
    return *static_cast<RecordList*>(m_records);
}

void CloudProgressSync::Awake()
{
    s_instance = this;
    // The version must be read before Initialize can run, because the request to the backend asks
    // for changes since this number.
    m_dataVersion = LocalInt(kDataVersionKey);
    GameBackendSession* session = GameBackendSession::get_Instance();
    // When the login is already done there is no need to wait for its event, so the work starts at
    // once; otherwise the event starts it.
    if (!TE::Object::RtIsNull(session) && session->get_IsLoggedIn())
        Initialize();
    else
        OnlineServicesManager::add_BackendLoginFinished(
            rt::NewDelegate<ServicesNotification, &CloudProgressSync::Initialize>(this));
    OnlineServicesManager::add_SessionStarting(
        rt::NewDelegate<ServicesNotification, &CloudProgressSync::ReleaseMirror>(this));
    rt::EventAdd(GameProgress::s_autoSaved,
                 rt::NewDelegate<ProgressNotification, &CloudProgressSync::SyncAndSend>(this));
}

void CloudProgressSync::OnDestroy()
{
    OnlineServicesManager::remove_BackendLoginFinished(
        rt::NewDelegate<ServicesNotification, &CloudProgressSync::Initialize>(this));
    OnlineServicesManager::remove_SessionStarting(
        rt::NewDelegate<ServicesNotification, &CloudProgressSync::ReleaseMirror>(this));
    rt::EventRemove(GameProgress::s_autoSaved,
                    rt::NewDelegate<ProgressNotification, &CloudProgressSync::SyncAndSend>(this));
    // The shared pointer is cleared only if it still names this component, so one that woke later
    // and took its place stays registered.
    if (s_instance == this)
        s_instance = nullptr;
    if (m_mirror != nullptr)
        GameProgress::s_cloudStoreReady = false;
    // The cast back to the real type is what makes delete run the destructors of the list and its
    // records.
    delete static_cast<RecordList*>(m_records);
    m_records = nullptr;
}

// The tests run from the outside in, so each pointer is checked before it is used. An empty player
// id also counts as not ready, since the id forms both the mirror's file name and its pass phrase.
bool CloudProgressSync::CanSync()
{
    GameBackendSession* session = GameBackendSession::get_Instance();
    return !TE::Object::RtIsNull(session) && session->get_IsLoggedIn() && session->m_session != nullptr &&
           rt::StringLength(session->m_session->get_PlayerId()) > 0;
}

void CloudProgressSync::NoteDataVersion(int32_t version)
{
    if (TE::Object::RtIsNull(s_instance))
        return;
    // Only the number in memory changes here; OnCloudData is the place that also stores it in the
    // progress, from where Awake reads it.
    s_instance->m_dataVersion = version;
}

std::string CloudProgressSync::MirrorPath(const std::string& playerId)
{
    char name[160];
    std::snprintf(name, sizeof name, kMirrorFileFormat, playerId.c_str());
    // The two parts are joined with nothing between them, so a separator has to come from the
    // folder path or from the file name format.
    return rt::StringToUtf8(DeviceInfo::get_PersistentDataPath()) + name;
}

bool CloudProgressSync::MirrorExists(rt::String* playerId)
{
    std::error_code error;
    // With an error code passed in, a failed check does not throw but answers false, and
    // Initialize then takes the path for a player without a mirror.
    return std::filesystem::exists(MirrorPath(rt::StringToUtf8(playerId)), error);
}

void CloudProgressSync::OpenMirror(rt::String* playerId)
{
    // Records of an earlier player must go first: their values would otherwise be compared with,
    // and written into, the new player's mirror.
    Records().clear();
    const std::string id = rt::StringToUtf8(playerId);
    // The pass phrase is made here from the player id each time; it is never stored.
    char phrase[160];
    std::snprintf(phrase, sizeof phrase, kPassPhraseFormat, id.c_str(), kPassPhraseText);
    m_mirror = rt::New<SecureKeyValueStore>();
    m_mirror->Ctor(Str(MirrorPath(id)), true, Str(phrase));
    m_mirror->Load();
    // The cloud copy's store is open with its data: the progress answers that it is ready.
    GameProgress::s_cloudStoreReady = true;
}

void CloudProgressSync::ReleaseMirror()
{
    // The store is saved before the pointer is dropped. From then on a null mirror makes Sync,
    // OnCloudData and ApplyRecordsToProgress return early until OpenMirror runs again.
    if (m_mirror != nullptr)
        m_mirror->Save();
    m_mirror = nullptr;
    GameProgress::s_cloudStoreReady = false;
}

// Takes one of two paths. With a mirror on disk, its values are applied to the progress before the
// backend is asked. Without one, the records are seeded, filled from the progress and saved, and
// the backend is asked afterwards; nothing is uploaded until its answer shows what it lacks.
void CloudProgressSync::Initialize()
{
    if (!CanSync())
        return;
    GameBackendSession* session = GameBackendSession::get_Instance();
    // RequestCloudKeys copies this number into its callbacks, and OnCloudData drops an answer
    // whose number no longer matches.
    m_generation = session->get_Generation();
    rt::String* playerId = session->m_session->get_PlayerId();
    // This has to be asked before the mirror is first saved, or a player's first start would look
    // like a resumed one.
    const bool existed = MirrorExists(playerId);
    OpenMirror(playerId);
    if (existed)
    {
        RegisterRecords(false);
        m_pendingResume = true;
        SyncLog("mirror found, resuming");
        Resume();
        return;
    }
    RegisterRecords(true);
    // Sync must come before the request, which raises the wait flag: with the flag up, Sync
    // returns without doing anything. Passing false fills the records and the mirror but sends
    // nothing.
    Sync(false);
    RequestCloudData();
}

void CloudProgressSync::Resume()
{
    if (CanSync() && m_pendingResume)
    {
        // The mark is used up whether or not the resume can go ahead, so a second call does not
        // apply the mirror again.
        m_pendingResume = false;
        ApplyRecordsToProgress();
        RequestCloudData();
        return;
    }
    m_pendingResume = false;
}

void CloudProgressSync::AddRecord(std::unique_ptr<cloud::ICloudRecord> record)
{
    RecordList& records = Records();
    // The key is copied out first because the record is moved away below. A record with a known
    // key replaces the old one in its place, so registering twice creates no duplicates and keeps
    // the order.
    const std::string key = record->Key();
    for (auto& existing : records)
        if (existing->Key() == key)
        {
            existing = std::move(record);
            return;
        }
    records.push_back(std::move(record));
}

// The list keeps ownership; the pointer is good only until the record is replaced or the list is
// cleared. Null means that no record has this key.
cloud::ICloudRecord* CloudProgressSync::FindRecord(const std::string& key)
{
    for (auto& record : Records())
        if (record->Key() == key)
            return record.get();
    return nullptr;
}

void CloudProgressSync::RegisterRecords(bool seedMirror)
{
    ProgressLevelLists* lists = GameProgress::LevelLists();
    const int32_t episodes = lists != nullptr && lists->m_episodes != nullptr ? lists->m_episodes->get_Count() : 0;
    for (int32_t j = 0; j < episodes; ++j)
    {
        rt::List<rt::String*>* levels = EpisodeLevels(j);
        AddRecord(std::make_unique<cloud::EpisodeFlagsRecord>(j, levels != nullptr ? levels->get_Count() : 0));
    }
    rt::List<rt::String*>* special = EpisodeLevels(-1);
    AddRecord(std::make_unique<cloud::EpisodeFlagsRecord>(-1, special != nullptr ? special->get_Count() : 0));
    // Three lists run in parallel, with identifier, level name and item count at the same index,
    // so the loop stops at the end of the shortest.
    if (lists != nullptr && lists->m_sandbox != nullptr && lists->m_sandboxIds != nullptr &&
        lists->m_sandboxItemCounts != nullptr)
        for (int32_t i = 0; i < lists->m_sandboxIds->get_Count() && i < lists->m_sandbox->get_Count() &&
                            i < lists->m_sandboxItemCounts->get_Count();
             ++i)
            AddRecord(std::make_unique<cloud::SandboxItemsRecord>(rt::StringToUtf8(lists->m_sandboxIds->get_Item(i)),
                                                                  rt::StringToUtf8(lists->m_sandbox->get_Item(i)),
                                                                  lists->m_sandboxItemCounts->get_Item(i)));
    AddRecord(cloud::MakeInventoryRecord(0, 0, {}));
    // These starting values, level 1, points 0 and reward -1, are the same ones ProgressValue
    // falls back on for keys the progress does not have.
    AddRecord(cloud::MakePlayerLevelRecord(1, 0, -1));
    AddRecord(cloud::MakeCounterRecord());
    auto collectibles = std::make_unique<cloud::CollectiblesRecord>();
    FillCollectibles(*collectibles, CollectibleLists(), false);
    AddRecord(std::move(collectibles));
    AddRecord(cloud::MakeFlagSetRecord());
    if (seedMirror && m_mirror != nullptr)
    {
        // Seeding gives the new mirror an entry for each record before anything is read from the
        // progress.
        for (auto& record : Records())
            m_mirror->SetString(Str(record->Key()), Str(record->Value()));
        m_mirror->Save();
    }
}

// Builds the value a record would have if it were made from the progress now, and leaves the
// record itself alone. Sync passes the result to Apply, which needs the old value still in place
// to find the difference.
std::string CloudProgressSync::ProgressValue(cloud::ICloudRecord& record)
{
    const std::string key = record.Key();
    // Numbers are joined by commas without a trailing one: balances of 120 and 5 give
    // "120,5,0,0,0,0,0,0".
    auto join = [](const std::vector<int32_t>& values)
    {
        std::string out;
        for (size_t i = 0; i < values.size(); ++i)
            out += (i > 0 ? "," : "") + std::to_string(values[i]);
        return out;
    };
    if (key == cloud::kInventoryKey)
        // No item kinds carry a progress name in this game's data: their counts stay 0.
        return join({GameProgress::GetBalance(), GameProgress::GetSecondBalance(), 0, 0, 0, 0, 0, 0});
    if (key == cloud::kPlayerLevelKey)
        return join({GameProgress::GetInt(Str(kPlayerLevelKeys[0]), 1, GameProgress::kLocal, nullptr),
                     LocalInt(kPlayerLevelKeys[1]),
                     GameProgress::GetInt(Str(kPlayerLevelKeys[2]), -1, GameProgress::kLocal, nullptr)});
    if (key == cloud::kCounterKey)
        return join({GameProgress::GetCounterA(), GameProgress::GetCounterB(), GameProgress::GetCounterC(),
                     GameProgress::GetCounterD(), GameProgress::GetCounterE()});
    if (key == cloud::kFlagSetKey)
    {
        std::vector<int32_t> values;
        for (int32_t i = 0; i < 5; ++i)
            values.push_back(LocalBool(kFlagKeys[i]) ? 1 : 0);
        // Only whether the count has reached 1 travels: a share count of 4 is sent as 1, just like
        // a count of 1.
        values.push_back(LocalInt(kFlagKeys[5]) >= 1 ? 1 : 0);
        values.push_back(LocalInt(kFlagKeys[6]) >= 1 ? 1 : 0);
        return join(values);
    }
    if (auto* episode = dynamic_cast<cloud::EpisodeFlagsRecord*>(&record))
    {
        // A separate record of the same episode and length collects the flags, so the registered
        // one keeps its last known value for the comparison.
        cloud::EpisodeFlagsRecord fresh(episode->Episode(), int32_t(episode->Length()));
        if (rt::List<rt::String*>* levels = EpisodeLevels(episode->Episode()))
            for (int32_t i = 0; i < levels->get_Count(); ++i)
                fresh.SetFlags(i, ReadLevelFlags(levels->get_Item(i),
                                                 episode->Episode() >= 0 && LevelNumbering::IsFifthLevel(i)));
        return fresh.Value();
    }
    if (auto* sandbox = dynamic_cast<cloud::SandboxItemsRecord*>(&record))
    {
        cloud::SandboxItemsRecord fresh(sandbox->Identifier(), sandbox->LevelName(), sandbox->ItemCount());
        ReadSandboxItems(fresh);
        return fresh.Value();
    }
    if (dynamic_cast<cloud::CollectiblesRecord*>(&record) != nullptr)
    {
        cloud::CollectiblesRecord fresh;
        FillCollectibles(fresh, CollectibleLists(), true);
        return fresh.Value();
    }
    // A record of no known kind answers with its own value, so it is compared with itself.
    return record.Value();
}

// The reverse of ProgressValue: the two must agree on the keys and on the position of each number.
// The first four kinds are recognised by key, and the cast relies on that key belonging to that
// record class; the others are recognised by their type.
void CloudProgressSync::WriteToProgress(cloud::ICloudRecord& record)
{
    const std::string key = record.Key();
    if (key == cloud::kInventoryKey)
    {
        const auto& values = static_cast<cloud::NumberListRecord&>(record).Values();
        // The balances are replaced, not added to. The positions are read without a length test,
        // so an inventory record has to hold at least two numbers.
        GameProgress::SetBalance(values[0]);
        GameProgress::SetSecondBalance(values[1]);
        return;
    }
    if (key == cloud::kPlayerLevelKey)
    {
        const auto& values = static_cast<cloud::NumberListRecord&>(record).Values();
        for (int32_t i = 0; i < 3; ++i)
            GameProgress::SetInt(Str(kPlayerLevelKeys[i]), values[size_t(i)], GameProgress::kLocal);
        return;
    }
    if (key == cloud::kCounterKey)
    {
        auto& counters = static_cast<cloud::IndexedNumbersRecord&>(record);
        GameProgress::SetCounterA(counters.Get(0));
        GameProgress::SetCounterB(counters.Get(1));
        GameProgress::SetCounterC(counters.Get(2));
        GameProgress::SetCounterD(counters.Get(3));
        GameProgress::SetCounterE(counters.Get(4));
        return;
    }
    if (key == cloud::kFlagSetKey)
    {
        auto& flags = static_cast<cloud::IndexedNumbersRecord&>(record);
        for (int32_t i = 0; i < 5; ++i)
            GameProgress::SetBool(Str(kFlagKeys[i]), flags.Get(i) > 0, GameProgress::kLocal);
        for (int32_t i = 5; i < 7; ++i)
            GameProgress::SetInt(Str(kFlagKeys[i]), flags.Get(i) > 0 ? 1 : 0, GameProgress::kLocal);
        return;
    }
    if (auto* episode = dynamic_cast<cloud::EpisodeFlagsRecord*>(&record))
        if (rt::List<rt::String*>* levels = EpisodeLevels(episode->Episode()))
            // A value shorter than the episode reads 0 for the levels past its end.
            for (int32_t i = 0; i < levels->get_Count(); ++i)
                WriteLevelFlags(levels->get_Item(i), episode->Flags(i),
                                episode->Episode() >= 0 && LevelNumbering::IsFifthLevel(i));
    if (auto* sandbox = dynamic_cast<cloud::SandboxItemsRecord*>(&record))
        WriteSandboxItems(*sandbox);
    if (auto* collectibles = dynamic_cast<cloud::CollectiblesRecord*>(&record))
    {
        // Only the set entries are written: a collectible the backend lacks stays as it is here.
        const std::vector<rt::List<BasePart*>*> lists = CollectibleLists();
        bool any = false;
        for (int32_t k = 0; k < int32_t(collectibles->Count()); ++k)
            for (int32_t level = 0; level < int32_t(lists.size()); ++level)
            {
                rt::List<BasePart*>* parts = lists[size_t(level)];
                // The lists may be shorter than the record, for instance when it holds entries for
                // parts this game data lacks; such entries are passed over.
                if (parts == nullptr || parts->get_Count() <= k || !collectibles->Get(k, level))
                    continue;
                any = true;
                CollectibleProgress::Unlock(parts->get_Item(k), Str(kCollectedSource));
            }
        if (any)
            WebViewOverlay::SetStoredFlag(true);
    }
}

void CloudProgressSync::Sync(bool send)
{
    // During a pending read the progress may be about to be replaced by the backend's answer, so
    // no differences are worked out until the flag is down.
    if (m_mirror == nullptr || s_waitingForCloudData)
        return;
    auto* values = rt::NewDictionary<rt::String*, rt::String*>();
    auto* diffs = rt::NewDictionary<rt::String*, RecordDiff*>();
    for (auto& record : Records())
    {
        // Apply takes over the fresh value and returns the difference from the old one. A changed
        // record with an empty difference is sent as a whole value, and one with a difference goes
        // to the merging call instead.
        const std::string diff = record->Apply(ProgressValue(*record));
        rt::String* key = Str(record->Key());
        if (record->IsDirty())
        {
            if (diff.empty())
                values->set_Item(key, Str(record->Value()));
            else
            {
                auto* entry = rt::New<RecordDiff>();
                entry->m_diff = Str(diff);
                entry->m_kind = int32_t(record->Kind());
                diffs->set_Item(key, entry);
            }
            // Clearing the mark here means that the next Sync reports only later changes. It is
            // cleared even when send is false, so in that case OnCloudData decides what goes up.
            record->ClearDirty();
        }
        m_mirror->SetString(key, Str(record->Value()));
    }
    if (send)
    {
        SendDiffs(diffs);
        SendValues(values);
    }
    m_mirror->Save();
}

void CloudProgressSync::RequestCloudData()
{
    std::vector<std::string> keys;
    for (auto& record : Records())
        keys.push_back(record->Key());
    RequestCloudKeys(keys);
}

void CloudProgressSync::RequestCloudKeys(const std::vector<std::string>& keys)
{
    backend::GameBackend* client = backend::CurrentBackend();
    // This return comes before the flag is raised, so nobody is left waiting for an answer to a
    // request that was never made.
    if (keys.empty() || client == nullptr)
        return;
    // The flag goes up before the call, since OnCloudData ignores an answer that finds it down.
    s_waitingForCloudData = true;
    const int32_t generation = m_generation;
    const uint32_t handle = rt::GCHandleNew(this);
    // The handle is shared by both callbacks through their copies of self, and the deleter frees
    // it when the last copy goes, whichever callback runs.
    auto kept = std::shared_ptr<uint32_t>(new uint32_t(handle),
                                          [](uint32_t* h)
                                          {
                                              rt::GCHandleFree(*h);
                                              delete h;
                                          });
    // The component is looked up again when an answer arrives, and null is returned if it has been
    // destroyed by then.
    auto self = [kept]() -> CloudProgressSync*
    {
        auto* sync = static_cast<CloudProgressSync*>(rt::GCHandleGetTarget(*kept));
        return TE::Object::RtIsNull(sync) ? nullptr : sync;
    };
    SyncLog("reading " + std::to_string(keys.size()) + " records changed since version " + std::to_string(m_dataVersion));
    client->GetUserData(
        keys, m_dataVersion,
        [self, generation](const std::map<std::string, backend::UserDataRecord>& data, int32_t version)
        {
            std::vector<std::pair<std::string, std::string>> values;
            for (const auto& [key, record] : data)
                values.emplace_back(key, record.value);
            // The flag is static and outlives the component, so without this else branch it would
            // stay up after the component is gone and get_State would keep reading 1.
            if (CloudProgressSync* sync = self())
                sync->OnCloudData(generation, values, version);
            else
                s_waitingForCloudData = false;
        },
        [self, generation](int code, const std::string& message)
        {
            SyncLog("reading failed: " + std::to_string(code) + " " + message);
            if (CloudProgressSync* sync = self())
                sync->OnCloudDataFailed(generation);
            else
                s_waitingForCloudData = false;
        });
}

void CloudProgressSync::OnCloudData(int32_t generation, const std::vector<std::pair<std::string, std::string>>& data,
                                    int32_t dataVersion)
{
    // If the wait was stopped in the meantime, the late answer is dropped whole. The data version
    // does not advance either, so the next request covers the same changes again.
    if (!s_waitingForCloudData)
        return;
    // The flag is cleared whatever happens below, so a damaged value never leaves start-up waiting.
    s_waitingForCloudData = false;
    if (generation != m_generation || m_mirror == nullptr)
    {
        SyncLog("cloud data of a replaced session dropped");
        return;
    }
    // The list starts with every registered key and loses those the answer brought: with keys A, B
    // and C and an answer for A and C, only B remains.
    std::vector<std::string> missing;
    for (auto& record : Records())
        missing.push_back(record->Key());
    for (const auto& [key, value] : data)
    {
        missing.erase(std::remove(missing.begin(), missing.end(), key), missing.end());
        cloud::ICloudRecord* record = FindRecord(key);
        if (record == nullptr)
            continue;
        std::string error;
        record->Apply(value, &error);
        if (!error.empty())
            SyncLog("cloud value not used: " + error);
        // The value came from the backend, so it must not count as a local change that the next
        // Sync would send back.
        record->ClearDirty();
        // The mirror gets the record's own value, not the received text, so text the record
        // refused is not stored.
        m_mirror->SetString(Str(key), Str(record->Value()));
    }
    m_dataVersion = dataVersion;
    // The number is also kept in the progress so that a later Awake can go on from it.
    GameProgress::SetInt(Str(kDataVersionKey), dataVersion, GameProgress::kLocal);
    m_mirror->Save();
    SyncLog("cloud data version " + std::to_string(dataVersion) + ", " + std::to_string(data.size()) + " records, " +
        std::to_string(missing.size()) + " missing");
    // At version 0 the whole set is uploaded; at any other version only the records the answer did
    // not contain.
    if (m_dataVersion != 0)
    {
        if (!missing.empty())
            UploadKeys(missing);
    }
    else
        UploadAll();
    // This comes last because it reads from the mirror, which the loop above has just brought up
    // to date.
    ApplyRecordsToProgress();
}

void CloudProgressSync::OnCloudDataFailed(int32_t)
{
    // Only the wait ends here. Records, mirror and data version stay as they were, so Sync works
    // again and a later request repeats the same range.
    s_waitingForCloudData = false;
}

void CloudProgressSync::ApplyRecordsToProgress()
{
    if (m_mirror == nullptr)
        return;
    for (auto& record : Records())
    {
        // The mirror is the source here, not the record: each record is loaded from it again
        // before it is written to the progress, so all three agree afterwards.
        rt::String* stored = m_mirror->GetString(Str(record->Key()), rt::StringEmpty());
        std::string error;
        record->Apply(rt::StringToUtf8(stored), &error);
        if (!error.empty())
            SyncLog("mirror value not used: " + error);
        WriteToProgress(*record);
    }
    // One save after the loop covers all records, and the event follows it, so listeners find the
    // new values already in place.
    GameProgress::Save();
    EventManager::Send<CloudSyncEvent>(CloudSyncEvent{5});
}

// Sends whole values instead of differences, whether or not a record has changed.
void CloudProgressSync::UploadAll()
{
    auto* values = rt::NewDictionary<rt::String*, rt::String*>();
    for (auto& record : Records())
        values->set_Item(Str(record->Key()), Str(record->Value()));
    SendValues(values);
}

void CloudProgressSync::UploadKeys(const std::vector<std::string>& keys)
{
    auto* values = rt::NewDictionary<rt::String*, rt::String*>();
    for (const std::string& key : keys)
        if (cloud::ICloudRecord* record = FindRecord(key))
            values->set_Item(Str(key), Str(record->Value()));
    SendValues(values);
}

void CloudProgressSync::UploadKey(rt::String* key)
{
    UploadKeys({rt::StringToUtf8(key)});
}

void CloudProgressSync::SendValues(rt::Dictionary<rt::String*, rt::String*>* values)
{
    GameBackendSession* session = GameBackendSession::get_Instance();
    if (values->get_Count() > 0 && !TE::Object::RtIsNull(session))
        session->SaveUserData(values, 0);
}

// The answers come back key by key: OnScriptMerged receives the value that resulted,
// OnScriptFailed a code.
void CloudProgressSync::SendDiffs(rt::Dictionary<rt::String*, RecordDiff*>* diffs)
{
    GameBackendSession* session = GameBackendSession::get_Instance();
    if (diffs->get_Count() > 0 && !TE::Object::RtIsNull(session))
        session->ReportDiffs(diffs, rt::NewDelegate<RecordMerged, &CloudProgressSync::OnScriptMerged>(this),
                             rt::NewDelegate<RecordMergeFailed, &CloudProgressSync::OnScriptFailed>(this));
}

void CloudProgressSync::OnScriptMerged(rt::String* key, rt::String* value)
{
    cloud::ICloudRecord* record = FindRecord(rt::StringToUtf8(key));
    // A result equal to the record's value means that the backend had nothing to add, so the
    // mirror and the progress need no rewriting.
    if (record == nullptr || m_mirror == nullptr || record->Value() == rt::StringToUtf8(value))
        return;
    std::string error;
    record->Apply(rt::StringToUtf8(value), &error);
    if (!error.empty())
    {
        SyncLog("merged value not used: " + error);
        // A refused value stops here, before the mirror is touched, so the mirror keeps its last
        // usable value.
        return;
    }
    m_mirror->SetString(key, value);
    SyncLog("merged " + rt::StringToUtf8(key) + " = " + rt::StringToUtf8(value));
    ApplyRecordsToProgress();
}

void CloudProgressSync::OnScriptFailed(rt::String* key, int32_t code)
{
    // Code 1 is answered by uploading the record's full value in place of the difference; other
    // codes are left without a reaction here.
    if (code == 1)
    {
        SyncLog("whole value asked for " + rt::StringToUtf8(key));
        UploadKey(key);
    }
}

void CloudProgressSync::RegisterClass(rt::Image* image)
{
    using T = CloudProgressSync;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t Pv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    // RecordDiff is registered as well because Sync creates its instances through the runtime.
    rt::ClassBuilder<RecordDiff>(image, game::kGameNamespace, "RecordDiff", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(RecordDiff, m_diff, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(RecordDiff, m_kind, rt::FieldAttr::Public);
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "CloudProgressSync", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_mirror, Pv)
        .TORVO_RT_FIELD(T, m_pendingResume, Pv)
        .TORVO_RT_FIELD(T, m_dataVersion, Pv)
        .TORVO_RT_FIELD(T, m_generation, Pv)
        .TORVO_RT_FIELD(T, m_records, Pv)
        .TORVO_RT_STATIC_FIELD(T, s_waitingForCloudData, rt::FieldAttr::Private)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Awake)
        .TORVO_RT_METHOD(T, OnDestroy)
        .TORVO_RT_METHOD(T, get_IsWaitingForCloudData, St)
        .TORVO_RT_METHOD(T, set_IsWaitingForCloudData, St)
        .TORVO_RT_METHOD(T, StopWaitingForCloudData, St)
        .TORVO_RT_METHOD(T, CanSync, St)
        .TORVO_RT_METHOD(T, Initialize)
        .TORVO_RT_METHOD(T, Resume)
        .TORVO_RT_METHOD(T, ReleaseMirror)
        .TORVO_RT_METHOD(T, SyncAndSend)
        .TORVO_RT_METHOD(T, RequestCloudData)
        .TORVO_RT_METHOD(T, ApplyRecordsToProgress)
        .TORVO_RT_METHOD(T, UploadAll)
        .TORVO_RT_METHOD(T, UploadKey)
        .TORVO_RT_METHOD(T, OnScriptMerged)
        .TORVO_RT_METHOD(T, OnScriptFailed);
}
