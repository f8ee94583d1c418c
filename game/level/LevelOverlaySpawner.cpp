/*
 * Start walks from the game data to the level controller and gives up quietly at the first missing
 * link, before anything is cloned. Only a clone that is not a game object is logged as an error.
 * The clone is named and parented before its texture is considered, so those steps do not depend
 * on the level having a texture.
 */
#include "game/level/LevelOverlaySpawner.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/level/OverlayPresenter.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void LevelOverlaySpawner::Start()
{
    auto* data = rt::As<GameData>(get_GameData());
    if (!TE::Object::op_Implicit(data) || !TE::Object::op_Implicit(data->m_levelOverlayPrefab))
        return;
    auto* level = rt::As<LevelManager>(get_LevelController());
    if (!TE::Object::op_Implicit(level))
        return;
    TE::Object* made = TE::Object::Instantiate(data->m_levelOverlayPrefab, level->m_overlayPosition,
                                               TE::Quaternion::get_identity());
    auto* overlay = rt::As<TE::GameObject>(made);
    if (!TE::Object::op_Implicit(overlay))
    {
        TE::Debug::LogError(
            rt::StringNew("LevelOverlaySpawner: the overlay prefab did not give a game object"));
        return;
    }
    overlay->set_name(rt::StringNew(kOverlayName));
    overlay->get_transform()->set_parent(level->get_transform());
    // A level without an overlay texture ends here, with the clone in place and its GUI texture
    // left as the prefab made it.
    if (!TE::Object::op_Implicit(level->m_overlayTexture))
        return;
    if (auto* texture = overlay->GetComponent<TE::GUITexture>(); TE::Object::op_Implicit(texture))
        texture->set_texture(level->m_overlayTexture);
}

void LevelOverlaySpawner::RegisterClass(rt::Image* image)
{
    // Registering the spawner also registers OverlayPresenter, so one call brings in both classes.
    OverlayPresenter::RegisterClass(image);
    using S = LevelOverlaySpawner;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "LevelOverlaySpawner",
                                       rt::TypeAttr::Public)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start);
}
