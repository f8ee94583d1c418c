/*
 * Holds the game's shared prefabs, sounds and tables, and answers lookups over them by linear
 * search, with the first match winning. The constructor creates most of the lists these searches
 * walk, while OnEnable parses the part ratings text into a map and needs the part prefabs in place
 * to turn names into types. Part lookups share one numbering in which 0 is the standard part and 1
 * upwards are the custom variants. The level name lists for progress are built anew on request,
 * and their static forms reach the data through the GameProgress instance. The registration at the
 * end describes the fields and some of the methods to the runtime.
 */
#include "game/ui/GameData.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/liveops/DailyChallenge.h"

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Application.h"
#include "game/audio/AudioManager.h"
#include "game/audio/DriverCharacter.h"
#include "game/audio/GameAudioSettings.h"
#include "game/audio/GameSoundTable.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/EpisodeRecord.h"
#include "game/level/cakerace/CakeRaceTable.h"
#include "game/level/hud/PartsBar.h"
#include "game/level/results/LevelCompleteScreen.h"
#include "game/render/level/LevelReference.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/menus/LevelPackData.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

// A new record starts with a star value of 3, which GetProgressLevelLists later passes on as the
// record's item count. The asset path is not set here.
void LevelSetRecord::Ctor(rt::String* key, rt::String* levelName)
{
    m_key = key;
    m_levelName = levelName;
    m_starValue = 3;
}

// The list exists from construction on, and IndexOf relies on that: it reads the count without a
// null test.
void LevelSetCollection::Ctor()
{
    m_records = rt::NewObject<rt::List<LevelSetRecord*>>();
}

// Turns the -1 of IndexOf into null, so callers that want the record need no index check.
LevelSetRecord* LevelSetCollection::FindRecord(rt::String* key)
{
    const int32_t index = IndexOf(key);
    return index >= 0 ? m_records->get_Item(index) : nullptr;
}

// Returns the position of the first record with this key, so a duplicate further down is not
// reached. Empty slots are skipped but still counted in the index. A null key stops the loop
// before its first step and gives -1.
int32_t LevelSetCollection::IndexOf(rt::String* key)
{
    for (int32_t i = 0; key != nullptr && i < m_records->get_Count(); ++i)
        if (LevelSetRecord* record = m_records->get_Item(i);
            record != nullptr && rt::StringEquals(record->m_key, key))
            return i;
    return -1;
}

// Creates the lists that the lookups below walk without a null test, such as the part prefabs and
// custom part sets. m_partMoods and m_partRatings are not created here, so GetPartMood and
// GetPartRatings test them for null themselves.
void GameData::Ctor()
{
    Singleton::Ctor();
    m_episodes = rt::NewObject<rt::List<EpisodeRecord*>>();
    m_setA = rt::NewObject<LevelSetCollection>();
    m_setB = rt::NewObject<LevelSetCollection>();
    m_audioSettings = rt::NewObject<GameAudioSettings>();
    m_soundTable = rt::NewObject<GameSoundTable>();
    m_partPrefabs = rt::NewList<BasePart*>();
    m_customPartSets = rt::NewList<CustomPartSet*>();
    m_partUnlockTables = rt::NewList<PartUnlockTable*>();
    m_dessertPrefabs = rt::NewObject<rt::List<TorvoEngine::GameObject*>>();
    m_shopCollectibles = rt::NewObject<rt::List<rt::String*>>();
    m_referenceValue = 3.0f;
    m_defaultLevelCount = 3;
    // Five separate fields take the five default break forces in order; a change to the number of
    // classes has to touch these lines, the array and the registration together.
    m_breakForceClass0 = kDefaultBreakForces[0];
    m_breakForceClass1 = kDefaultBreakForces[1];
    m_breakForceClass2 = kDefaultBreakForces[2];
    m_breakForceClass3 = kDefaultBreakForces[3];
    m_breakForceClass4 = kDefaultBreakForces[4];
    m_boostFactor = kDefaultBoostFactor;
}

// Empty slots are skipped, and when two prefabs share a type the earlier one is returned. The
// result is therefore either null or a prefab that has passed the engine's null test.
BasePart* GameData::GetPartPrefab(int32_t partType)
{
    for (int32_t i = 0; i < m_partPrefabs->get_Count(); ++i)
        if (BasePart* part = m_partPrefabs->get_Item(i);
            !TorvoEngine::Object::RtIsNull(part) && part->m_partType == partType)
            return part;
    return nullptr;
}

