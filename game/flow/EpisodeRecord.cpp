#include "game/flow/EpisodeRecord.h"

#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/render/level/LevelReference.h"
#include "platform/runtime/ClassBuilder.h"

void EpisodeRecord::Ctor()
{
    MonoBehaviour::Ctor();
    m_name = m_identifier = m_numberText = rt::StringNew("");
    m_enabledFlag = true;
    m_musicA = rt::NewObject<BundleAssetReference>();
    m_musicB = rt::NewObject<BundleAssetReference>();
    m_levels = rt::NewObject<rt::List<LevelReference*>>();
    m_pageStarRequirements = rt::NewObject<rt::List<int32_t>>();
}

void EpisodeRecord::RegisterClass(rt::Image* image)
{
    using E = EpisodeRecord;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<E, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "EpisodeRecord",
                                                    rt::TypeAttr::Public)
        .field("m_name", &E::m_name, Pub)
        .field("m_identifier", &E::m_identifier, Pub)
        .field("m_numberText", &E::m_numberText, Pub)
        .field("m_objectA", &E::m_objectA, Pub)
        .field("m_objectB", &E::m_objectB, Pub)
        .field("m_objectC", &E::m_objectC, Pub)
        .field("m_musicOverride", &E::m_musicOverride, Pub)
        .field("m_musicA", &E::m_musicA, Pub)
        .field("m_flag", &E::m_flag, Pub)
        .field("m_musicB", &E::m_musicB, Pub)
        .field("m_levelCount", &E::m_levelCount, Pub)
        .field("m_enabledFlag", &E::m_enabledFlag, Pub)
        .field("m_alternateScene", &E::m_alternateScene, Pub)
        .field("m_levels", &E::m_levels, Pub)
        .field("m_pageStarRequirements", &E::m_pageStarRequirements, Pub)
        .field("m_lastLevelAchievement", &E::m_lastLevelAchievement, Pub)
        .field("m_allStarsAchievement", &E::m_allStarsAchievement, Pub)
        .field("m_bonusStarsAchievement", &E::m_bonusStarsAchievement, Pub)
        .constructor<&E::Ctor>()
        .method<&E::get_Name>("get_Name")
        .method<&E::get_Identifier>("get_Identifier")
        .method<&E::get_NumberText>("get_NumberText")
        .method<&E::get_LevelCount>("get_LevelCount")
        .method<&E::get_MusicOverride>("get_MusicOverride")
        .method<&E::get_Flag>("get_Flag")
        .method<&E::get_AlternateScene>("get_AlternateScene")
        .method<&E::get_Levels>("get_Levels")
        .method<&E::get_MusicA>("get_MusicA")
        .method<&E::get_MusicB>("get_MusicB")
        .method<&E::get_ObjectA>("get_ObjectA")
        .method<&E::get_ObjectB>("get_ObjectB")
        .method<&E::get_ObjectC>("get_ObjectC")
        .method<&E::get_EnabledFlag>("get_EnabledFlag")
        .method<&E::get_PageStarRequirements>("get_PageStarRequirements");
}
