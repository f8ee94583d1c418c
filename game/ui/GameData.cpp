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

void LevelSetRecord::Ctor(rt::String* key, rt::String* levelName)
{
    m_key = key;
    m_levelName = levelName;
    m_starValue = 3;
}

void LevelSetCollection::Ctor()
{
    m_records = rt::NewObject<rt::List<LevelSetRecord*>>();
}

LevelSetRecord* LevelSetCollection::FindRecord(rt::String* key)
{
    const int32_t index = IndexOf(key);
    return index >= 0 ? m_records->get_Item(index) : nullptr;
}

int32_t LevelSetCollection::IndexOf(rt::String* key)
{
    for (int32_t i = 0; key != nullptr && i < m_records->get_Count(); ++i)
        if (LevelSetRecord* record = m_records->get_Item(i);
            record != nullptr && rt::StringEquals(record->m_key, key))
            return i;
    return -1;
}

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
    m_breakForceClass0 = kDefaultBreakForces[0];
    m_breakForceClass1 = kDefaultBreakForces[1];
    m_breakForceClass2 = kDefaultBreakForces[2];
    m_breakForceClass3 = kDefaultBreakForces[3];
    m_breakForceClass4 = kDefaultBreakForces[4];
    m_boostFactor = kDefaultBoostFactor;
}

BasePart* GameData::GetPartPrefab(int32_t partType)
{
    for (int32_t i = 0; i < m_partPrefabs->get_Count(); ++i)
        if (BasePart* part = m_partPrefabs->get_Item(i);
            !TorvoEngine::Object::RtIsNull(part) && part->m_partType == partType)
            return part;
    return nullptr;
}

bool GameData::PlayPurchaseSound()
{
    AudioManager* audio = Singleton<AudioManager>::get_Instance();
    if (TorvoEngine::Object::RtIsNull(audio) || !TorvoEngine::Object::op_Implicit(m_purchaseSound))
        return false;
    if (auto* prefab = rt::As<TorvoEngine::GameObject>(m_purchaseSound))
        return TorvoEngine::Object::op_Implicit(audio->SpawnOneShot(prefab));
    if (auto* clip = rt::As<TorvoEngine::AudioClip>(m_purchaseSound))
        return audio->Play(clip);
    return false;
}

LevelPackEntry* GameData::FindLevelReference(rt::String* id)
{
    return TorvoEngine::Object::op_Implicit(m_levelTable) ? m_levelTable->Find(id) : nullptr;
}

