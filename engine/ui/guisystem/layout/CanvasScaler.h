// guisystem.CanvasScaler: every frame, sets its root canvas's scale factor and reference pixels per unit
// from a fixed factor, from the screen size against a design resolution, or from the screen density.
// World-space canvases get the dynamic pixels per unit. The canvas is written only on a change.
#pragma once

#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/ui/guisystem/events/UIComponent.h"

namespace guisystem
{
enum class ScalerMode : int32_t
{
    FixedPixels = 0,
    FollowScreen = 1,
    FixedPhysical = 2,
};

enum class ScreenFitMode : int32_t
{
    BlendWidthHeight = 0,
    GrowCanvas = 1,
    ShrinkCanvas = 2,
};

enum class PhysicalUnit : int32_t
{
    Centimetre = 0,
    Millimetre = 1,
    Inch = 2,
    Point = 3,
    Pica = 4,
};

struct CanvasScaler : UIComponent
{
    static constexpr float kMinScaleFactor = 0.01f;
    static constexpr float kMinResolution = 0.00001f;

    ScalerMode m_ScaleMode;
    float m_ReferencePixelsPerUnit;
    float m_ScaleFactor;
    TorvoEngine::Vector2 m_ReferenceResolution;
    ScreenFitMode m_ScreenFitMode;
    float m_WidthHeightBlend;
    PhysicalUnit m_PhysicalUnit;
    float m_FallbackScreenDpi;
    float m_DefaultSpriteDpi;
    float m_DynamicPixelsPerUnit;
    TorvoEngine::Canvas* m_Canvas;
    float m_LastScaleFactor;
    float m_LastReferencePixelsPerUnit;

    void Ctor();

    ScalerMode get_scaleMode() { return m_ScaleMode; }
    void set_scaleMode(ScalerMode value) { m_ScaleMode = value; }
    float get_referencePixelsPerUnit() { return m_ReferencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { m_ReferencePixelsPerUnit = value; }
    float get_scaleFactor() { return m_ScaleFactor; }
    void set_scaleFactor(float value);
    TorvoEngine::Vector2 get_referenceResolution() { return m_ReferenceResolution; }
    void set_referenceResolution(TorvoEngine::Vector2 value);
    ScreenFitMode get_screenFitMode() { return m_ScreenFitMode; }
    void set_screenFitMode(ScreenFitMode value) { m_ScreenFitMode = value; }
    float get_widthHeightBlend() { return m_WidthHeightBlend; }
    void set_widthHeightBlend(float value) { m_WidthHeightBlend = value; }
    PhysicalUnit get_physicalUnit() { return m_PhysicalUnit; }
    void set_physicalUnit(PhysicalUnit value) { m_PhysicalUnit = value; }
    float get_fallbackScreenDpi() { return m_FallbackScreenDpi; }
    void set_fallbackScreenDpi(float value) { m_FallbackScreenDpi = value; }
    float get_defaultSpriteDpi() { return m_DefaultSpriteDpi; }
    void set_defaultSpriteDpi(float value) { m_DefaultSpriteDpi = value; }
    float get_dynamicPixelsPerUnit() { return m_DynamicPixelsPerUnit; }
    void set_dynamicPixelsPerUnit(float value) { m_DynamicPixelsPerUnit = value; }

    void OnEnableOverride();
    void OnDisableOverride();
    void Update() { ApplyScale(); }

    // Virtual: the override of the object's class (the bodies below otherwise).
    void ApplyScale() { rt::Dispatch<void()>(this, s_ApplyScale); }
    void ApplyScaleBody();
    void ApplyWorldSpaceScale();
    void ApplyFixedPixelScale();
    void ApplyScreenScale();
    void ApplyPhysicalScale();
    void SetCanvasScale(float value);
    void SetCanvasReferencePixels(float value);

    // Units per inch of a physical unit; 1 for any other value.
    static float UnitsPerInch(PhysicalUnit unit);
    // The screen scale for a size against a reference resolution under a fit mode.
    static float ScreenScale(TorvoEngine::Vector2 size, TorvoEngine::Vector2 reference, ScreenFitMode mode,
                             float blend);

    static inline rt::Method* s_ApplyScale = nullptr;
};

void RegisterCanvasScalerClasses(rt::Image* image);
} // namespace guisystem
