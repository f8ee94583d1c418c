// A level of an episode's level list, by the asset path of its level prefab; its level name is the
// text after the last '/' up to the first '_'. And the level component of a level prefab, which names
// the asset bundle the level needs.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct LevelReference : rt::Object
{
    rt::String* m_assetPath;
    rt::String* m_levelName; // cached

    void Ctor(rt::String* assetPath);
    rt::String* get_AssetPath() { return m_assetPath; }
    rt::String* get_LevelName();
};

struct LevelComponent : TorvoEngine::MonoBehaviour
{
    rt::String* m_bundleName; // empty: the level needs no bundle

    void Ctor();
    rt::String* get_BundleName() { return m_bundleName; }
};

// Placed in a level scene: the name of the level the scene shows.
struct LevelDataObject : TorvoEngine::MonoBehaviour
{
    rt::String* m_levelName;

    void Ctor();
    rt::String* get_LevelName() { return m_levelName; }
};

void RegisterLevelReferenceClasses(rt::Image* image);
