/*
 * Sets the starting values of one episode's data and describes the class to the runtime. The
 * constructor gives the name texts, music references and lists empty objects, so the plain getters
 * in the header have an object to return before other values are stored. RegisterClass then lists
 * every field as public, with the constructor and the getters. No code here checks the values or
 * combines them.
 */
#include "game/flow/EpisodeRecord.h"

#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/render/level/LevelReference.h"
#include "platform/runtime/ClassBuilder.h"

void EpisodeRecord::Ctor()
{
    MonoBehaviour::Ctor();
    // One empty string is shared by all three texts; storing a new text in one field replaces only
    // that field's pointer. The three achievement texts get no value here.
    m_name = m_identifier = m_numberText = rt::StringNew("");
    m_enabledFlag = true;
    m_musicA = rt::NewObject<BundleAssetReference>();
    m_musicB = rt::NewObject<BundleAssetReference>();
    // This list and m_levelCount are independent: adding a level to the list does not change the
    // declared count.
    m_levels = rt::NewObject<rt::List<LevelReference*>>();
    m_pageStarRequirements = rt::NewObject<rt::List<int32_t>>();
}

void EpisodeRecord::RegisterClass(rt::Image* image)
{
    using E = EpisodeRecord;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<E, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "EpisodeRecord",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_FIELD(E, m_name, Pub)
        .TORVO_RT_FIELD(E, m_identifier, Pub)
        .TORVO_RT_FIELD(E, m_numberText, Pub)
        .TORVO_RT_FIELD(E, m_objectA, Pub)
        .TORVO_RT_FIELD(E, m_objectB, Pub)
        .TORVO_RT_FIELD(E, m_objectC, Pub)
        .TORVO_RT_FIELD(E, m_musicOverride, Pub)
        .TORVO_RT_FIELD(E, m_musicA, Pub)
        .TORVO_RT_FIELD(E, m_flag, Pub)
        .TORVO_RT_FIELD(E, m_musicB, Pub)
        .TORVO_RT_FIELD(E, m_levelCount, Pub)
        .TORVO_RT_FIELD(E, m_enabledFlag, Pub)
        .TORVO_RT_FIELD(E, m_alternateScene, Pub)
        .TORVO_RT_FIELD(E, m_levels, Pub)
        .TORVO_RT_FIELD(E, m_pageStarRequirements, Pub)
        .TORVO_RT_FIELD(E, m_lastLevelAchievement, Pub)
        .TORVO_RT_FIELD(E, m_allStarsAchievement, Pub)
        .TORVO_RT_FIELD(E, m_bonusStarsAchievement, Pub)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, get_Name)
        .TORVO_RT_METHOD(E, get_Identifier)
        .TORVO_RT_METHOD(E, get_NumberText)
        .TORVO_RT_METHOD(E, get_LevelCount)
        .TORVO_RT_METHOD(E, get_MusicOverride)
        .TORVO_RT_METHOD(E, get_Flag)
        .TORVO_RT_METHOD(E, get_AlternateScene)
        .TORVO_RT_METHOD(E, get_Levels)
        .TORVO_RT_METHOD(E, get_MusicA)
        .TORVO_RT_METHOD(E, get_MusicB)
        .TORVO_RT_METHOD(E, get_ObjectA)
        .TORVO_RT_METHOD(E, get_ObjectB)
        .TORVO_RT_METHOD(E, get_ObjectC)
        .TORVO_RT_METHOD(E, get_EnabledFlag)
        .TORVO_RT_METHOD(E, get_PageStarRequirements);
}
