// The registry of the small pictures texts may name by keyword (a coin, a gem, a part): one record per
// keyword with the atlas sprite it shows, its scale to the text's font size and the atlas material.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/LiveLookup.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Material;
}

struct InlineIcon : rt::Object
{
    rt::String* m_keyword;
    rt::String* m_spriteName;
    float m_scale;
    TorvoEngine::Material* m_material;
    rt::String* m_tag; // the tag last written for this icon by the icon text component

    void Ctor() { m_scale = 1.0f; }
};

struct IconRegistry : TorvoEngine::MonoBehaviour
{
    // The prefab carrying the registry, loaded when no registry exists yet.
    static constexpr const char* kPrefabPath = "GUI/IconRegistry";
    static inline IconRegistry* s_instance = nullptr;
    static inline game::AbsentMark s_absent;

    rt::Array<InlineIcon*>* m_icons;
    rt::List<rt::String*>* m_keywords; // built once, kept while not empty

    void Ctor() { MonoBehaviour::Ctor(); }
    // The registry; without one, the registry of a copy of the prefab (null when the resource is missing).
    static IconRegistry* get_Instance();
    // The first icon whose keyword equals it (ordinal); null for an empty keyword or registry.
    InlineIcon* FindIcon(rt::String* keyword);
    // The keywords of all icons, in registry order.
    rt::List<rt::String*>* GetKeywords();

    static void RegisterClass(rt::Image* image);
};
