// guisystem.ScrollRect: the scroll view. It moves one content rect inside a viewport rect (by drag, the
// wheel, its scrollbars or code), limits the movement by its movement kind, keeps its scrollbars in step
// with the content, hides them when nothing needs scrolling and can widen the viewport into their space.
// After a drag the content glides and slows down; an elastic view pulled past its edges springs back.
// The motion runs in the late update on the unscaled frame time.
#pragma once

#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/scripting/api/math/Bounds.h"
#include "engine/ui/guisystem/controls/Scrollbar.h"
#include "engine/ui/guisystem/core/CanvasRebuildRegistry.h"
#include "engine/ui/guisystem/events/EventRecords.h"
#include "engine/ui/guisystem/events/UIComponent.h"

namespace guisystem
{
// The values are written out, so reordering the names leaves the stored int32_t numbers unchanged;
// a new kind needs a number of its own.
enum class ScrollMovement : int32_t
{
    Unrestricted = 0,
    Elastic = 1,
    Clamped = 2,
};

// Each bar has its own field of this type, so one bar can stay permanent while the other hides.
enum class ScrollbarVisibility : int32_t
{
    Permanent = 0,
    AutoHide = 1,
    AutoHideAndExpandViewport = 2,
};

// Adds nothing to its base; it gives the event with a Vector2 argument a plain, non-template type
// name of its own.
struct ScrollRectValueEvent : TorvoEngine::EngineEventOf<TorvoEngine::Vector2>
{
};

// The setters come in two kinds. The inline ones only write their field, so the view shows the new
// setting when later code reads it. Those declared without a body do more than store, so a change
// to their fields should go through them and not through the field.
struct ScrollRect : UIComponent
{
    TorvoEngine::RectTransform* m_Content;
    bool m_ScrollsHorizontally;
    bool m_ScrollsVertically;
    ScrollMovement m_Movement;
    float m_ElasticSmoothTime;
    bool m_UseInertia;
    float m_Deceleration;
    float m_WheelScale;
    TorvoEngine::RectTransform* m_Viewport;
    Scrollbar* m_HorizontalBar;
    Scrollbar* m_VerticalBar;
    ScrollbarVisibility m_HorizontalBarVisibility;
    ScrollbarVisibility m_VerticalBarVisibility;
    float m_HorizontalBarGap;
    float m_VerticalBarGap;
    // Holds a pointer to one event object. Listeners belong to that object and not to the view, so
    // they do not move along when another event is set.
    ScrollRectValueEvent* m_OnValueChanged;

    TorvoEngine::Vector2 m_DragStartCursor;
    TorvoEngine::Vector2 m_DragStartContent;
    TorvoEngine::RectTransform* m_ViewRectCache;
    // The content and view boxes are measured as a pair. Code that compares them needs both from
    // the same moment, or an overflow worked out from them mixes two layouts.
    TorvoEngine::Bounds m_ContentBounds;
    TorvoEngine::Bounds m_ViewBounds;
    TorvoEngine::Vector2 m_Velocity;
    bool m_Dragging;
    TorvoEngine::Vector2 m_PrevContentPosition;
    TorvoEngine::Bounds m_PrevContentBounds;
    TorvoEngine::Bounds m_PrevViewBounds;
    bool m_LayoutBuiltOnce;
    bool m_HorizontalBarExpands;
    bool m_VerticalBarExpands;
    float m_HorizontalBarHeight;
    float m_VerticalBarWidth;
    TorvoEngine::RectTransform* m_RectTransform;
    TorvoEngine::RectTransform* m_HorizontalBarRect;
    TorvoEngine::RectTransform* m_VerticalBarRect;
    rt::Array<TorvoEngine::Vector3>* m_CornerScratch;

