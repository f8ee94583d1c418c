/*
 * Tells the player that a level is gated, in one of two ways chosen by the progressive-unlock
 * option: a UI command sent through the event manager, or a popup cloned from the resources,
 * renamed and placed off the main camera.
 */
#include "game/render/level/LevelDataHelper.h"

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "game/core/GameTags.h"
#include "game/render/level/LevelUnlocks.h"

namespace TE = TorvoEngine;

TE::GameObject* LevelDataHelper::ShowPendingNotice()
{
    rt::Frame frame;
    if (!LevelUnlocks::IsProgressiveUnlockOn())
    {
        EventManager::Send<UICommandEvent>(UICommandEvent{kHintCommand});
        return nullptr;
    }
    TE::Object* prefab = TE::Resources::Load(rt::StringNew(kHintPopupPath));
    auto* popup = prefab != nullptr ? rt::As<TE::GameObject>(TE::Object::Instantiate(prefab)) : nullptr;
    if (TE::Object::RtIsNull(popup))
        return nullptr;
    popup->set_name(rt::StringNew(kHintPopupName));
    TE::GameObject* camera = game::FindTagged(game::kMainCameraTag);
    // The offset is added in world axes, however the camera is turned: a camera at (3, 4, 0) puts
    // the popup at (3, 4, 5).
    if (TE::Object::op_Implicit(camera))
        popup->get_transform()->set_position(camera->get_transform()->get_position() +
                                             TE::Vector3{0.0f, 0.0f, kHintDistance});
    return popup;
}
