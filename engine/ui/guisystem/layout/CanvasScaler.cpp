/*
 * Computes a scale and a reference pixel density for one canvas and pushes both to it. Enabling
 * looks up the canvas and applies the scale at once; after that Update repeats it through the
 * virtual ApplyScale, whose base body picks one policy. The policies all finish in SetCanvasScale
 * and SetCanvasReferencePixels, which share the canvas pointer and remember the last values
 * written. Property setters only store their value, which takes effect the next time the scale is
 * applied.
 */
#include "engine/ui/guisystem/layout/CanvasScaler.h"

#include <algorithm>

#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/ui/guisystem/GuiSystem.h"

namespace guisystem
{
namespace TE = TorvoEngine;

void CanvasScaler::Ctor()
{
    m_ReferencePixelsPerUnit = 100.0f;
    m_ScaleFactor = 1.0f;
    m_ReferenceResolution = TE::Vector2{800.0f, 600.0f};
    m_PhysicalUnit = PhysicalUnit::Point;
    m_FallbackScreenDpi = 96.0f;
    m_DefaultSpriteDpi = 96.0f;
    m_DynamicPixelsPerUnit = 1.0f;
    // These two start at the values that OnDisableOverride puts back. If the first policy result
    // is exactly 1 or 100, the matching setter sees no change and does not write to the canvas.
    m_LastScaleFactor = 1.0f;
    m_LastReferencePixelsPerUnit = 100.0f;
    UIComponent::Ctor();
}

void CanvasScaler::set_scaleFactor(float value)
{
    // Zero and negative factors become 0.01, so -2 is stored as 0.01 while 1.5 is kept. With the
    // limit as the first argument, a NaN also ends up as 0.01.
    m_ScaleFactor = std::max(kMinScaleFactor, value);
}

void CanvasScaler::set_referenceResolution(TE::Vector2 value)
{
    // A zero component would divide by zero in the screen policy.
    auto away = [](float c)
    { return c > -kMinResolution && c < kMinResolution ? TE::Mathf::Sign(c) * kMinResolution : c; };
    // Each component is adjusted alone and keeps its sign: -0.000001 becomes -0.00001, while 800
    // passes unchanged.
    m_ReferenceResolution = TE::Vector2{away(value.x), away(value.y)};
}

void CanvasScaler::OnEnableOverride()
{
    UIComponent::OnEnableBody();
    // The lookup must come before ApplyScale, which reads m_Canvas and does nothing when it is
    // null. It is repeated on each enable.
    m_Canvas = GetComponent<TE::Canvas>();
    ApplyScale();
}

void CanvasScaler::OnDisableOverride()
{
    // Going through the setters also resets the remembered values, so the next enable compares
    // against 1 and 100 and writes its scale again. If no canvas was ever found, the remembered
    // values are still 1 and 100 and both calls return before using the null pointer.
    SetCanvasScale(1.0f);
    SetCanvasReferencePixels(100.0f);
    UIComponent::OnDisableBody();
}

void CanvasScaler::ApplyScaleBody()
{
    // The engine's equality also catches a canvas destroyed after it was looked up. A nested
    // canvas is left alone, since only a root canvas is scaled here.
    if (TE::Object::op_Equality(m_Canvas, nullptr) || !m_Canvas->get_isRootCanvas())
        return;
    // Tested ahead of the scale mode, so a world-space canvas ignores m_ScaleMode altogether.
    if (m_Canvas->get_renderMode() == TE::RenderMode::WorldSpace)
    {
        ApplyWorldSpaceScale();
        return;
    }
    switch (m_ScaleMode)
    {
    case ScalerMode::FixedPixels:
        ApplyFixedPixelScale();
        break;
    case ScalerMode::FollowScreen:
        ApplyScreenScale();
        break;
    case ScalerMode::FixedPhysical:
        ApplyPhysicalScale();
        break;
    // An unknown mode writes nothing, and the canvas keeps the scale it last had.
    default:
        break;
    }
}

void CanvasScaler::ApplyWorldSpaceScale()
{
    SetCanvasScale(m_DynamicPixelsPerUnit);
    SetCanvasReferencePixels(m_ReferencePixelsPerUnit);
}

void CanvasScaler::ApplyFixedPixelScale()
{
    SetCanvasScale(m_ScaleFactor);
    SetCanvasReferencePixels(m_ReferencePixelsPerUnit);
}

float CanvasScaler::ScreenScale(TE::Vector2 size, TE::Vector2 reference, ScreenFitMode mode, float blend)
{
    switch (mode)
    {
    case ScreenFitMode::BlendWidthHeight:
    {
        // Blending logarithms makes doubling and halving cancel out. For 1600 by 300 against 800
        // by 600, lw is 1 and lh is -1, so a blend of 0.5 gives 0 and a scale of 1; averaging the
        // ratios 2 and 0.5 would give 1.25.
        const float lw = TE::Mathf::Log(size.x / reference.x, 2.0f);
        const float lh = TE::Mathf::Log(size.y / reference.y, 2.0f);
        // A blend of 0 follows the width alone and 1 the height alone. The clamp is needed because
        // set_widthHeightBlend stores any number.
        const float l = lw + (lh - lw) * std::clamp(blend, 0.0f, 1.0f);
        return TE::Mathf::Pow(2.0f, l);
    }
    case ScreenFitMode::GrowCanvas:
        // The smaller ratio keeps the canvas at least as large as the reference both ways. For
        // 1600 by 900 against 800 by 600 the ratios are 2 and 1.5; dividing the screen by 1.5
        // gives about 1067 by 600 units.
        return std::min(size.x / reference.x, size.y / reference.y);
    case ScreenFitMode::ShrinkCanvas:
        // The larger ratio keeps the canvas within the reference. The same 1600 by 900 screen is
        // divided by 2, giving 800 by 450 units.
        return std::max(size.x / reference.x, size.y / reference.y);
    default:
        return 0.0f;
    }
}

void CanvasScaler::ApplyScreenScale()
{
    TE::Vector2 size{static_cast<float>(TE::Screen::get_width()),
                     static_cast<float>(TE::Screen::get_height())};
    const int32_t display = m_Canvas->get_targetDisplay();
    rt::Array<TE::Display*>* displays = TE::Display::displays;
    // Only a display index above 0 that lies within the list replaces the size. Display 0, a
    // missing list or an index past its end keeps the main screen's size.
    if (display > 0 && displays != nullptr && display < displays->Length())
    {
        TE::Display* d = (*displays)[display];
        size = TE::Vector2{static_cast<float>(d->get_renderingWidth()),
                           static_cast<float>(d->get_renderingHeight())};
    }
    SetCanvasScale(ScreenScale(size, m_ReferenceResolution, m_ScreenFitMode, m_WidthHeightBlend));
    SetCanvasReferencePixels(m_ReferencePixelsPerUnit);
}

float CanvasScaler::UnitsPerInch(PhysicalUnit unit)
{
    switch (unit)
    {
    case PhysicalUnit::Centimetre:
        return 2.54f;
    case PhysicalUnit::Millimetre:
        return 25.4f;
    case PhysicalUnit::Point:
        return 72.0f;
    case PhysicalUnit::Pica:
        return 6.0f;
    // Inch has no case of its own and is answered here with 1.
    default:
        return 1.0f;
    }
}

void CanvasScaler::ApplyPhysicalScale()
{
    float dpi = TE::Screen::get_dpi();
    // A density of 0 is taken as unknown and replaced by the fallback, as it would otherwise give
    // a scale of 0.
    if (dpi == 0.0f)
        dpi = m_FallbackScreenDpi;
    const float u = UnitsPerInch(m_PhysicalUnit);
    // The scale is the number of pixels in one unit. At 96 dpi with points it is 96 / 72, about
    // 1.33, and the reference pixels become 100 * 72 / 96 = 75 with the default settings.
    SetCanvasScale(dpi / u);
    SetCanvasReferencePixels(m_ReferencePixelsPerUnit * u / m_DefaultSpriteDpi);
}

void CanvasScaler::SetCanvasScale(float value)
{
    // The comparison is with the value this component last wrote, not with the canvas's current
    // one. A scale set on the canvas by other code therefore stays until the computed value
    // changes.
    if (value == m_LastScaleFactor)
        return;
    m_Canvas->set_scaleFactor(value);
    m_LastScaleFactor = value;
}

void CanvasScaler::SetCanvasReferencePixels(float value)
{
    // Remembered separately from the scale, so a change in one does not rewrite the other.
    if (value == m_LastReferencePixelsPerUnit)
        return;
    m_Canvas->set_referencePixelsPerUnit(value);
    m_LastReferencePixelsPerUnit = value;
}

void RegisterCanvasScalerClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t FamilyVirtual = MethodAttr::Family | MethodAttr::Virtual;
    ClassBuilder<ScalerMode>(image, kNamespace, "ScalerMode")
        .value("FixedPixels", ScalerMode::FixedPixels)
        .value("FollowScreen", ScalerMode::FollowScreen)
        .value("FixedPhysical", ScalerMode::FixedPhysical);
    ClassBuilder<ScreenFitMode>(image, kNamespace, "ScreenFitMode")
        .value("BlendWidthHeight", ScreenFitMode::BlendWidthHeight)
        .value("GrowCanvas", ScreenFitMode::GrowCanvas)
        .value("ShrinkCanvas", ScreenFitMode::ShrinkCanvas);
    ClassBuilder<PhysicalUnit>(image, kNamespace, "PhysicalUnit")
        .value("Centimetre", PhysicalUnit::Centimetre)
        .value("Millimetre", PhysicalUnit::Millimetre)
        .value("Inch", PhysicalUnit::Inch)
        .value("Point", PhysicalUnit::Point)
        .value("Pica", PhysicalUnit::Pica);
    using C = CanvasScaler;
    // The settings are serialized, while the canvas pointer and the two remembered values are
    // excluded and rebuilt at run time. The out call directly after ApplyScale stores that
    // method's handle in s_ApplyScale, which Update needs for its dispatch, so the two must stay
    // together.
    ClassBuilder<C, UIComponent>(image, kNamespace, "CanvasScaler", TypeAttr::Public)
        .field("scaleMode", &C::m_ScaleMode, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("referencePixelsPerUnit", &C::m_ReferencePixelsPerUnit, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("scaleFactor", &C::m_ScaleFactor, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("referenceResolution", &C::m_ReferenceResolution, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("screenFitMode", &C::m_ScreenFitMode, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("widthHeightBlend", &C::m_WidthHeightBlend, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("physicalUnit", &C::m_PhysicalUnit, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("fallbackScreenDpi", &C::m_FallbackScreenDpi, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("defaultSpriteDpi", &C::m_DefaultSpriteDpi, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("dynamicPixelsPerUnit", &C::m_DynamicPixelsPerUnit, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("canvas", &C::m_Canvas, FieldAttr::Private | FieldAttr::NotSerialized)
        .field("lastScaleFactor", &C::m_LastScaleFactor, FieldAttr::Private | FieldAttr::NotSerialized)
        .field("lastReferencePixelsPerUnit", &C::m_LastReferencePixelsPerUnit,
               FieldAttr::Private | FieldAttr::NotSerialized)
        .constructor<&C::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(C, get_scaleMode)
        .TORVO_RT_METHOD(C, set_scaleMode)
        .TORVO_RT_METHOD(C, get_referencePixelsPerUnit)
        .TORVO_RT_METHOD(C, set_referencePixelsPerUnit)
        .TORVO_RT_METHOD(C, get_scaleFactor)
        .TORVO_RT_METHOD(C, set_scaleFactor)
        .TORVO_RT_METHOD(C, get_referenceResolution)
        .TORVO_RT_METHOD(C, set_referenceResolution)
        .TORVO_RT_METHOD(C, get_screenFitMode)
        .TORVO_RT_METHOD(C, set_screenFitMode)
        .TORVO_RT_METHOD(C, get_widthHeightBlend)
        .TORVO_RT_METHOD(C, set_widthHeightBlend)
        .TORVO_RT_METHOD(C, get_physicalUnit)
        .TORVO_RT_METHOD(C, set_physicalUnit)
        .TORVO_RT_METHOD(C, get_fallbackScreenDpi)
        .TORVO_RT_METHOD(C, set_fallbackScreenDpi)
        .TORVO_RT_METHOD(C, get_defaultSpriteDpi)
        .TORVO_RT_METHOD(C, set_defaultSpriteDpi)
        .TORVO_RT_METHOD(C, get_dynamicPixelsPerUnit)
        .TORVO_RT_METHOD(C, set_dynamicPixelsPerUnit)
        .method<&C::OnEnableOverride>("OnEnable", FamilyVirtual)
        .method<&C::OnDisableOverride>("OnDisable", FamilyVirtual)
        .TORVO_RT_METHOD(C, Update, FamilyVirtual)
        .method<&C::ApplyScaleBody>("ApplyScale", FamilyVirtual)
        .out(&C::s_ApplyScale)
        .TORVO_RT_METHOD(C, ApplyWorldSpaceScale, FamilyVirtual)
        .TORVO_RT_METHOD(C, ApplyFixedPixelScale, FamilyVirtual)
        .TORVO_RT_METHOD(C, ApplyScreenScale, FamilyVirtual)
        .TORVO_RT_METHOD(C, ApplyPhysicalScale, FamilyVirtual)
        .TORVO_RT_METHOD(C, SetCanvasScale, MethodAttr::Family)
        .TORVO_RT_METHOD(C, SetCanvasReferencePixels, MethodAttr::Family);
}
} // namespace guisystem