    static constexpr const char* kComponentMenu = "UI/Scroll Rect";
    static constexpr int32_t kComponentMenuOrder = 37;
    static constexpr float kRubberFactor = 0.55f;
    // Content counts as scrollable when it is more than this larger than the view.
    static constexpr float kScrollNeededMargin = 0.01f;
    // A normalized position moves the content only by more than this.
    static constexpr float kPositionEpsilon = 0.0001f;

    // No field has an initializer in this struct, so a new setting that must not start at whatever
    // the allocation leaves has to be given its value in Ctor.
    void Ctor();

    // Plain properties.
    TorvoEngine::RectTransform* get_content() { return m_Content; }
    // Swaps the pointer and nothing else: m_ContentBounds still describes the previous content
    // until the boxes are measured again.
    void set_content(TorvoEngine::RectTransform* value) { m_Content = value; }
    bool get_scrollsHorizontally() { return m_ScrollsHorizontally; }
    void set_scrollsHorizontally(bool value) { m_ScrollsHorizontally = value; }
    bool get_scrollsVertically() { return m_ScrollsVertically; }
    void set_scrollsVertically(bool value) { m_ScrollsVertically = value; }
    ScrollMovement get_movement() { return m_Movement; }
    // Does not move the content. A view that is already past its edges stays there until later
    // code applies the new kind.
    void set_movement(ScrollMovement value) { m_Movement = value; }
    float get_elasticSmoothTime() { return m_ElasticSmoothTime; }
    // Stored as given, like the deceleration and the wheel scale below: none of the three setters
    // clamps its value or rejects a negative one.
    void set_elasticSmoothTime(float value) { m_ElasticSmoothTime = value; }
    bool get_useInertia() { return m_UseInertia; }
    void set_useInertia(bool value) { m_UseInertia = value; }
    float get_deceleration() { return m_Deceleration; }
    void set_deceleration(float value) { m_Deceleration = value; }
    float get_wheelScale() { return m_WheelScale; }
    void set_wheelScale(float value) { m_WheelScale = value; }
    ScrollRectValueEvent* get_onValueChanged() { return m_OnValueChanged; }
    // The new object replaces the old one as a whole. A caller that wants to keep the existing
    // listeners adds to the event from get_onValueChanged instead.
    void set_onValueChanged(ScrollRectValueEvent* value) { m_OnValueChanged = value; }

    // Properties with side effects.
    TorvoEngine::RectTransform* get_viewport() { return m_Viewport; }
    void set_viewport(TorvoEngine::RectTransform* value);
    Scrollbar* get_horizontalBar() { return m_HorizontalBar; }
    void set_horizontalBar(Scrollbar* value);
    Scrollbar* get_verticalBar() { return m_VerticalBar; }
    void set_verticalBar(Scrollbar* value);
    ScrollbarVisibility get_horizontalBarVisibility() { return m_HorizontalBarVisibility; }
    void set_horizontalBarVisibility(ScrollbarVisibility value);
    ScrollbarVisibility get_verticalBarVisibility() { return m_VerticalBarVisibility; }
    void set_verticalBarVisibility(ScrollbarVisibility value);
    float get_horizontalBarGap() { return m_HorizontalBarGap; }
    void set_horizontalBarGap(float value);
    float get_verticalBarGap() { return m_VerticalBarGap; }
    void set_verticalBarGap(float value);

    TorvoEngine::RectTransform* get_ViewRect();
    TorvoEngine::RectTransform* get_rectTransform();
    TorvoEngine::Vector2 get_velocity() { return m_Velocity; }
    // Accepts a velocity whatever m_UseInertia says, since the setter does not look at that flag.
    void set_velocity(TorvoEngine::Vector2 value) { m_Velocity = value; }
    // Clears the velocity on both axes but leaves m_Dragging and the content position alone, so a
    // drag in progress is not ended by it.
    void StopMotion() { m_Velocity = TorvoEngine::Vector2{0, 0}; }