// The purchase sound may be assigned either as a prefab or as an audio clip, and its runtime type
// picks the way it is played. The return value tells whether something was started, so a caller
// can react to a missing audio manager, an unset sound or an asset of another kind, which all give
// false.
bool GameData::PlayPurchaseSound()
{
    GameAudioManager* audio = Singleton<GameAudioManager>::get_Instance();
    if (TorvoEngine::Object::RtIsNull(audio) || !TorvoEngine::Object::op_Implicit(m_purchaseSound))
        return false;
    if (auto* prefab = rt::As<TorvoEngine::GameObject>(m_purchaseSound))
        return TorvoEngine::Object::op_Implicit(audio->SpawnOneShot(prefab));
    if (auto* clip = rt::As<TorvoEngine::AudioClip>(m_purchaseSound))
        return audio->Play(clip);
    return false;
}

// The level table is optional: without one, each id is answered with null, the same as an id the
// table does not know to a caller that only tests for null.
LevelPackEntry* GameData::FindLevelReference(rt::String* id)
{
    return TorvoEngine::Object::op_Implicit(m_levelTable) ? m_levelTable->Find(id) : nullptr;
}

// Searches the loaded prefabs, not a full list of types, so a type that has a name but no prefab
// is not found. The value 0 stands for not found, and OnEnable skips a line on it. The comparison
// is exact, including upper and lower case.
int32_t GameData::GetPartTypeByName(rt::String* name)
{
    if (name == nullptr)
        return 0;
    // Converted once outside the loop, because the type names it is compared with are plain C
    // strings.
    const std::string wanted = rt::StringToUtf8(name);
    for (int32_t i = 0; i < m_partPrefabs->get_Count(); ++i)
        if (BasePart* part = m_partPrefabs->get_Item(i); !TorvoEngine::Object::RtIsNull(part))
        {
            const char* typeName = vehicle::PartTypeName(part->m_partType);
            if (typeName != nullptr && wanted == typeName)
                return part->m_partType;
        }
    return 0;
}

// Gives null before OnEnable has built the map as well as for a part the ratings text does not
// mention.
PartRatings* GameData::GetPartRatings(int32_t partType)
{
    PartRatings* ratings = nullptr;
    if (m_partRatings != nullptr && m_partRatings->TryGetValue(partType, &ratings))
        return ratings;
    return nullptr;
}

// Rebuilds the ratings from the text asset each time the component is enabled. After a header
// line, a usable line holds a part type name and two numbers separated by spaces. Lines that are
// too short or name an unknown part are dropped one by one, so they do not stop the rest. The part
// prefabs must already be assigned, since the names are resolved through them.
void GameData::OnEnable()
{
    // Made before the text is tested, so a missing text leaves an empty map and no ratings of an
    // earlier enable survive.
    m_partRatings = rt::NewObject<rt::Dictionary<int32_t, PartRatings*>>();
    if (!TorvoEngine::Object::op_Implicit(m_partRatingsText))
        return;
    const std::string text = rt::StringToUtf8(m_partRatingsText->get_text());
    // Cuts a text at a separator and leaves out empty pieces, so doubled spaces and blank lines do
    // no harm. For "a  b" cut at spaces, start 0 finds end 1 and keeps "a", start 2 finds end 2
    // and keeps nothing, start 3 finds end 4 and keeps "b", and start 5 is past the size of 4 and
    // ends the loop.
    auto split = [](const std::string& whole, char separator)
    {
        std::vector<std::string> pieces;
        size_t start = 0;
        while (start <= whole.size())
        {
            // When no separator is left, find gives npos; the minimum turns that into the end of
            // the text, so the last piece is kept and the next start ends the loop.
            const size_t end = std::min(whole.find(separator, start), whole.size());
            if (end > start)
                pieces.push_back(whole.substr(start, end - start));
            start = end + 1;
        }
        return pieces;
    };
    const std::vector<std::string> lines = split(text, '\n');
    // Blank lines are already gone at this point, so the line skipped is the first one with
    // content, even if the file begins with empty lines.
    for (size_t i = 1; i < lines.size(); ++i) // the first line is the header
    {
        const std::vector<std::string> pieces = split(lines[i], ' ');
        // A name and two numbers are needed; further pieces on the line are ignored.
        if (pieces.size() < 3)
            continue;
        // The split cuts at spaces only, so a tab or a carriage return can still cling to the name
        // and would spoil the exact comparison. A piece made of nothing else becomes empty and the
        // line is skipped.
        rt::String* typeName = rt::StringTrim(rt::StringNew(pieces[0].c_str()));
        if (rt::StringLength(typeName) == 0)
            continue;
        const int32_t partType = GetPartTypeByName(typeName);
        // Because 0 also means not found, a part of type 0 cannot be given ratings through this
        // text.
        if (partType == 0)
            continue;
        auto* ratings = rt::NewObject<PartRatings>();
        ratings->m_first = rt::SingleParse(rt::StringNew(pieces[1].c_str()), true);
        ratings->m_second = rt::SingleParse(rt::StringNew(pieces[2].c_str()), true);
        // The entry is stored after both numbers have been parsed. Setting the item replaces an
        // existing one, so when a part is listed twice the later line wins, where Add would fail
        // on the duplicate.
        m_partRatings->set_Item(partType, ratings);
    }
}

