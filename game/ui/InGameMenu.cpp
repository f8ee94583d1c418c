/*
 * Runs the menu opened over a level: it dresses the stock button for the kind of level, takes the
 * Escape key while enabled and turns button presses into UI commands on the event bus.
 * IsRegularLevel decides the look in OnEnable and the hints in Start. OnEnable and OnDisable
 * mirror each other, so the menu sits on the key listener stack only while it is enabled. It
 * carries out no command itself beyond hiding its own object in SendCommand.
 */
#include "game/ui/InGameMenu.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/flow/PressButton.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjects.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/hud/LevelHudPanel.h"
#include "game/ui/level/HudNeighbours.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
// Gives null for a missing parent as well as a missing child, as TextOf does for a missing object,
// so the two can be nested and the caller tests just the final result.
TE::GameObject* Child(TE::GameObject* parent, const char* name)
{
    if (!TE::Object::op_Implicit(parent))
        return nullptr;
    TE::Transform* child = parent->get_transform()->Find(rt::StringNew(name));
    return TE::Object::op_Implicit(child) ? child->get_gameObject() : nullptr;
}

TE::TextMesh* TextOf(TE::GameObject* object)
{
    return TE::Object::op_Implicit(object) ? object->GetComponent<TE::TextMesh>() : nullptr;
}
} // namespace

// A level counts as regular when the session has a current level name and the level's mode data is
// not a CakeRaceMode. A missing level or session gives false, the same answer as a special mode,
// so callers that must tell these apart test the level first.
bool InGameMenu::IsRegularLevel(LevelManager* level)
{
    if (!TE::Object::op_Implicit(level))
        return false;
    GameSession* session = GameSession::get_Instance();
    const bool hasLevel = !TE::Object::RtIsNull(session) && !rt::StringIsNullOrEmpty(session->m_currentLevelName);
    return hasLevel && rt::As<CakeRaceMode>(level->get_GameModeData()) == nullptr;
}

void InGameMenu::OnEnable()
{
    rt::Frame frame;
    auto* level = rt::As<LevelManager>(get_LevelController());
    const bool regular = IsRegularLevel(level);
    // Without a level the button and its marker keep the look they have; otherwise the false from
    // IsRegularLevel would dress them for a special mode.
    if (TE::Object::op_Implicit(level))
    {
        if (TE::Object::op_Implicit(m_stockButton))
            if (auto* button = m_stockButton->GetComponent<PressButton>(); TE::Object::op_Implicit(button))
                button->set_SuppressLook(!regular);
        if (TE::GameObject* marker = Child(m_stockButton, kMarkerChild))
        {
            // The marker is the opposite of the regular look: active exactly when the button's own
            // look is suppressed. Its renderer is switched on separately, because activating the
            // object does not enable a disabled renderer.
            marker->SetActive(!regular);
            if (auto* renderer = marker->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
                renderer->set_enabled(true);
        }
    }
    const int32_t stock = GameProgress::GetCounterA();
    TE::TextMesh* count = TextOf(Child(m_stockButton, kCountChild));
    TE::TextMesh* shadow = TextOf(Child(m_stockButton, kCountShadowChild));
    // Both labels are needed, since the shadow repeats the count's text; if one is missing,
    // neither is written, so they cannot show different numbers.
    if (stock > 0 && regular && TE::Object::op_Implicit(count) && TE::Object::op_Implicit(shadow))
    {
        rt::String* text = rt::StringNew(std::to_string(stock).c_str());
        count->set_text(text);
        shadow->set_text(text);
    }
    // Paired with OnDisable, which undoes the two steps in reverse order. A step added here needs
    // its counterpart there, or it would pile up each time the menu is shown.
    InputListenerHub::Push(this);
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &InGameMenu::OnKey>(this));
}

void InGameMenu::Start()
{
    rt::Frame frame;
    auto* level = rt::As<LevelManager>(get_LevelController());
    // The level is tested on its own because IsRegularLevel is also false for no level at all, and
    // the hints must change only in a level that really is special.
    if (!TE::Object::op_Implicit(level) || IsRegularLevel(level))
        return;
    if (TE::Object::op_Implicit(m_stockButton))
        if (auto* hint = m_stockButton->GetComponent<HintAnimation>(); TE::Object::op_Implicit(hint))
            hint->SendStop();
    if (TE::Object::op_Implicit(m_hintObject))
        if (auto* hint = m_hintObject->GetComponent<HintAnimation>(); TE::Object::op_Implicit(hint))
            hint->Play();
}

void InGameMenu::OnDisable()
{
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &InGameMenu::OnKey>(this));
    InputListenerHub::Remove(this);
}

void InGameMenu::OnKey(int32_t keyCode)
{
    // Only the command is sent; hiding the menu is left to whoever answers it, unlike in
    // SendCommand.
    if (keyCode == kEscapeKey)
        EventManager::Send<UICommandEvent>(UICommandEvent{kCloseScreenCommand});
}

void InGameMenu::SendCommand(int32_t command)
{
    // Hidden before the command goes out, so those who answer it find the menu's object already
    // inactive, and one that shows the menu again is not undone by a later hide.
    get_gameObject()->SetActive(false);
    EventManager::Send<UICommandEvent>(UICommandEvent{command});
}

void InGameMenu::RegisterClass(rt::Image* image)
{
    using M = InGameMenu;
    // The two result fields are NotSerialized because SetResultGoal fills them at run time; the
    // other public fields are references stored with the object.
    rt::ClassBuilder<M, GameBehaviour>(image, game::kGameNamespace, "InGameMenu", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_toggleObject, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(M, m_hudPanel, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(M, m_resultGoalIcon, rt::FieldAttr::Public | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(M, m_resultObjectives,
               rt::FieldAttr::Public | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(M, m_stockButton, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(M, m_hintObject, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(M, SetResultGoal)
        .TORVO_RT_METHOD(M, OnEnable)
        .TORVO_RT_METHOD(M, Start)
        .TORVO_RT_METHOD(M, OnDisable)
        .TORVO_RT_METHOD(M, OnKey)
        .TORVO_RT_METHOD(M, SendCommand)
        .TORVO_RT_METHOD(M, SendCommandAlt);
}
