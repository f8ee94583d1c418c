// A counter widget of the level's HUD: its text (on its own text mesh and on its extra ones), its icon
// showing the plain or the highlighted sprite of the atlas, and its lock object.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct TextMesh;
}
struct SpriteFrameSelector;

struct CounterWidget : GameBehaviour
{
    rt::String* m_text;
    bool m_highlighted;
    TorvoEngine::GameObject* m_lockObject;
    // Further text meshes that show the widget's text (scene setting; none by default).
    rt::List<TorvoEngine::TextMesh*>* m_extraTexts;
    // The icon's frame selector (scene setting; without one nothing shows the highlight).
    SpriteFrameSelector* m_icon;

    // The icon's two atlas sprites.
    static constexpr const char* kPlainSprite = "counter_plain";
    static constexpr const char* kHighlightedSprite = "counter_highlighted";

    void Ctor() { GameBehaviour::Ctor(); }
    // The text of the widget's own text mesh (when it has one) and of its extra ones.
    void SetText(rt::String* text);
    // The icon shows the highlighted sprite, or the plain one.
    void SetHighlighted(bool on);
    // The lock object shows while the counter is locked.
    void SetUnlocked(bool unlocked);
    static void RegisterClass(rt::Image* image);
};
