// guisystem.Slider: the selectable that holds a value between a minimum and a maximum and shows it by
// re-anchoring a fill rect and a handle rect inside their parents (or by the fill fraction of a filled
// image). Dragging or clicking in its area and navigation moves along its axis change the value; every
// change is reported.
#pragma once

#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/ui/guisystem/controls/Selectable.h"
#include "engine/ui/guisystem/core/CanvasRebuildRegistry.h"

namespace guisystem
{
enum class SliderDirection : int32_t
{
    Rightward = 0,
    Leftward = 1,
    Upward = 2,
    Downward = 3,
};

struct SliderValueEvent : TorvoEngine::EngineEventOf<float>
{
};

struct Slider : Selectable
{
    TorvoEngine::RectTransform* fillRectTransform;
    TorvoEngine::RectTransform* handleRectTransform;
    SliderDirection direction;
    float minimum;
    float maximum;
    bool integersOnly;
    float storedValue;
    SliderValueEvent* onValueChanged;
    Image* fillImage;
    TorvoEngine::Transform* fillTransform;
    TorvoEngine::RectTransform* fillContainer;
    TorvoEngine::Transform* handleTransform;
    TorvoEngine::RectTransform* handleContainer;
    TorvoEngine::Vector2 grabOffset;

    static constexpr const char* kComponentMenu = "UI/Slider";
    static constexpr int32_t kComponentMenuOrder = 33;
    static constexpr float kMoveStepShare = 0.1f;

    void Ctor();

    TorvoEngine::RectTransform* get_fillRectTransform() { return fillRectTransform; }
    void set_fillRectTransform(TorvoEngine::RectTransform* value);
    TorvoEngine::RectTransform* get_handleRectTransform() { return handleRectTransform; }
    void set_handleRectTransform(TorvoEngine::RectTransform* value);
    SliderDirection get_direction() { return direction; }
    void set_direction(SliderDirection value);
    float get_minimum() { return minimum; }
    void set_minimum(float value);
    float get_maximum() { return maximum; }
    void set_maximum(float value);
    bool get_integersOnly() { return integersOnly; }
    void set_integersOnly(bool value);
    SliderValueEvent* get_onValueChanged() { return onValueChanged; }
    void set_onValueChanged(SliderValueEvent* value) { onValueChanged = value; }
    float get_fraction();
    void set_fraction(float value);
    float get_moveStep() { return integersOnly ? 1.0f : (maximum - minimum) * kMoveStepShare; }

    // Virtual: each calls the override of the object's class.
    float get_value();
    void set_value(float value);
    void AssignValue(float input, bool notify);

    float ValueBody();
    void SetValueBody(float value) { AssignValue(value, true); }
    void AssignValueBody(float input, bool notify);
    void Rebuild(RebuildPhase) {}
    void LayoutRebuildDone() {}
    void GraphicRebuildDone() {}
    TorvoEngine::Transform* RebuildableTransform() { return get_transform(); }
    bool IsDestroyed() { return WasDestroyed(); }

    // 0 horizontal, 1 vertical; reversed for leftward and downward.
    int32_t Axis() { return direction == SliderDirection::Rightward || direction == SliderDirection::Leftward ? 0 : 1; }
    bool Reversed() { return direction == SliderDirection::Leftward || direction == SliderDirection::Downward; }
    float Constrain(float input);
    void CacheParts();
    void ApplyVisuals();
    bool CanDrag(PointerEventRecord* record);
    void DragTo(PointerEventRecord* record, TorvoEngine::Camera* camera);
    void ChangeDirection(SliderDirection value, bool flipLayout);

    // Receivers and the selectable's overrides.
    void HandlePointerPressOverride(PointerEventRecord* record);
    void HandleDrag(PointerEventRecord* record);
    void HandleDragPrepare(PointerEventRecord* record) { record->applyDragThreshold = false; }
    void HandleMoveOverride(MoveEventRecord* record);
    Selectable* NeighbourOnLeftOverride();
    Selectable* NeighbourOnRightOverride();
    Selectable* NeighbourAboveOverride();
    Selectable* NeighbourBelowOverride();
    void OnEnableOverride();
    void OnDisableOverride() { Selectable::OnDisableOverride(); }
    void OnRectTransformDimensionsChangeOverride();
    void OnDidApplyAnimationPropertiesOverride();
};

void RegisterSliderClasses(rt::Image* image);
} // namespace guisystem