int32_t GameData::GetPartTypeByName(rt::String* name)
{
    if (name == nullptr)
        return 0;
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

PartRatings* GameData::GetPartRatings(int32_t partType)
{
    PartRatings* ratings = nullptr;
    if (m_partRatings != nullptr && m_partRatings->TryGetValue(partType, &ratings))
        return ratings;
    return nullptr;
}

void GameData::OnEnable()
{
    m_partRatings = rt::NewObject<rt::Dictionary<int32_t, PartRatings*>>();
    if (!TorvoEngine::Object::op_Implicit(m_partRatingsText))
        return;
    const std::string text = rt::StringToUtf8(m_partRatingsText->get_text());
    auto split = [](const std::string& whole, char separator)
    {
        std::vector<std::string> pieces;
        size_t start = 0;
        while (start <= whole.size())
        {
            const size_t end = std::min(whole.find(separator, start), whole.size());
            if (end > start)
                pieces.push_back(whole.substr(start, end - start));
            start = end + 1;
        }
        return pieces;
    };
    const std::vector<std::string> lines = split(text, '\n');
    for (size_t i = 1; i < lines.size(); ++i) // the first line is the header
    {
        const std::vector<std::string> pieces = split(lines[i], ' ');
        if (pieces.size() < 3)
            continue;
        rt::String* typeName = rt::StringTrim(rt::StringNew(pieces[0].c_str()));
        if (rt::StringLength(typeName) == 0)
            continue;
        const int32_t partType = GetPartTypeByName(typeName);
        if (partType == 0)
            continue;
        auto* ratings = rt::NewObject<PartRatings>();
        ratings->m_first = rt::SingleParse(rt::StringNew(pieces[1].c_str()), true);
        ratings->m_second = rt::SingleParse(rt::StringNew(pieces[2].c_str()), true);
        m_partRatings->set_Item(partType, ratings);
    }
}

PartMoodRecord* GameData::GetPartMood(int32_t partKind)
{
    for (int32_t i = 0; m_partMoods != nullptr && i < m_partMoods->get_Count(); ++i)
        if (PartMoodRecord* record = m_partMoods->get_Item(i); record != nullptr && record->m_partKind == partKind)
            return record;
    return nullptr;
}

CustomPartSet* GameData::GetCustomPartSet(int32_t partType)
{
    if (partType == 42 && !GameProgress::HasKey(rt::StringNew(kPart42VariantsKey), 1, nullptr))
        return nullptr;
    for (int32_t i = 0; i < m_customPartSets->get_Count(); ++i)
        if (CustomPartSet* set = m_customPartSets->get_Item(i); set != nullptr && set->m_partType == partType)
            return set;
    return nullptr;
}

BasePart* GameData::GetPart(int32_t partType, int32_t variant)
{
    if (variant <= 0)
        return GetPartPrefab(partType);
    CustomPartSet* set = GetCustomPartSet(partType);
    if (set == nullptr || variant > set->m_variants->get_Count())
        return nullptr;
    return set->m_variants->get_Item(variant - 1);
}

int32_t GameData::GetCustomPartIndex(int32_t partType, rt::String* name)
{
    if (BasePart* standard = GetPartPrefab(partType);
        standard != nullptr && rt::StringEquals(standard->get_name(), name))
        return 0;
    CustomPartSet* set = GetCustomPartSet(partType);
    for (int32_t i = 0; set != nullptr && set->m_variants != nullptr && i < set->m_variants->get_Count(); ++i)
        if (BasePart* part = set->m_variants->get_Item(i);
            !TorvoEngine::Object::RtIsNull(part) && rt::StringEquals(part->get_name(), name))
            return i + 1;
    return -1;
}

void GameData::Awake()
{
    m_index = 0;
}

namespace
{
// The level names of a set's records; the selector, when given, takes each record's name.
rt::List<rt::String*>* SetLevelNames(LevelSetCollection* set, ProgressLevelNameSelector* selector = nullptr)
{
    auto* names = rt::NewObject<rt::List<rt::String*>>();
    rt::List<LevelSetRecord*>* records = set == nullptr ? nullptr : set->m_records;
    for (int32_t i = 0; records != nullptr && i < records->get_Count(); ++i)
        if (LevelSetRecord* record = records->get_Item(i); record != nullptr)
            names->Add(selector != nullptr ? selector->Invoke(record) : record->get_LevelName());
    return names;
}

GameData* ProgressData()
{
    GameProgress* progress = GameProgress::s_instance;
    if (TorvoEngine::Object::RtIsNull(progress) || TorvoEngine::Object::RtIsNull(progress->m_gameData))
        return nullptr;
    return progress->m_gameData;
}
} // namespace

rt::List<rt::String*>* GameData::GetEpisodeLevelNames(int32_t episode)
{
    if (m_episodes == nullptr || episode < 0 || episode >= m_episodes->get_Count())
        return nullptr;
    EpisodeRecord* record = m_episodes->get_Item(episode);
    if (TorvoEngine::Object::RtIsNull(record))
        return nullptr;
    auto* names = rt::NewObject<rt::List<rt::String*>>();
    rt::List<LevelReference*>* levels = record->get_Levels();
    for (int32_t i = 0; levels != nullptr && i < levels->get_Count(); ++i)
        if (LevelReference* level = levels->get_Item(i); level != nullptr)
            names->Add(level->get_LevelName());
    return names;
}

ProgressLevelLists* GameData::GetProgressLevelLists()
{
    auto* lists = rt::NewObject<ProgressLevelLists>();
    lists->m_episodes = rt::NewObject<rt::List<rt::List<rt::String*>*>>();
    for (int32_t e = 0; m_episodes != nullptr && e < m_episodes->get_Count(); ++e)
        if (rt::List<rt::String*>* names = GetEpisodeLevelNames(e); names != nullptr)
            lists->m_episodes->Add(names);
    lists->m_sandbox = SetLevelNames(m_setB);
    // The sandbox list's identifiers and item counts (each record's key and star value) for the cloud sync.
    lists->m_sandboxIds = rt::NewObject<rt::List<rt::String*>>();
    lists->m_sandboxItemCounts = rt::NewObject<rt::List<int32_t>>();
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

ProgressLevelLists* GameData::LevelListsOfProgress()
{
    GameData* data = ProgressData();
    return data == nullptr ? nullptr : data->GetProgressLevelLists();
}

rt::List<rt::String*>* GameData::EpisodeLevelNamesOfProgress(int32_t episode)
{
    GameData* data = ProgressData();
    return data == nullptr ? nullptr : data->GetEpisodeLevelNames(episode);
}

void PartRatings::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<PartRatings>(image, game::kGameNamespace, "PartRatings",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_first", &PartRatings::m_first, rt::FieldAttr::Public)
        .field("m_second", &PartRatings::m_second, rt::FieldAttr::Public)
        .constructor<&PartRatings::Ctor>();
}

void GameData::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    PartRatings::RegisterClass(image);
    rt::ClassBuilder<LevelSetRecord>(image, game::kGameNamespace, "LevelSetRecord",
                                     rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_key", &LevelSetRecord::m_key, Pub)
        .field("m_levelName", &LevelSetRecord::m_levelName, Pub)
        .field("m_starValue", &LevelSetRecord::m_starValue, Pub)
        .field("m_assetPath", &LevelSetRecord::m_assetPath, Pub)
        .constructor<&LevelSetRecord::Ctor>()
        .method<&LevelSetRecord::get_Key>("get_Key")
        .method<&LevelSetRecord::get_StarValue>("get_StarValue")
        .method<&LevelSetRecord::get_LevelName>("get_LevelName");
    rt::ClassBuilder<LevelSetCollection>(image, game::kGameNamespace, "LevelSetCollection",
                                         rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_records", &LevelSetCollection::m_records, Pub)
        .constructor<&LevelSetCollection::Ctor>()
        .method<&LevelSetCollection::FindRecord>("FindRecord")
        .method<&LevelSetCollection::IndexOf>("IndexOf");
    rt::ClassOf<Singleton<GameData>>();
    rt::ClassBuilder<GameData, Singleton<GameData>>(image, game::kGameNamespace, "GameData",
                                                    rt::TypeAttr::Public)
        .field("m_index", &GameData::m_index, Pub)
        .field("m_episodes", &GameData::m_episodes, Pub)
        .field("m_setA", &GameData::m_setA, Pub)
        .field("m_setB", &GameData::m_setB, Pub)
        .field("m_promptPrefab", &GameData::m_promptPrefab, Pub)
        .field("m_audioSettings", &GameData::m_audioSettings, Pub)
        .field("m_partRemovalEffect", &GameData::m_partRemovalEffect, Pub)
        .field("m_partPrefabs", &GameData::m_partPrefabs, Pub)
        .field("m_customPartSets", &GameData::m_customPartSets, Pub)
        .field("m_themeSounds", &GameData::m_themeSounds, Pub)
        .field("m_contraptionPrefab", &GameData::m_contraptionPrefab, Pub)
        .field("m_levelPrefabB", &GameData::m_levelPrefabB, Pub)
        .field("m_dessertPrefabs", &GameData::m_dessertPrefabs, Pub)
        .field("m_dessertCollectSound", &GameData::m_dessertCollectSound, Pub)
        .field("m_shopCollectibles", &GameData::m_shopCollectibles, Pub)
        .field("m_purchaseSound", &GameData::m_purchaseSound, Pub)
        .field("m_goalIconPart36", &GameData::m_goalIconPart36, Pub)
        .field("m_goalIconPart42", &GameData::m_goalIconPart42, Pub)
        .field("m_goalIcon", &GameData::m_goalIcon, Pub)
        .field("m_engineSoundA", &GameData::m_engineSoundA, Pub)
        .field("m_engineSoundB", &GameData::m_engineSoundB, Pub)
        .field("m_engineSoundC", &GameData::m_engineSoundC, Pub)
        .field("m_engineSoundD", &GameData::m_engineSoundD, Pub)
        .field("m_counterHintIntroPrefab", &GameData::m_counterHintIntroPrefab, Pub)
        .field("m_hintBubblePrefab", &GameData::m_hintBubblePrefab, Pub)
        .field("m_canopyCloseSound", &GameData::m_canopyCloseSound, Pub)
        .field("m_canopyOpenSound", &GameData::m_canopyOpenSound, Pub)
        .field("m_pageTurnSound", &GameData::m_pageTurnSound, Pub)
        .field("m_refusalSound", &GameData::m_refusalSound, Pub)
        .field("m_rotateSound", &GameData::m_rotateSound, Pub)
        .field("m_pickUpSound", &GameData::m_pickUpSound, Pub)
        .field("m_dropSound", &GameData::m_dropSound, Pub)
        .field("m_glueSound", &GameData::m_glueSound, Pub)
        .field("m_boostSound", &GameData::m_boostSound, Pub)
        .field("m_coreComponentSound", &GameData::m_coreComponentSound, Pub)
        .field("m_coreAttachmentSound", &GameData::m_coreAttachmentSound, Pub)
        .field("m_boostEffectPrefab", &GameData::m_boostEffectPrefab, Pub)
        .field("m_singleEffect1", &GameData::m_singleEffect1, Pub)
        .field("m_singleEffect2", &GameData::m_singleEffect2, Pub)
        .field("m_singleEffect3", &GameData::m_singleEffect3, Pub)
        .field("m_completionSoundA", &GameData::m_completionSoundA, Pub)
        .field("m_completionSoundB", &GameData::m_completionSoundB, Pub)
        .field("m_starSounds", &GameData::m_starSounds, Pub)
        .field("m_resultJingles", &GameData::m_resultJingles, Pub)
        .field("m_bonusUnlockSound", &GameData::m_bonusUnlockSound, Pub)
        .field("m_setUnlockSound", &GameData::m_setUnlockSound, Pub)
        .field("m_coinSounds", &GameData::m_coinSounds, Pub)
        .field("m_collectionRewardSounds", &GameData::m_collectionRewardSounds, Pub)
        .field("m_milestones", &GameData::m_milestones, Pub)
        .field("m_propellerLoopA", &GameData::m_propellerLoopA, Pub)
        .field("m_propellerLoopB", &GameData::m_propellerLoopB, Pub)
        .field("m_propellerLoopC", &GameData::m_propellerLoopC, Pub)
        .field("m_impactLightA", &GameData::m_impactLightA, Pub)
        .field("m_impactHeavyA", &GameData::m_impactHeavyA, Pub)
        .field("m_impactLightB", &GameData::m_impactLightB, Pub)
        .field("m_impactHeavyB", &GameData::m_impactHeavyB, Pub)
        .field("m_detachSoundsA", &GameData::m_detachSoundsA, Pub)
        .field("m_detachSoundsB", &GameData::m_detachSoundsB, Pub)
        .field("m_rollingSounds", &GameData::m_rollingSounds, Pub)
        .field("m_detachEffectCore", &GameData::m_detachEffectCore, Pub)
        .field("m_detachEffect", &GameData::m_detachEffect, Pub)
        .field("m_dustEffect", &GameData::m_dustEffect, Pub)
        .field("m_sparkleEffect", &GameData::m_sparkleEffect, Pub)
        .field("m_highlightEffect", &GameData::m_highlightEffect, Pub)
        .field("m_popSounds", &GameData::m_popSounds, Pub)
        .field("m_popSound", &GameData::m_popSound, Pub)
        .field("m_popEffect", &GameData::m_popEffect, Pub)
        .field("m_birdWakeSound", &GameData::m_birdWakeSound, Pub)
        .field("m_birdLaunchSound", &GameData::m_birdLaunchSound, Pub)
        .field("m_propBreakSounds", &GameData::m_propBreakSounds, Pub)
        .field("m_propImpactLightA", &GameData::m_propImpactLightA, Pub)
        .field("m_propImpactHeavyA", &GameData::m_propImpactHeavyA, Pub)
        .field("m_propImpactLightB", &GameData::m_propImpactLightB, Pub)
        .field("m_propImpactHeavyB", &GameData::m_propImpactHeavyB, Pub)
        .field("m_chainSound", &GameData::m_chainSound, Pub)
        .field("m_debrisSound", &GameData::m_debrisSound, Pub)
        .field("m_springSoundsA", &GameData::m_springSoundsA, Pub)
        .field("m_springSoundsB", &GameData::m_springSoundsB, Pub)
        .field("m_springSound", &GameData::m_springSound, Pub)
        .field("m_pistonExtendSound", &GameData::m_pistonExtendSound, Pub)
        .field("m_pistonExtendSoundAlt", &GameData::m_pistonExtendSoundAlt, Pub)
        .field("m_pistonRetractSound", &GameData::m_pistonRetractSound, Pub)
        .field("m_toggleSound", &GameData::m_toggleSound, Pub)
        .field("m_grappleLaunchSound", &GameData::m_grappleLaunchSound, Pub)
        .field("m_grappleAttachSound", &GameData::m_grappleAttachSound, Pub)
        .field("m_grappleSnapSound", &GameData::m_grappleSnapSound, Pub)
        .field("m_grappleReleaseSound", &GameData::m_grappleReleaseSound, Pub)
        .field("m_grappleReelSound", &GameData::m_grappleReelSound, Pub)
        .field("m_grappleReadySound", &GameData::m_grappleReadySound, Pub)
        .field("m_switchSound", &GameData::m_switchSound, Pub)
        .field("m_decouplerSound", &GameData::m_decouplerSound, Pub)
        .field("m_rollingPartSound", &GameData::m_rollingPartSound, Pub)
        .field("m_switchReleaseSound", &GameData::m_switchReleaseSound, Pub)
        .field("m_bombLaunchSounds", &GameData::m_bombLaunchSounds, Pub)
        .field("m_explosionSound", &GameData::m_explosionSound, Pub)
        .field("m_collectSound", &GameData::m_collectSound, Pub)
        .field("m_collectEffect", &GameData::m_collectEffect, Pub)
        .field("m_cakeRaceTable", &GameData::m_cakeRaceTable, Pub)
        .field("m_cakeRaceTableText", &GameData::m_cakeRaceTableText, Pub)
        .field("m_raceCakePrefab", &GameData::m_raceCakePrefab, Pub)
        .field("m_raceFinishSound", &GameData::m_raceFinishSound, Pub)
        .field("m_motorWheelLoop", &GameData::m_motorWheelLoop, Pub)
        .field("m_wheelSpinLoop", &GameData::m_wheelSpinLoop, Pub)
        .field("m_wheelSpinStart", &GameData::m_wheelSpinStart, Pub)
        .field("m_rollingWheelSoundA", &GameData::m_rollingWheelSoundA, Pub)
        .field("m_rollingWheelSoundB", &GameData::m_rollingWheelSoundB, Pub)
        .field("m_rollingWheelSoundC", &GameData::m_rollingWheelSoundC, Pub)
        .field("m_captureSound", &GameData::m_captureSound, Pub)
        .field("m_bonusPopSound", &GameData::m_bonusPopSound, Pub)
        .field("m_bonusBurst", &GameData::m_bonusBurst, Pub)
        .field("m_impactSoundsC", &GameData::m_impactSoundsC, Pub)
        .field("m_breakForceClass0", &GameData::m_breakForceClass0, Pub)
        .field("m_breakForceClass1", &GameData::m_breakForceClass1, Pub)
        .field("m_breakForceClass2", &GameData::m_breakForceClass2, Pub)
        .field("m_breakForceClass3", &GameData::m_breakForceClass3, Pub)
        .field("m_breakForceClass4", &GameData::m_breakForceClass4, Pub)
        .field("m_boostFactor", &GameData::m_boostFactor, Pub)
        .field("m_defaultCollectibleTarget", &GameData::m_defaultCollectibleTarget, Pub)
        .field("m_dailyPromptPrefab", &GameData::m_dailyPromptPrefab, Pub)
        .field("m_rewardPopupPrefab", &GameData::m_rewardPopupPrefab, Pub)
        .field("m_introTrailEffect", &GameData::m_introTrailEffect, Pub)
        .field("m_introPlacementEffect", &GameData::m_introPlacementEffect, Pub)
        .field("m_stockIntroPresenter", &GameData::m_stockIntroPresenter, Pub)
        .field("m_buildScreenPrefab", &GameData::m_buildScreenPrefab, Pub)
        .field("m_challengePopupFirst", &GameData::m_challengePopupFirst, Pub)
        .field("m_challengePopupSecond", &GameData::m_challengePopupSecond, Pub)
        .field("m_videoCompanionPrefab", &GameData::m_videoCompanionPrefab, Pub)
        .field("m_notificationPromptPrefab", &GameData::m_notificationPromptPrefab, Pub)
        .field("m_partMoods", &GameData::m_partMoods, Pub)
        .field("m_soundTable", &GameData::m_soundTable, Pub)
        .field("m_topBarPrefab", &GameData::m_topBarPrefab, Pub)
        .field("m_dailyChallengeDialogPrefab", &GameData::m_dailyChallengeDialogPrefab, Pub)
        .field("m_videoUnavailableDialogPrefab", &GameData::m_videoUnavailableDialogPrefab, Pub)
        .field("m_videoFailedDialogPrefab", &GameData::m_videoFailedDialogPrefab, Pub)
        .field("m_challengePrefabs", &GameData::m_challengePrefabs, Pub)
        .field("m_purchaseDialogPrefab", &GameData::m_purchaseDialogPrefab, Pub)
        .field("m_simplePurchaseDialogPrefab", &GameData::m_simplePurchaseDialogPrefab, Pub)
        .field("m_specialOfferDialogPrefab", &GameData::m_specialOfferDialogPrefab, Pub)
        .field("m_attractorEffect", &GameData::m_attractorEffect, Pub)
        .field("m_glueMarkerA", &GameData::m_glueMarkerA, Pub)
        .field("m_glueMarkerB", &GameData::m_glueMarkerB, Pub)
        .field("m_rewardItems", &GameData::m_rewardItems, Pub)
        .field("m_rewardBoxOpenerPrefab", &GameData::m_rewardBoxOpenerPrefab, Pub)
        .field("m_rewardBoxCatalogPrefab", &GameData::m_rewardBoxCatalogPrefab, Pub)
        .field("m_boxPrefabs", &GameData::m_boxPrefabs, Pub)
        .field("m_boxUnlockDialogPrefab", &GameData::m_boxUnlockDialogPrefab, Pub)
        .field("m_wheelTickSounds", &GameData::m_wheelTickSounds, Pub)
        .field("m_wheelHolderSound", &GameData::m_wheelHolderSound, Pub)
        .field("m_wheelPartRevealSound", &GameData::m_wheelPartRevealSound, Pub)
        .field("m_wheelDialogSound", &GameData::m_wheelDialogSound, Pub)
        .field("m_boxStepSoundsA", &GameData::m_boxStepSoundsA, Pub)
        .field("m_boxStepSoundsB", &GameData::m_boxStepSoundsB, Pub)
        .field("m_boxStepSoundsC", &GameData::m_boxStepSoundsC, Pub)
        .field("m_boxStepSoundsD", &GameData::m_boxStepSoundsD, Pub)
        .field("m_boxStepSoundsE", &GameData::m_boxStepSoundsE, Pub)
        .field("m_boxEventSoundsA", &GameData::m_boxEventSoundsA, Pub)
        .field("m_boxEventSoundsB", &GameData::m_boxEventSoundsB, Pub)
        .field("m_boxEventSoundsC", &GameData::m_boxEventSoundsC, Pub)
        .field("m_challengeVariants", &GameData::m_challengeVariants, Pub)
        .field("m_challengePieces", &GameData::m_challengePieces, Pub)
        .field("m_windFanStart", &GameData::m_windFanStart, Pub)
        .field("m_windFanLoop", &GameData::m_windFanLoop, Pub)
        .field("m_levelOverlayPrefab", &GameData::m_levelOverlayPrefab, Pub)
        .field("m_socialLoginDialog", &GameData::m_socialLoginDialog, Pub)
        .field("m_socialProfileDialog", &GameData::m_socialProfileDialog, Pub)
        .field("m_unlockSound", &GameData::m_unlockSound, Pub)
        .field("m_referenceValue", &GameData::m_referenceValue, Pub)
        .field("m_defaultLevelCount", &GameData::m_defaultLevelCount, Pub)
        .field("m_partRatingsText", &GameData::m_partRatingsText, Pub)
        .field("m_partRatings", &GameData::m_partRatings,
               rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .field("m_rowUnlockSound", &GameData::m_rowUnlockSound, Pub)
        .field("m_partButtonSound", &GameData::m_partButtonSound, Pub)
        .field("m_levelTable", &GameData::m_levelTable, Pub)
        .field("m_featuredPartDialogPrefab", &GameData::m_featuredPartDialogPrefab, Pub)
        .field("m_rowOfferPrefab", &GameData::m_rowOfferPrefab, Pub)
        .field("m_lockedPopupPrefab", &GameData::m_lockedPopupPrefab, Pub)
        .field("m_revealPointerPrefab", &GameData::m_revealPointerPrefab, Pub)
        .field("m_revealPuffPrefab", &GameData::m_revealPuffPrefab, Pub)
        .field("m_partOrderText", &GameData::m_partOrderText, Pub)
        .field("m_partPickerPrefab", &GameData::m_partPickerPrefab, Pub)
        .field("m_rarityEffectTier1", &GameData::m_rarityEffectTier1, Pub)
        .field("m_rarityEffectTier2", &GameData::m_rarityEffectTier2, Pub)
        .field("m_rarityEffectTier3", &GameData::m_rarityEffectTier3, Pub)
        .field("m_partTagSoundA", &GameData::m_partTagSoundA, Pub)
        .field("m_partTagSoundB", &GameData::m_partTagSoundB, Pub)
        .field("m_partTagSoundList", &GameData::m_partTagSoundList, Pub)
        .field("m_menuSkeletonSound", &GameData::m_menuSkeletonSound, Pub)
        .field("m_cakeRaceUnlockPopupPrefab", &GameData::m_cakeRaceUnlockPopupPrefab, Pub)
        .field("m_finishShotPrefab", &GameData::m_finishShotPrefab, Pub)
        .field("m_partUnlockTables", &GameData::m_partUnlockTables, Pub)
        .constructor<&GameData::Ctor>()
        .method<&GameData::OnEnable>("OnEnable")
        .method<&GameData::GetPartRatings>("GetPartRatings")
        .method<&GameData::GetPartTypeByName>("GetPartTypeByName")
        .method<&GameData::FindLevelReference>("FindLevelReference")
        .method<&GameData::Awake>("Awake")
        .method<&GameData::get_Index>("get_Index")
        .method<&GameData::set_Index>("set_Index")
        .method<&GameData::GetPartPrefab>("GetPartPrefab")
        .method<&GameData::GetCustomPartSet>("GetCustomPartSet")
        .method<&GameData::GetPart>("GetPart")
        .method<&GameData::GetCustomPart>("GetCustomPart")
        .method<&GameData::GetCustomPartIndex>("GetCustomPartIndex")
        .method<&GameData::GetPartMood>("GetPartMood");
}
