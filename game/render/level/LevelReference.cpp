/*
 * Turns a level's asset path into what the game asks of it: an object loaded from the resources,
 * or a short level name that is cut out once and then kept. The components beside it carry names
 * for level prefabs and scenes, and start from empty strings or a null source. The registration at
 * the end describes these classes, their fields and their methods to the runtime.
 */
#include "game/render/level/LevelReference.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "game/core/GameConstants.h"
#include "game/flow/FlowConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

void LevelReference::Ctor(rt::String* assetPath)
{
    // A null path becomes empty text, so that the name's character searches have a string to work
    // on and LoadAsset answers null.
    m_assetPath = assetPath != nullptr ? assetPath : rt::StringNew("");
    m_levelName = nullptr;
}

TorvoEngine::Object* LevelReference::LoadAsset(rt::String* assetPath)
{
    if (rt::StringIsNullOrEmpty(assetPath))
        return nullptr;
    // Level paths are under the resources' folder: its prefix's length is dropped.
    rt::String* path = assetPath;
    // The comparison is by length alone, so the argument is expected to begin with the prefix; a
    // path shorter than it stays whole.
    const int32_t prefix = rt::StringLength(rt::StringNew(game::kLevelResourcePrefix));
    if (rt::StringLength(path) >= prefix)
        path = rt::StringSubstring(path, prefix);
    if (const int32_t dot = rt::StringLastIndexOfChar(path, u'.'); dot >= 0)
        path = rt::StringSubstring(path, 0, dot);
    return TorvoEngine::Resources::Load(path);
}

rt::String* LevelReference::get_LevelName()
{
    // Returning the same object matters beyond the saved work: LevelProgressCache keys its entries
    // by string address, so a new string per call would miss them.
    if (m_levelName != nullptr)
        return m_levelName;
    rt::String* name = m_assetPath;
    // The folder part goes first, so an underscore in a folder name cannot end the level name
    // early: "Levels/E1L5_scene.prefab" becomes "E1L5_scene.prefab", then "E1L5". Without an
    // underscore the extension stays in the name.
    const int32_t slash = rt::StringLastIndexOfChar(name, u'/');
    if (slash >= 0)
        name = rt::StringSubstring(name, slash + 1);
    const int32_t underscore = rt::StringIndexOfChar(name, u'_');
    if (underscore >= 0)
        name = rt::StringSubstring(name, 0, underscore);
    m_levelName = name;
    return name;
}

void LevelComponent::Ctor()
{
    MonoBehaviour::Ctor();
    m_bundleName = rt::StringNew("");
    m_sceneName = rt::StringNew("");
}

void LevelDataObject::Ctor()
{
    MonoBehaviour::Ctor();
    m_levelName = rt::StringNew("");
}

void LevelSourceReference::Ctor()
{
    MonoBehaviour::Ctor();
    m_source = nullptr;
}

rt::String* LevelSourceReference::GetLevelName()
{
    // A destroyed source can still be a non-null pointer, so the engine's own liveness test
    // decides here, not a null check.
    if (TorvoEngine::Object::op_Implicit(m_source))
        return m_source->get_name();
    return get_gameObject()->get_name();
}

void RegisterLevelReferenceClasses(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // m_levelName is marked as not serialized: it is derived from the path and worked out again on
    // the first ask.
    rt::ClassBuilder<LevelReference>(image, game::kGameNamespace, "LevelReference",
                                     rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(LevelReference, m_assetPath, Pub)
        .TORVO_RT_FIELD(LevelReference, m_levelName, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(LevelReference, m_leaderboardId, Pub)
        .constructor<&LevelReference::Ctor>()
        .TORVO_RT_METHOD(LevelReference, get_AssetPath)
        .TORVO_RT_METHOD(LevelReference, get_LevelName)
        .TORVO_RT_METHOD(LevelReference, get_Data);
    rt::ClassBuilder<LevelComponent, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace,
                                                                 "LevelComponent", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(LevelComponent, m_bundleName, Pub)
        .TORVO_RT_FIELD(LevelComponent, m_sceneName, Pub)
        .constructor<&LevelComponent::Ctor>()
        .TORVO_RT_METHOD(LevelComponent, get_BundleName)
        .TORVO_RT_METHOD(LevelComponent, get_SceneName);
    rt::ClassBuilder<LevelDataObject, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace,
                                                                  "LevelDataObject", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(LevelDataObject, m_levelName, Pub)
        .constructor<&LevelDataObject::Ctor>()
        .TORVO_RT_METHOD(LevelDataObject, get_LevelName);
    rt::ClassBuilder<LevelSourceReference, TorvoEngine::MonoBehaviour>(
        image, game::kGameNamespace, "LevelSourceReference", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(LevelSourceReference, m_source, Pub)
        .constructor<&LevelSourceReference::Ctor>()
        .TORVO_RT_METHOD(LevelSourceReference, get_Source)
        .TORVO_RT_METHOD(LevelSourceReference, GetLevelName);
}
