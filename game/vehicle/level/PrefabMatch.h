// The level manager's prefab match: a text of level data split into parts, matched against the name of
// the dessert component that the level's prefabs carry. The second part names the prefab; level data
// with fewer than two parts matches nothing and logs the level's name once.
#pragma once

#include "engine/scripting/api/core/GameObject.h"

struct PrefabMatch : rt::Object
{
    static constexpr const char* kShortDataLog = "Level data names no prefab (fewer than two parts): ";

    rt::Array<rt::String*>* m_parts;
    rt::String* m_levelName;
    bool m_logged;

    void Ctor(rt::Array<rt::String*>* parts, rt::String* levelName);
    // Whether `object` is live and carries a dessert component whose name is the second part.
    bool Matches(TorvoEngine::GameObject* object);

    static void RegisterClass(rt::Image* image);
};