    float get_horizontalPosition() { return AxisPosition(0); }
    void set_horizontalPosition(float value) { SetNormalizedAxis(value, 0); }
    float get_verticalPosition() { return AxisPosition(1); }
    void set_verticalPosition(float value) { SetNormalizedAxis(value, 1); }
    TorvoEngine::Vector2 get_normalizedPosition();
    void set_normalizedPosition(TorvoEngine::Vector2 value);
    // Takes one float, the same argument a scrollbar's value event carries. It shares its path
    // with set_horizontalPosition, so a bar and a script move the content by the same rules.
    void SetHorizontalFromBar(float value) { SetNormalizedAxis(value, 0); }
    void SetVerticalFromBar(float value) { SetNormalizedAxis(value, 1); }
    float AxisPosition(int32_t axis);
    // The four one-axis entry points, two property setters and two for the bars, all end here. A
    // rule about moving the content by normalized position belongs in this method, where it covers
    // all of them.
    void SetNormalizedAxis(float value, int32_t axis);

    bool HorizontalScrollNeeded() { return ScrollNeeded(0); }
    bool VerticalScrollNeeded() { return ScrollNeeded(1); }
    // Axis 0 is horizontal and 1 is vertical, as in AxisPosition and SetNormalizedAxis.
    bool ScrollNeeded(int32_t axis);
    void MarkDirty();
    void MarkDirtyAndRecache();
    void EnsureLayoutBuilt();
    void RefreshBounds();
    TorvoEngine::Bounds MeasureContentBounds();
    void RefreshCachedLayoutData();
    void SyncScrollbars(TorvoEngine::Vector2 offset);
    void UpdateBarVisibility();
    void LayoutScrollbars();
    void StorePreviousState();
    // The view and content boxes again, without the adjustment of RefreshBounds.
    void RemeasureBounds();

    // The moving half.
    void SetContentPosition(TorvoEngine::Vector2 position);
    void SetContentPositionBody(TorvoEngine::Vector2 position);
    TorvoEngine::Vector2 ContentOverflow(TorvoEngine::Vector2 delta);
    // Static, so it sees no view state: the caller has to pass the stretch and the view size of
    // the same axis.
    static float RubberBand(float overStretch, float viewSize);
    void HandleDragPrepare(PointerEventRecord* record);
    void HandleDragStart(PointerEventRecord* record);
    void HandleDrag(PointerEventRecord* record);
    void HandleDragEnd(PointerEventRecord* record);
    void HandleScroll(PointerEventRecord* record);
    void LateUpdate();

    // The rebuild registry and the layout.
    void Rebuild(RebuildPhase phase);
    // Both completion callbacks are empty, because the view has no work left for the moment after
    // a rebuild pass.
    void LayoutRebuildDone() {}
    void GraphicRebuildDone() {}
    TorvoEngine::Transform* RebuildableTransform() { return get_transform(); }
    bool IsDestroyed() { return WasDestroyed(); }
    // The view measures no size for itself. The size answer is -1, which cannot be mistaken for a
    // real width or height, and the priority answer is -1 as well.
    void ComputeSizes() {}
    float NoOpinion() { return -1.0f; }
    int32_t NoPriority() { return -1; }
    void ApplyHorizontalLayout();
    void ApplyVerticalLayout();

    // The UIComponent overrides.
    void OnEnableOverride();
    void OnDisableOverride();
    bool IsOperationalOverride();
    // Does nothing beyond MarkDirty, so any further work a resize should cause has to be reachable
    // from there.
    void OnRectTransformDimensionsChangeOverride() { MarkDirty(); }

    // The struct names only UIComponent as its base, so this cast reinterprets the same address
    // and adjusts nothing. The result identifies this object to code that takes an IRebuildable
    // pointer.
    IRebuildable* AsRebuildable() { return reinterpret_cast<IRebuildable*>(this); }

private:
    void Listen(Scrollbar* bar, int32_t axis, bool add);
};

void RegisterScrollRectClasses(rt::Image* image);
} // namespace guisystem