// The mood list may be unset, since the constructor does not make one; the loop condition then
// ends at once and the answer is null.
PartMoodRecord* GameData::GetPartMood(int32_t partKind)
{
    for (int32_t i = 0; m_partMoods != nullptr && i < m_partMoods->get_Count(); ++i)
        if (PartMoodRecord* record = m_partMoods->get_Item(i); record != nullptr && record->m_partKind == partKind)
            return record;
    return nullptr;
}

// Finds the variants of a part type. GetPart and GetCustomPartIndex both come through here, so the
// condition on type 42 holds for them too.
CustomPartSet* GameData::GetCustomPartSet(int32_t partType)
{
    // Type 42 shows its variants only when progress holds this key. Until then GetPart(42, 1)
    // gives null, while GetPart(42, 0) still returns the standard prefab because it does not come
    // this way.
    if (partType == 42 && !GameProgress::HasKey(rt::StringNew(kPart42VariantsKey), 1, nullptr))
        return nullptr;
    for (int32_t i = 0; i < m_customPartSets->get_Count(); ++i)
        if (CustomPartSet* set = m_customPartSets->get_Item(i); set != nullptr && set->m_partType == partType)
            return set;
    return nullptr;
}

// Turns a part type and a variant number into a prefab. Variant 0 or below means the standard
// part, and variants count from 1. With three variants in the set, 1 to 3 read the slots 0 to 2,
// and 4 gives null.
BasePart* GameData::GetPart(int32_t partType, int32_t variant)
{
    if (variant <= 0)
        return GetPartPrefab(partType);
    CustomPartSet* set = GetCustomPartSet(partType);
    if (set == nullptr || variant > set->m_variants->get_Count())
        return nullptr;
    // The number is at least 1 and at most the count here, so the index stays inside the list. The
    // slot itself may be empty, so a caller still has to test the result.
    return set->m_variants->get_Item(variant - 1);
}

// The reverse of GetPart: it turns a prefab name into the variant number that GetPart takes. The
// standard part gives 0, the variant in slot 0 gives 1, and an unknown name gives -1.
int32_t GameData::GetCustomPartIndex(int32_t partType, rt::String* name)
{
    // The standard part is compared first, so it wins if a variant carries the same name. A plain
    // pointer test is enough, since GetPartPrefab does not return a prefab that fails the engine's
    // null test.
    if (BasePart* standard = GetPartPrefab(partType);
        standard != nullptr && rt::StringEquals(standard->get_name(), name))
        return 0;
    CustomPartSet* set = GetCustomPartSet(partType);
    for (int32_t i = 0; set != nullptr && set->m_variants != nullptr && i < set->m_variants->get_Count(); ++i)
        if (BasePart* part = set->m_variants->get_Item(i);
            !TorvoEngine::Object::RtIsNull(part) && rt::StringEquals(part->get_name(), name))
            return i + 1;
    // Callers must test for this before passing it on: GetPart treats a negative variant as the
    // standard part, so an unknown name would quietly turn into that one.
    return -1;
}

// Waking starts the index at 0, whatever value the public field held before.
void GameData::Awake()
{
    m_index = 0;
}

