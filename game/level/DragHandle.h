// A HUD handle the player drags with a finger. While not dragged it rests one unit nearer the camera
// than its anchor; while dragged it follows the finger in its parent's plane and reports its local x to
// the move callback, with callbacks at the start and the end of a drag. A finger that leaves without its
// release reaching the handle ends the drag on the first frame without input.
#pragma once

#include <cstdint>

#include "engine/scripting/api/math/Vector3.h"
#include "game/ui/UIElement.h"
#include "platform/runtime/Delegate.h"

struct GameAction;

struct DragMovedHandler : rt::TypedDelegate<void(float)>
{
};

struct DragHandle : HudElement
{
    static constexpr int32_t kPress = 0, kRelease = 1, kMove = 5;

    TorvoEngine::Transform* m_anchor;
    DragMovedHandler* m_onMoved;
    GameAction* m_onDragStart;
    GameAction* m_onDragEnd;
    bool m_dragging;
    bool m_inputThisFrame;
    int32_t m_lastInputCode;

    void Ctor() { HudElement::Ctor(); }
    // The HUD's input: a release ends a drag, a move starts one (once) and places the handle under the
    // finger; every code is noted for the missing-release check.
    void OnInputBody(int32_t code, rt::Object* data);
    void Input(int32_t code, TorvoEngine::Vector3 position);
    // Not dragged: onto the anchor, one unit nearer the camera.
    void Update();
    // A frame without input after anything but a release delivers a release at the mouse position.
    void LateUpdate();

    static void RegisterClass(rt::Image* image);
};
