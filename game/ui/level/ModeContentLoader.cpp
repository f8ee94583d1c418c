/*
 * Picks one of two prefabs by the level's mode, keeps the copy it makes in m_content, and destroys
 * that copy when the loader goes. The same teardown records the level's one-shot flag in the
 * player's progress.
 */
#include "game/ui/level/ModeContentLoader.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/LevelManager.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void ModeContentLoader::Start()
{
    rt::Frame frame;
    // Unused assets are released before the new content is made, so that the two need not be in
    // memory together.
    TE::Resources::UnloadUnusedAssets();
    auto* level = rt::As<LevelManager>(get_LevelController());
    // With no level controller of the expected type, the normal content is used.
    const bool alternative =
        TE::Object::op_Implicit(level) && rt::As<CakeRaceMode>(level->get_GameModeData()) != nullptr;
    TE::GameObject* prefab = alternative ? m_alternativeContent : m_normalContent;
    if (!TE::Object::op_Implicit(prefab))
        return;
    m_content = rt::Cast<TE::GameObject>(TE::Object::Instantiate(static_cast<TE::Object*>(prefab)));
    if (TE::Object::op_Implicit(m_content))
        m_content->get_transform()->SetParent(get_transform());
}

void ModeContentLoader::OnDestroy()
{
    rt::Frame frame;
    if (TE::Object::op_Implicit(m_content))
        TE::Object::Destroy(m_content);
    // The reference is dropped before the unload below, so this field no longer holds on to the
    // content.
    m_content = nullptr;
    auto* level = rt::As<LevelManager>(get_LevelController());
    if (TE::Object::op_Implicit(level) && level->m_oneShotFlag)
    {
        // Clearing the flag on the level first means that another loader going away later does not
        // store it again.
        level->m_oneShotFlag = false;
        GameProgress::SetBool(rt::StringNew(kSeenKey), true, kLocalStore);
    }
    TE::Resources::UnloadUnusedAssets();
}

void ModeContentLoader::RegisterClass(rt::Image* image)
{
    using L = ModeContentLoader;
    rt::ClassBuilder<L, GameBehaviour>(image, game::kGameNamespace, "ModeContentLoader",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_normalContent, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_alternativeContent, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_content, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(L, Start)
        .TORVO_RT_METHOD(L, OnDestroy);
}
