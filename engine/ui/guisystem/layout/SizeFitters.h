// guisystem.AspectRatioFitter and guisystem.ContentSizeFitter: components that size their own rect,
// one to keep a width-to-height ratio (from one side, or fitting or covering the parent), the other to
// the min or preferred size its content reports. Both are layout self drivers.
#pragma once

#include "engine/ui/guisystem/events/UIComponent.h"
#include "engine/ui/guisystem/layout/LayoutGroup.h"

namespace guisystem
{
enum class AspectFitMode : int32_t
{
    Off = 0,
    HeightFromWidth = 1,
    WidthFromHeight = 2,
    FitInParent = 3,
    CoverParent = 4,
};

enum class SizeFitMode : int32_t
{
    Free = 0,
    Minimum = 1,
    Preferred = 2,
};

struct AspectRatioFitter : UIComponent
{
    AspectFitMode m_AspectMode;
    float m_AspectRatio;
    TorvoEngine::RectTransform* m_Rect;

    void Ctor();

    AspectFitMode get_aspectMode() { return m_AspectMode; }
    void set_aspectMode(AspectFitMode value);
    float get_aspectRatio() { return m_AspectRatio; }
    void set_aspectRatio(float value);
    TorvoEngine::RectTransform* get_rectTransform();

    void OnEnableOverride();
    void OnDisableOverride();
    void OnRectTransformDimensionsChangeOverride() { UpdateRect(); }
    void ApplyLayout() {}
    void MarkDirty();
    void UpdateRect();
    TorvoEngine::Vector2 ParentSize();
    float SizeDeltaForSize(float size, int32_t axis);
};

struct ContentSizeFitter : UIComponent
{
    SizeFitMode m_HorizontalFit;
    SizeFitMode m_VerticalFit;
    TorvoEngine::RectTransform* m_Rect;

    void Ctor() { UIComponent::Ctor(); }

    SizeFitMode get_horizontalFit() { return m_HorizontalFit; }
    void set_horizontalFit(SizeFitMode value);
    SizeFitMode get_verticalFit() { return m_VerticalFit; }
    void set_verticalFit(SizeFitMode value);
    TorvoEngine::RectTransform* get_rectTransform();

    void OnEnableOverride() { MarkDirty(); }
    void OnDisableOverride();
    void OnRectTransformDimensionsChangeOverride() { MarkDirty(); }
    void ApplyHorizontalLayout();
    void ApplyVerticalLayout() { FitAxis(1); }
    void MarkDirty();
    void FitAxis(int32_t axis);
};

void RegisterSizeFitterClasses(rt::Image* image);
} // namespace guisystem
