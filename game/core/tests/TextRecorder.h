// The text meshes' texts as the game sets them, for the tests that read what a screen shows: the
// mesh's set_text body keeps each text in the test's own map (a null text as ""), keyed by the mesh's
// native object or by its game object's, and get_text can read back what was set.
#pragma once

#include <string>
#include <type_traits>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/tests/GameTestNative.h"

namespace gametest
{
enum class TextKey
{
    Mesh,       // the text mesh's own native object (or the mesh, for a map keyed by meshes)
    GameObject, // the native object of the mesh's game object
};

namespace detail
{
template <class Map> inline Map* g_recordedTexts = nullptr;
inline TextKey g_recordedTextKey = TextKey::Mesh;
inline const char* g_unsetTextReads = nullptr;

template <class Map> typename Map::key_type RecordedTextKey(TorvoEngine::TextMesh* mesh)
{
    using Key = typename Map::key_type;
    if constexpr (std::is_same_v<Key, TorvoEngine::TextMesh*>)
        return mesh;
    else if (g_recordedTextKey == TextKey::GameObject)
        return static_cast<Key>(NativeOf(mesh->get_gameObject()));
    else
        return static_cast<Key>(NativeOf(mesh));
}
} // namespace detail

// Keeps every text set from now on in `texts` (until the test's bodies are put back). With `unsetReads`,
// get_text answers from it too: what was set, or `unsetReads` for a mesh never set.
template <class Map>
void RecordTexts(Map& texts, TextKey key = TextKey::Mesh, const char* unsetReads = nullptr)
{
    using TorvoEngine::icall::Id;
    detail::g_recordedTexts<Map> = &texts;
    detail::g_recordedTextKey = key;
    detail::g_unsetTextReads = unsetReads;
    ReplaceBody<Id::TextMesh_set_text>(
        [](TorvoEngine::TextMesh* mesh, rt::String* text)
        {
            (*detail::g_recordedTexts<Map>)[detail::RecordedTextKey<Map>(mesh)] =
                text != nullptr ? rt::StringToUtf8(text) : std::string();
        });
    if (unsetReads != nullptr)
        ReplaceBody<Id::TextMesh_get_text>(
            [](TorvoEngine::TextMesh* mesh)
            {
                const Map& recorded = *detail::g_recordedTexts<Map>;
                const auto it = recorded.find(detail::RecordedTextKey<Map>(mesh));
                return rt::StringNew(it != recorded.end() ? it->second.c_str() : detail::g_unsetTextReads);
            });
}
} // namespace gametest