namespace
{
// The level names of a set's records; the selector, when given, takes each record's name.
rt::List<rt::String*>* SetLevelNames(LevelSetCollection* set, ProgressLevelNameSelector* selector = nullptr)
{
    // The list is made before the set is looked at, so a null set or a set without records gives
    // an empty list, not null.
    auto* names = rt::NewObject<rt::List<rt::String*>>();
    rt::List<LevelSetRecord*>* records = set == nullptr ? nullptr : set->m_records;
    // Null records are skipped. GetProgressLevelLists applies the same rule to the keys and star
    // values, which keeps its lists in step.
    for (int32_t i = 0; records != nullptr && i < records->get_Count(); ++i)
        if (LevelSetRecord* record = records->get_Item(i); record != nullptr)
            names->Add(selector != nullptr ? selector->Invoke(record) : record->get_LevelName());
    return names;
}

// Takes the data from the progress instance and not from this class's own singleton, so the static
// functions below work on the same object that progress uses. Null means that either of the two is
// absent.
GameData* ProgressData()
{
    GameProgress* progress = GameProgress::s_instance;
    if (TorvoEngine::Object::RtIsNull(progress) || TorvoEngine::Object::RtIsNull(progress->m_gameData))
        return nullptr;
    return progress->m_gameData;
}
} // namespace

// Null and empty mean different things here. An index out of range or a missing episode record
// gives null, while an episode without levels gives an empty list.
rt::List<rt::String*>* GameData::GetEpisodeLevelNames(int32_t episode)
{
    if (m_episodes == nullptr || episode < 0 || episode >= m_episodes->get_Count())
        return nullptr;
    EpisodeRecord* record = m_episodes->get_Item(episode);
    if (TorvoEngine::Object::RtIsNull(record))
        return nullptr;
    auto* names = rt::NewObject<rt::List<rt::String*>>();
    rt::List<LevelReference*>* levels = record->get_Levels();
    // Missing levels are left out, so a position in the result can be lower than the level's
    // position in the episode.
    for (int32_t i = 0; levels != nullptr && i < levels->get_Count(); ++i)
        if (LevelReference* level = levels->get_Item(i); level != nullptr)
            names->Add(level->get_LevelName());
    return names;
}

// Gathers the names of the episode levels and of both level sets into new lists on each call, so
// changing the result leaves the episodes and sets as they are.
ProgressLevelLists* GameData::GetProgressLevelLists()
{
    auto* lists = rt::NewObject<ProgressLevelLists>();
    lists->m_episodes = rt::NewObject<rt::List<rt::List<rt::String*>*>>();
    // An episode without a record is left out and no gap is kept. With three episodes and the
    // second one missing, the result has two entries, and entry 1 belongs to episode 2. The
    // position is therefore not a reliable episode index.
    for (int32_t e = 0; m_episodes != nullptr && e < m_episodes->get_Count(); ++e)
        if (rt::List<rt::String*>* names = GetEpisodeLevelNames(e); names != nullptr)
            lists->m_episodes->Add(names);
    // The sandbox lists come from m_setB and the third list from m_setA; swapping the two would
    // file progress names under the wrong heading.
    lists->m_sandbox = SetLevelNames(m_setB);
    // The sandbox list's identifiers and item counts (each record's key and star value) for the cloud sync.
    lists->m_sandboxIds = rt::NewObject<rt::List<rt::String*>>();
    lists->m_sandboxItemCounts = rt::NewObject<rt::List<int32_t>>();
    // Skips null records exactly as SetLevelNames does, so names, identifiers and item counts line
    // up: entry i of all three belongs to the same record. A filter added in one place has to be
    // added in the other.
    for (int32_t i = 0; m_setB != nullptr && m_setB->m_records != nullptr && i < m_setB->m_records->get_Count(); ++i)
        if (LevelSetRecord* record = m_setB->m_records->get_Item(i); record != nullptr)
        {
            lists->m_sandboxIds->Add(record->get_Key());
            lists->m_sandboxItemCounts->Add(record->get_StarValue());
        }
    // The third list's names go through the upgrade's cached selector.
    lists->m_third = SetLevelNames(m_setA, GameProgress::GetLevelNameSelector());
    return lists;
}

// Gives null when progress or its data is missing, so a caller can tell that apart from lists that
// are merely empty.
ProgressLevelLists* GameData::LevelListsOfProgress()
{
    GameData* data = ProgressData();
    return data == nullptr ? nullptr : data->GetProgressLevelLists();
}

// Null covers two cases that the caller cannot tell apart: no data behind progress, or no such
// episode.
rt::List<rt::String*>* GameData::EpisodeLevelNamesOfProgress(int32_t episode)
{
    GameData* data = ProgressData();
    return data == nullptr ? nullptr : data->GetEpisodeLevelNames(episode);
}

