#include "game/ui/GameData.h"

#include "game/core/GameConstants.h"
#include "game/audio/GameAudioSettings.h"
#include "game/flow/EpisodeRecord.h"

void LevelSetRecord::Ctor(rt::String* key, rt::String* levelName)
{
    m_key = key;
    m_levelName = levelName;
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
        if (LevelSetRecord* record = m_records->get_Item(i); record != nullptr && rt::StringEquals(record->m_key, key))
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
}

void GameData::Awake()
{
    m_index = 0;
}

void GameData::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<LevelSetRecord>(image, game::kGameNamespace, "LevelSetRecord",
                                     rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_key", &LevelSetRecord::m_key, Pub)
        .field("m_levelName", &LevelSetRecord::m_levelName, Pub)
        .constructor<&LevelSetRecord::Ctor>()
        .method<&LevelSetRecord::get_Key>("get_Key")
        .method<&LevelSetRecord::get_LevelName>("get_LevelName");
    rt::ClassBuilder<LevelSetCollection>(image, game::kGameNamespace, "LevelSetCollection",
                                         rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_records", &LevelSetCollection::m_records, Pub)
        .constructor<&LevelSetCollection::Ctor>()
        .method<&LevelSetCollection::FindRecord>("FindRecord")
        .method<&LevelSetCollection::IndexOf>("IndexOf");
    rt::ClassOf<Singleton<GameData>>();
    rt::ClassBuilder<GameData, Singleton<GameData>>(image, game::kGameNamespace, "GameData", rt::TypeAttr::Public)
        .field("m_index", &GameData::m_index, Pub)
        .field("m_episodes", &GameData::m_episodes, Pub)
        .field("m_setA", &GameData::m_setA, Pub)
        .field("m_setB", &GameData::m_setB, Pub)
        .field("m_promptPrefab", &GameData::m_promptPrefab, Pub)
        .field("m_audioSettings", &GameData::m_audioSettings, Pub)
        .constructor<&GameData::Ctor>()
        .method<&GameData::Awake>("Awake")
        .method<&GameData::get_Index>("get_Index")
        .method<&GameData::set_Index>("set_Index");
}
