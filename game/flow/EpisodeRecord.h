// One episode of the game data: its name (the name of its selection scene), the identifiers reported
// for it, the level count it declares, its level list and whether its levels play in the alternate
// level scene, the three objects its end logic reads and the stars needed per page of five levels.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/List.h"

struct LevelReference;
struct BundleAssetReference;

struct EpisodeRecord : TorvoEngine::MonoBehaviour
{
    rt::String* m_name;
    rt::String* m_identifier;
    rt::String* m_numberText;
    TorvoEngine::Object* m_objectA;
    TorvoEngine::Object* m_objectB;
    TorvoEngine::Object* m_objectC;
    bool m_musicOverride;
    BundleAssetReference* m_musicA;
    bool m_flag;
    BundleAssetReference* m_musicB;
    int32_t m_levelCount;
    bool m_enabledFlag;
    bool m_alternateScene;
    rt::List<LevelReference*>* m_levels;
    rt::List<int32_t>* m_pageStarRequirements;
    // The set's achievements of a completed level, each reported when set: its last level completed,
    // every level with three stars, every bonus level with three stars.
    rt::String* m_lastLevelAchievement;
    rt::String* m_allStarsAchievement;
    rt::String* m_bonusStarsAchievement;

    void Ctor();
    rt::String* get_Name() { return m_name; }
    rt::String* get_Identifier() { return m_identifier; }
    rt::String* get_NumberText() { return m_numberText; }
    int32_t get_LevelCount() { return m_levelCount; }
    bool get_MusicOverride() { return m_musicOverride; }
    BundleAssetReference* get_MusicA() { return m_musicA; }
    bool get_Flag() { return m_flag; }
    BundleAssetReference* get_MusicB() { return m_musicB; }
    bool get_AlternateScene() { return m_alternateScene; }
    rt::List<LevelReference*>* get_Levels() { return m_levels; }
    TorvoEngine::Object* get_ObjectA() { return m_objectA; }
    TorvoEngine::Object* get_ObjectB() { return m_objectB; }
    TorvoEngine::Object* get_ObjectC() { return m_objectC; }
    bool get_EnabledFlag() { return m_enabledFlag; }
    rt::List<int32_t>* get_PageStarRequirements() { return m_pageStarRequirements; }

    static void RegisterClass(rt::Image* image);
};
