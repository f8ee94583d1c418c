// A level of an episode's level list, by the asset path of its level prefab; its level name is the
// text after the last '/' up to the first '_'. And the level component of a level prefab, which names
// the asset bundle the level needs and the scene it plays in when that is not the level scene.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct LevelReference : rt::Object
{
    rt::String* m_assetPath;
    rt::String* m_levelName; // cached
    // The leaderboard the results report the level's score to (empty: the level has none).
    rt::String* m_leaderboardId;

    void Ctor(rt::String* assetPath);
    rt::String* get_AssetPath() { return m_assetPath; }
    rt::String* get_LevelName();
    // The record's data object: the level object its asset path names, loaded from the resources; null when
    // the path names none.
    TorvoEngine::Object* get_Data() { return LoadAsset(m_assetPath); }
    // The resources' object of a level asset path (the resources' folder prefix and the extension dropped).
    static TorvoEngine::Object* LoadAsset(rt::String* assetPath);
};

struct LevelComponent : TorvoEngine::MonoBehaviour
{
    rt::String* m_bundleName; // empty: the level needs no bundle
    // The scene the level plays in (empty: the game's level scene): the scene loader loads it in place
    // of the level scene.
    rt::String* m_sceneName;

    void Ctor();
    rt::String* get_BundleName() { return m_bundleName; }
    rt::String* get_SceneName() { return m_sceneName; }
};

// Placed in a level scene: the name of the level the scene shows.
struct LevelDataObject : TorvoEngine::MonoBehaviour
{
    rt::String* m_levelName;

    void Ctor();
    rt::String* get_LevelName() { return m_levelName; }
};

// On the level's root object: the level object the root was made from (a prefab or another scene
// object). The level's name is that object's name while it is live; a root made by instancing keeps
// its own changed name.
struct LevelSourceReference : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_source; // may be null or destroyed

    void Ctor();
    TorvoEngine::GameObject* get_Source() { return m_source; }
    // The source's name when it is live, else the name of the object this component is on.
    rt::String* GetLevelName();
};

void RegisterLevelReferenceClasses(rt::Image* image);
