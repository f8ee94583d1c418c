/*
 * Draws an immediate-mode button, when the build configuration allows it, that asks the running
 * game session to load its mode 6 scene.
 */
#include "game/ui/SceneShortcutButton.h"

#include "engine/imgui/script/IMGUIScript.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

bool SceneShortcutButton::IsShown()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    // The data must be checked before the options are read; without a configuration or its data
    // the button stays hidden.
    if (TE::Object::RtIsNull(config) || config->m_data == nullptr)
        return false;
    // Either option alone is enough.
    return config->get_Option04() || config->get_Option05();
}

void SceneShortcutButton::OnGUI()
{
    // Tested on every GUI call, so a changed option takes effect without a restart of this
    // component.
    if (!IsShown())
        return;
    if (TE::GUI::Button(kRect, rt::StringNew(kCaption)))
        Press();
}

void SceneShortcutButton::Press()
{
    // Without an existing session the press does nothing.
    if (GameSession::IsInstantiated())
        GameSession::get_Instance()->LoadMode6Scene();
}

void SceneShortcutButton::RegisterClass(rt::Image* image)
{
    using B = SceneShortcutButton;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "SceneShortcutButton",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, IsShown, S)
        .TORVO_RT_METHOD(B, OnGUI)
        .TORVO_RT_METHOD(B, Press, S);
}
