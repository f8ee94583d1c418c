// The pressed look of a drawn button: while its PressButton is held down, every sprite of the button (its
// own and its visible children's) whose drawing has a pressed form (the sprite's id with "-pressed"
// after it, `button-green` → `button-green-pressed`) shows that form; the release, a cancelled press,
// the finger leaving the button or the button's object going inactive put the rest drawings back.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/List.h"

struct PressButton;
struct ScreenRelativeSprite;

struct PressedSprite : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kDefaultSuffix = "-pressed";

    rt::String* m_suffix;
    PressButton* m_button;
    bool m_subscribed;
    // The sprites showing their pressed form and the ids they had before it.
    rt::List<ScreenRelativeSprite*>* m_swapped;
    rt::List<rt::String*>* m_restIds;

    void Ctor();
    void Awake();
    void OnDestroy();
    void OnDisable() { Release(); }
    // The button's Pressed event: down or back onto the button shows the pressed form; up, cancel or
    // leaving it the rest form.
    void OnPressed(int32_t type, rt::Object* data);
    void Press();
    void Release();
    bool get_IsShowingPressed() { return m_swapped != nullptr && m_swapped->get_Count() > 0; }

    static void RegisterClass(rt::Image* image);
};
