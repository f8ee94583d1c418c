// guisystem.Scrollbar: the selectable with a handle that slides inside its track. It holds a value and a
// handle size, both between 0 and 1, and anchors the handle so that it covers the size's share of the
// track at the value's place. Dragging the handle, holding the pointer on the track (the handle pages
// towards it every frame) and navigation moves along its axis change the value; every change is
// reported. Scroll views drive and listen to scrollbars.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/ui/guisystem/controls/Selectable.h"
#include "engine/ui/guisystem/core/CanvasRebuildRegistry.h"

namespace guisystem
{
enum class ScrollbarDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};

struct ScrollbarValueEvent : TorvoEngine::EngineEventOf<float>
{
};

struct Scrollbar : Selectable
{
    TorvoEngine::RectTransform* m_Handle;
    ScrollbarDirection m_Direction;
    float m_Value;
    float m_Size;
    int32_t m_StepCount;
    ScrollbarValueEvent* m_OnValueChanged;
    TorvoEngine::RectTransform* m_Track;
    TorvoEngine::Vector2 m_GrabOffset;
    TorvoEngine::Coroutine* m_PageRepeat;
    bool m_HeldNotDragging;

    static constexpr const char* kComponentMenu = "UI/Scrollbar";
    static constexpr int32_t kComponentMenuOrder = 34;
    static constexpr float kContinuousStep = 0.1f;

    void Ctor();

    TorvoEngine::RectTransform* get_handle() { return m_Handle; }
    void set_handle(TorvoEngine::RectTransform* value);
    ScrollbarDirection get_direction() { return m_Direction; }
    void set_direction(ScrollbarDirection value);
    float get_value();
    void set_value(float value) { ApplyValue(value, true); }
    float get_size() { return m_Size; }
    void set_size(float value);
    int32_t get_stepCount() { return m_StepCount; }
    void set_stepCount(int32_t value);
    ScrollbarValueEvent* get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(ScrollbarValueEvent* value) { m_OnValueChanged = value; }
    float get_StepSize() { return m_StepCount > 1 ? 1.0f / static_cast<float>(m_StepCount - 1) : kContinuousStep; }
    // 0 horizontal, 1 vertical; reversed for right-to-left and top-to-bottom.
    int32_t get_Axis()
    {
        return m_Direction == ScrollbarDirection::LeftToRight || m_Direction == ScrollbarDirection::RightToLeft ? 0 : 1;
    }
    bool get_IsReversed()
    {
        return m_Direction == ScrollbarDirection::RightToLeft || m_Direction == ScrollbarDirection::TopToBottom;
    }

    void ApplyValue(float input, bool notify);
    void RefreshTrack();
    void PlaceHandle();
    void ChangeDirection(ScrollbarDirection value, bool flipLayout);
    bool CanDrag(PointerEventRecord* record);
    void DragTo(PointerEventRecord* record);
    // One step of a press's page repeat; false when the routine ends.
    bool PageStep(PointerEventRecord* record);
    rt::IEnumerator* PageRepeat(PointerEventRecord* record);

    void Rebuild(RebuildPhase) {}
    void LayoutRebuildDone() {}
    void GraphicRebuildDone() {}
    TorvoEngine::Transform* RebuildableTransform() { return get_transform(); }
    bool IsDestroyed() { return WasDestroyed(); }

    // Receivers and the selectable's overrides.
    void HandleDragPrepare(PointerEventRecord* record) { record->applyDragThreshold = false; }
    void HandleDragStart(PointerEventRecord* record);
    void HandleDrag(PointerEventRecord* record);
    void HandlePointerPressOverride(PointerEventRecord* record);
    void HandlePointerReleaseOverride(PointerEventRecord* record);
    void HandleMoveOverride(MoveEventRecord* record);
    Selectable* NeighbourOnLeftOverride();
    Selectable* NeighbourOnRightOverride();
    Selectable* NeighbourAboveOverride();
    Selectable* NeighbourBelowOverride();
    void OnEnableOverride();
    void OnDisableOverride() { Selectable::OnDisableOverride(); }
    void OnRectTransformDimensionsChangeOverride();
};

void RegisterScrollbarClasses(rt::Image* image);
} // namespace guisystem