// Called from GameData's registration, ahead of the class whose ratings map holds these objects.
void PartRatings::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<PartRatings>(image, game::kGameNamespace, "PartRatings",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(PartRatings, m_first, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(PartRatings, m_second, rt::FieldAttr::Public)
        .constructor<&PartRatings::Ctor>();
}

// Registers the helper classes first, then the singleton base, then GameData itself, so the types
// its fields and parent refer to are known by the time it is described.
void GameData::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    PartRatings::RegisterClass(image);
    // The constructor registered here takes a key and a level name, so a record made through the
    // runtime needs both.
    rt::ClassBuilder<LevelSetRecord>(image, game::kGameNamespace, "LevelSetRecord",
                                     rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(LevelSetRecord, m_key, Pub)
        .TORVO_RT_FIELD(LevelSetRecord, m_levelName, Pub)
        .TORVO_RT_FIELD(LevelSetRecord, m_starValue, Pub)
        .TORVO_RT_FIELD(LevelSetRecord, m_assetPath, Pub)
        .constructor<&LevelSetRecord::Ctor>()
        .TORVO_RT_METHOD(LevelSetRecord, get_Key)
        .TORVO_RT_METHOD(LevelSetRecord, get_StarValue)
        .TORVO_RT_METHOD(LevelSetRecord, get_LevelName);
    // Follows the record class because its one field is a list of those records.
    rt::ClassBuilder<LevelSetCollection>(image, game::kGameNamespace, "LevelSetCollection",
                                         rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(LevelSetCollection, m_records, Pub)
        .constructor<&LevelSetCollection::Ctor>()
        .TORVO_RT_METHOD(LevelSetCollection, FindRecord)
        .TORVO_RT_METHOD(LevelSetCollection, IndexOf);
    // Resolves the base class before the builder below names it as GameData's parent.
    rt::ClassOf<Singleton<GameData>>();
    // The fields are registered as public except m_partRatings, which is private and not
    // serialized because OnEnable derives it from m_partRatingsText. The method list is shorter
    // than the class: PlayPurchaseSound and the functions that build level name lists are not in
    // it. A renamed or removed field has to be changed here too, or the chain no longer compiles.
    rt::ClassBuilder<GameData, Singleton<GameData>>(image, game::kGameNamespace, "GameData",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_FIELD(GameData, m_index, Pub)
        .TORVO_RT_FIELD(GameData, m_episodes, Pub)
        .TORVO_RT_FIELD(GameData, m_setA, Pub)
        .TORVO_RT_FIELD(GameData, m_setB, Pub)
        .TORVO_RT_FIELD(GameData, m_promptPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_audioSettings, Pub)
        .TORVO_RT_FIELD(GameData, m_partRemovalEffect, Pub)
        .TORVO_RT_FIELD(GameData, m_partPrefabs, Pub)
        .TORVO_RT_FIELD(GameData, m_customPartSets, Pub)
        .TORVO_RT_FIELD(GameData, m_themeSounds, Pub)
        .TORVO_RT_FIELD(GameData, m_contraptionPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_levelPrefabB, Pub)
        .TORVO_RT_FIELD(GameData, m_dessertPrefabs, Pub)
        .TORVO_RT_FIELD(GameData, m_dessertCollectSound, Pub)
        .TORVO_RT_FIELD(GameData, m_shopCollectibles, Pub)
        .TORVO_RT_FIELD(GameData, m_purchaseSound, Pub)
        .TORVO_RT_FIELD(GameData, m_goalIconPart36, Pub)
        .TORVO_RT_FIELD(GameData, m_goalIconPart42, Pub)
        .TORVO_RT_FIELD(GameData, m_goalIcon, Pub)
        .TORVO_RT_FIELD(GameData, m_engineSoundA, Pub)
        .TORVO_RT_FIELD(GameData, m_engineSoundB, Pub)
        .TORVO_RT_FIELD(GameData, m_engineSoundC, Pub)
        .TORVO_RT_FIELD(GameData, m_engineSoundD, Pub)
        .TORVO_RT_FIELD(GameData, m_counterHintIntroPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_hintBubblePrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_canopyCloseSound, Pub)
        .TORVO_RT_FIELD(GameData, m_canopyOpenSound, Pub)
        .TORVO_RT_FIELD(GameData, m_pageTurnSound, Pub)
        .TORVO_RT_FIELD(GameData, m_refusalSound, Pub)
        .TORVO_RT_FIELD(GameData, m_rotateSound, Pub)
        .TORVO_RT_FIELD(GameData, m_pickUpSound, Pub)
        .TORVO_RT_FIELD(GameData, m_dropSound, Pub)
        .TORVO_RT_FIELD(GameData, m_glueSound, Pub)
        .TORVO_RT_FIELD(GameData, m_boostSound, Pub)
        .TORVO_RT_FIELD(GameData, m_coreComponentSound, Pub)
        .TORVO_RT_FIELD(GameData, m_coreAttachmentSound, Pub)
        .TORVO_RT_FIELD(GameData, m_boostEffectPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_singleEffect1, Pub)
        .TORVO_RT_FIELD(GameData, m_singleEffect2, Pub)
        .TORVO_RT_FIELD(GameData, m_singleEffect3, Pub)
        .TORVO_RT_FIELD(GameData, m_completionSoundA, Pub)
        .TORVO_RT_FIELD(GameData, m_completionSoundB, Pub)
        .TORVO_RT_FIELD(GameData, m_starSounds, Pub)
        .TORVO_RT_FIELD(GameData, m_resultJingles, Pub)
        .TORVO_RT_FIELD(GameData, m_bonusUnlockSound, Pub)
        .TORVO_RT_FIELD(GameData, m_setUnlockSound, Pub)
        .TORVO_RT_FIELD(GameData, m_coinSounds, Pub)
        .TORVO_RT_FIELD(GameData, m_collectionRewardSounds, Pub)
        .TORVO_RT_FIELD(GameData, m_milestones, Pub)
        .TORVO_RT_FIELD(GameData, m_propellerLoopA, Pub)
        .TORVO_RT_FIELD(GameData, m_propellerLoopB, Pub)
        .TORVO_RT_FIELD(GameData, m_propellerLoopC, Pub)
        .TORVO_RT_FIELD(GameData, m_impactLightA, Pub)
        .TORVO_RT_FIELD(GameData, m_impactHeavyA, Pub)
        .TORVO_RT_FIELD(GameData, m_impactLightB, Pub)
        .TORVO_RT_FIELD(GameData, m_impactHeavyB, Pub)
        .TORVO_RT_FIELD(GameData, m_detachSoundsA, Pub)
        .TORVO_RT_FIELD(GameData, m_detachSoundsB, Pub)
        .TORVO_RT_FIELD(GameData, m_rollingSounds, Pub)
        .TORVO_RT_FIELD(GameData, m_detachEffectCore, Pub)
        .TORVO_RT_FIELD(GameData, m_detachEffect, Pub)
        .TORVO_RT_FIELD(GameData, m_dustEffect, Pub)
        .TORVO_RT_FIELD(GameData, m_sparkleEffect, Pub)
        .TORVO_RT_FIELD(GameData, m_highlightEffect, Pub)
        .TORVO_RT_FIELD(GameData, m_popSounds, Pub)
        .TORVO_RT_FIELD(GameData, m_popSound, Pub)
        .TORVO_RT_FIELD(GameData, m_popEffect, Pub)
        .TORVO_RT_FIELD(GameData, m_birdWakeSound, Pub)
        .TORVO_RT_FIELD(GameData, m_birdLaunchSound, Pub)
        .TORVO_RT_FIELD(GameData, m_propBreakSounds, Pub)
        .TORVO_RT_FIELD(GameData, m_propImpactLightA, Pub)
        .TORVO_RT_FIELD(GameData, m_propImpactHeavyA, Pub)
        .TORVO_RT_FIELD(GameData, m_propImpactLightB, Pub)
        .TORVO_RT_FIELD(GameData, m_propImpactHeavyB, Pub)
        .TORVO_RT_FIELD(GameData, m_chainSound, Pub)
        .TORVO_RT_FIELD(GameData, m_debrisSound, Pub)
        .TORVO_RT_FIELD(GameData, m_springSoundsA, Pub)
        .TORVO_RT_FIELD(GameData, m_springSoundsB, Pub)
        .TORVO_RT_FIELD(GameData, m_springSound, Pub)
        .TORVO_RT_FIELD(GameData, m_pistonExtendSound, Pub)
        .TORVO_RT_FIELD(GameData, m_pistonExtendSoundAlt, Pub)
        .TORVO_RT_FIELD(GameData, m_pistonRetractSound, Pub)
        .TORVO_RT_FIELD(GameData, m_toggleSound, Pub)
        .TORVO_RT_FIELD(GameData, m_grappleLaunchSound, Pub)
        .TORVO_RT_FIELD(GameData, m_grappleAttachSound, Pub)
        .TORVO_RT_FIELD(GameData, m_grappleSnapSound, Pub)
        .TORVO_RT_FIELD(GameData, m_grappleReleaseSound, Pub)
        .TORVO_RT_FIELD(GameData, m_grappleReelSound, Pub)
        .TORVO_RT_FIELD(GameData, m_grappleReadySound, Pub)
        .TORVO_RT_FIELD(GameData, m_switchSound, Pub)
        .TORVO_RT_FIELD(GameData, m_decouplerSound, Pub)
        .TORVO_RT_FIELD(GameData, m_rollingPartSound, Pub)
        .TORVO_RT_FIELD(GameData, m_switchReleaseSound, Pub)
        .TORVO_RT_FIELD(GameData, m_bombLaunchSounds, Pub)
        .TORVO_RT_FIELD(GameData, m_explosionSound, Pub)
        .TORVO_RT_FIELD(GameData, m_collectSound, Pub)
        .TORVO_RT_FIELD(GameData, m_collectEffect, Pub)
        .TORVO_RT_FIELD(GameData, m_cakeRaceTable, Pub)
        .TORVO_RT_FIELD(GameData, m_cakeRaceTableText, Pub)
        .TORVO_RT_FIELD(GameData, m_raceCakePrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_raceFinishSound, Pub)
        .TORVO_RT_FIELD(GameData, m_motorWheelLoop, Pub)
        .TORVO_RT_FIELD(GameData, m_wheelSpinLoop, Pub)
        .TORVO_RT_FIELD(GameData, m_wheelSpinStart, Pub)
        .TORVO_RT_FIELD(GameData, m_rollingWheelSoundA, Pub)
        .TORVO_RT_FIELD(GameData, m_rollingWheelSoundB, Pub)
        .TORVO_RT_FIELD(GameData, m_rollingWheelSoundC, Pub)
        .TORVO_RT_FIELD(GameData, m_captureSound, Pub)
        .TORVO_RT_FIELD(GameData, m_bonusPopSound, Pub)
        .TORVO_RT_FIELD(GameData, m_bonusBurst, Pub)
        .TORVO_RT_FIELD(GameData, m_impactSoundsC, Pub)
        .TORVO_RT_FIELD(GameData, m_breakForceClass0, Pub)
        .TORVO_RT_FIELD(GameData, m_breakForceClass1, Pub)
        .TORVO_RT_FIELD(GameData, m_breakForceClass2, Pub)
        .TORVO_RT_FIELD(GameData, m_breakForceClass3, Pub)
        .TORVO_RT_FIELD(GameData, m_breakForceClass4, Pub)
        .TORVO_RT_FIELD(GameData, m_boostFactor, Pub)
        .TORVO_RT_FIELD(GameData, m_defaultCollectibleTarget, Pub)
        .TORVO_RT_FIELD(GameData, m_dailyPromptPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_rewardPopupPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_introTrailEffect, Pub)
        .TORVO_RT_FIELD(GameData, m_introPlacementEffect, Pub)
        .TORVO_RT_FIELD(GameData, m_stockIntroPresenter, Pub)
        .TORVO_RT_FIELD(GameData, m_buildScreenPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_challengePopupFirst, Pub)
        .TORVO_RT_FIELD(GameData, m_challengePopupSecond, Pub)
        .TORVO_RT_FIELD(GameData, m_videoCompanionPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_notificationPromptPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_partMoods, Pub)
        .TORVO_RT_FIELD(GameData, m_soundTable, Pub)
        .TORVO_RT_FIELD(GameData, m_topBarPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_dailyChallengeDialogPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_videoUnavailableDialogPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_videoFailedDialogPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_challengePrefabs, Pub)
        .TORVO_RT_FIELD(GameData, m_purchaseDialogPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_simplePurchaseDialogPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_specialOfferDialogPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_attractorEffect, Pub)
        .TORVO_RT_FIELD(GameData, m_glueMarkerA, Pub)
        .TORVO_RT_FIELD(GameData, m_glueMarkerB, Pub)
        .TORVO_RT_FIELD(GameData, m_rewardItems, Pub)
        .TORVO_RT_FIELD(GameData, m_rewardBoxOpenerPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_rewardBoxCatalogPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_boxPrefabs, Pub)
        .TORVO_RT_FIELD(GameData, m_boxUnlockDialogPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_wheelTickSounds, Pub)
        .TORVO_RT_FIELD(GameData, m_wheelHolderSound, Pub)
        .TORVO_RT_FIELD(GameData, m_wheelPartRevealSound, Pub)
        .TORVO_RT_FIELD(GameData, m_wheelDialogSound, Pub)
        .TORVO_RT_FIELD(GameData, m_boxStepSoundsA, Pub)
        .TORVO_RT_FIELD(GameData, m_boxStepSoundsB, Pub)
        .TORVO_RT_FIELD(GameData, m_boxStepSoundsC, Pub)
        .TORVO_RT_FIELD(GameData, m_boxStepSoundsD, Pub)
        .TORVO_RT_FIELD(GameData, m_boxStepSoundsE, Pub)
        .TORVO_RT_FIELD(GameData, m_boxEventSoundsA, Pub)
        .TORVO_RT_FIELD(GameData, m_boxEventSoundsB, Pub)
        .TORVO_RT_FIELD(GameData, m_boxEventSoundsC, Pub)
        .TORVO_RT_FIELD(GameData, m_challengeVariants, Pub)
        .TORVO_RT_FIELD(GameData, m_challengePieces, Pub)
        .TORVO_RT_FIELD(GameData, m_windFanStart, Pub)
        .TORVO_RT_FIELD(GameData, m_windFanLoop, Pub)
        .TORVO_RT_FIELD(GameData, m_levelOverlayPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_socialLoginDialog, Pub)
        .TORVO_RT_FIELD(GameData, m_socialProfileDialog, Pub)
        .TORVO_RT_FIELD(GameData, m_unlockSound, Pub)
        .TORVO_RT_FIELD(GameData, m_referenceValue, Pub)
        .TORVO_RT_FIELD(GameData, m_defaultLevelCount, Pub)
        .TORVO_RT_FIELD(GameData, m_partRatingsText, Pub)
        .TORVO_RT_FIELD(GameData, m_partRatings,
               rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(GameData, m_rowUnlockSound, Pub)
        .TORVO_RT_FIELD(GameData, m_partButtonSound, Pub)
        .TORVO_RT_FIELD(GameData, m_levelTable, Pub)
        .TORVO_RT_FIELD(GameData, m_featuredPartDialogPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_rowOfferPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_lockedPopupPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_revealPointerPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_revealPuffPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_partOrderText, Pub)
        .TORVO_RT_FIELD(GameData, m_partPickerPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_rarityEffectTier1, Pub)
        .TORVO_RT_FIELD(GameData, m_rarityEffectTier2, Pub)
        .TORVO_RT_FIELD(GameData, m_rarityEffectTier3, Pub)
        .TORVO_RT_FIELD(GameData, m_partTagSoundA, Pub)
        .TORVO_RT_FIELD(GameData, m_partTagSoundB, Pub)
        .TORVO_RT_FIELD(GameData, m_partTagSoundList, Pub)
        .TORVO_RT_FIELD(GameData, m_menuSkeletonSound, Pub)
        .TORVO_RT_FIELD(GameData, m_cakeRaceUnlockPopupPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_finishShotPrefab, Pub)
        .TORVO_RT_FIELD(GameData, m_partUnlockTables, Pub)
        .constructor<&GameData::Ctor>()
        .TORVO_RT_METHOD(GameData, OnEnable)
        .TORVO_RT_METHOD(GameData, GetPartRatings)
        .TORVO_RT_METHOD(GameData, GetPartTypeByName)
        .TORVO_RT_METHOD(GameData, FindLevelReference)
        .TORVO_RT_METHOD(GameData, Awake)
        .TORVO_RT_METHOD(GameData, get_Index)
        .TORVO_RT_METHOD(GameData, set_Index)
        .TORVO_RT_METHOD(GameData, GetPartPrefab)
        .TORVO_RT_METHOD(GameData, GetCustomPartSet)
        .TORVO_RT_METHOD(GameData, GetPart)
        .TORVO_RT_METHOD(GameData, GetCustomPart)
        .TORVO_RT_METHOD(GameData, GetCustomPartIndex)
        .TORVO_RT_METHOD(GameData, GetPartMood);
}
