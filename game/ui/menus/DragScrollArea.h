// A vertical drag-scroll area: it moves its content (a transform) up and down between the upper limit
// (the content's height at rest, the top of the view) and the lower limit (the bottom of the view) plus
// the content length, which the content's rows add to and subtract from as they appear and go. A finger
// drags it through the touch components of its rows; after a release it coasts, slowing by a fraction of
// its speed each frame, and stops at either end.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/ui/UIElement.h"

namespace TorvoEngine
{
struct Transform;
}
struct GameAction;

struct DragScrollArea : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Transform* m_content; // the transform it moves; its own when not set
    float m_upperLimit;
    float m_lowerLimit;
    float m_contentLength;
    float m_damping; // the speed loses speed / damping each frame
    float m_velocity;
    bool m_dragging;
    float m_grabHeight; // the finger's height in the content's parent at the last step
    int32_t m_updatesWithoutDrag;
    // Told after every move of the content (the list screens place what follows it).
    GameAction* m_onScrolled;

    static constexpr float kStopSpeed = 0.01f;
    // A drag no touch step has continued for this many updates has ended (the finger was lifted off
    // another widget); a held finger that does not move may report nothing for a few frames.
    static constexpr int32_t kDragUpdates = 10;

    void Ctor();
    TorvoEngine::Transform* Content();
    float get_UpperLimit() { return m_upperLimit; }
    float get_LowerLimit() { return m_lowerLimit; }
    void SetLimits(float upper, float lower)
    {
        m_upperLimit = upper;
        m_lowerLimit = lower;
    }
    float get_ContentLength() { return m_contentLength; }
    void set_ContentLength(float length) { m_contentLength = length; }
    void AddContentLength(float length) { m_contentLength += length; }
    void RemoveContentLength(float length) { m_contentLength -= length; }
    // The highest the content goes: the lower limit plus the content length, never below the upper limit.
    float get_MaximumOffset();
    // The height clamped between the upper limit and the maximum; NaN gives the upper limit.
    float ClampOffset(float height);
    float get_ContentOffset();
    void SetContentOffset(float height);
    void add_Scrolled(GameAction* handler);
    void remove_Scrolled(GameAction* handler);

    // A drag at heights in the content's parent: the content follows the finger's moves.
    void BeginDrag(float height);
    void DragTo(float height, float deltaTime);
    void EndDrag();
    bool get_IsDragging() { return m_dragging; }
    // One frame: a drag no touch continued ends; without a drag the content coasts.
    void Step(float deltaTime);
    void Update();
    // The height in the content's parent of a screen point, through the main camera.
    float PointerHeight(TorvoEngine::Vector3 screenPoint);

    static void RegisterClass(rt::Image* image);
};

// The touch component of a row of a drag-scroll area: a press starts a drag of its area, moves continue
// it and the release ends it; a release that moved the finger less than a tap's travel is the row's
// press ("OnPressed" sent to its object).
struct DragScrollTouch : HudElement
{
    DragScrollArea* m_scrollArea;
    bool m_pressed;
    float m_pressHeight;
    float m_travel;

    static constexpr float kTapTravel = 0.3f;
    static constexpr const char* kPressMessage = "OnPressed";

    void Ctor() { HudElement::Ctor(); }
    DragScrollArea* get_ScrollArea() { return m_scrollArea; }
    void set_ScrollArea(DragScrollArea* area) { m_scrollArea = area; }
    void OnInputBody(int32_t kind, rt::Object* data);
    // The same at a height already in the area's content parent (kind 0 press, 5 move, 1 release).
    void OnTouchAt(int32_t kind, float height, float deltaTime);

    static void RegisterClass(rt::Image* image);
};
