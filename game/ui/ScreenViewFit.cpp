/*
 * Keeps a layout made for one aspect, 16:9 by default, fully in view on narrower screens: one
 * component enlarges an orthographic camera's view, the other shrinks the HUD's transform. Each
 * works from a base value settled in Awake, so its Fit can run repeatedly without the results
 * building up. Update refits when the screen's pixel size changes. The HUD also follows the view
 * widening reported by a camera input on its parent, which it checks in LateUpdate.
 */
#include "game/ui/ScreenViewFit.h"

#include <algorithm>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameConstants.h"
#include "game/level/camera/TouchCameraInput.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void ScreenViewFit::Ctor()
{
    MonoBehaviour::Ctor();
    m_referenceAspect = 16.0f / 9.0f;
    // Zero means no base size yet, which tells Awake to take the camera's.
    m_baseSize = 0.0f;
    // A real screen is never 0 wide, so the first Update sees a change and fits, unless a fit has
    // already run.
    m_screenWidth = 0;
    m_screenHeight = 0;
}

float ScreenViewFit::FitSize(float baseSize, float referenceAspect, float screenWidth, float screenHeight)
{
    // Guards the divisions below; without usable sizes the base size is returned unchanged.
    if (screenWidth <= 0.0f || screenHeight <= 0.0f || referenceAspect <= 0.0f)
        return baseSize;
    const float aspect = screenWidth / screenHeight;
    // Orthographic size is half the view's height, so a narrower screen needs more of it to show
    // the same width. Base 5 on 1024 x 768 gives 5 x 1.778 / 1.333 = 6.67. On a 2:1 screen the
    // result would be 4.44, and the maximum keeps 5, so the view never gets shorter than the base.
    return std::max(baseSize, baseSize * referenceAspect / aspect);
}

void ScreenViewFit::Awake()
{
    rt::Frame frame;
    // A base size that is already set wins over the camera's current one.
    if (m_baseSize > 0.0f)
        return;
    if (TE::Camera* camera = GetComponent<TE::Camera>(); TE::Object::op_Implicit(camera))
        m_baseSize = camera->get_orthographicSize();
}

void ScreenViewFit::Fit()
{
    rt::Frame frame;
    TE::Camera* camera = GetComponent<TE::Camera>();
    // Returns before the screen size is recorded, so Update tries again on each frame until both a
    // camera and a base size are there.
    if (!TE::Object::op_Implicit(camera) || m_baseSize <= 0.0f)
        return;
    m_screenWidth = TE::Screen::get_width();
    m_screenHeight = TE::Screen::get_height();
    // Computed from the base size, not from the camera's current size, which may already be
    // fitted.
    camera->set_orthographicSize(FitSize(m_baseSize, m_referenceAspect, static_cast<float>(m_screenWidth),
                                         static_cast<float>(m_screenHeight)));
}

void ScreenViewFit::Update()
{
    if (TE::Screen::get_width() != m_screenWidth || TE::Screen::get_height() != m_screenHeight)
        Fit();
}

void ScreenViewFit::RegisterClass(rt::Image* image)
{
    using F = ScreenViewFit;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<F, TE::MonoBehaviour>(image, game::kGameNamespace, "ScreenViewFit",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(F, m_referenceAspect, Stored)
        .TORVO_RT_FIELD(F, m_baseSize, Stored)
        .TORVO_RT_FIELD(F, m_screenWidth, P)
        .TORVO_RT_FIELD(F, m_screenHeight, P)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Awake)
        .TORVO_RT_METHOD(F, Start)
        .TORVO_RT_METHOD(F, Update)
        .TORVO_RT_METHOD(F, Fit)
        .TORVO_RT_METHOD(F, FitSize, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void HudViewFit::Ctor()
{
    MonoBehaviour::Ctor();
    m_referenceAspect = 16.0f / 9.0f;
    // Zero until Awake reads the real scale; a fit before that would collapse the HUD to nothing.
    m_baseScale = TE::Vector3{0.0f, 0.0f, 0.0f};
    m_screenWidth = 0;
    m_screenHeight = 0;
    m_widening = 1.0f;
}

float HudViewFit::FitScale(float referenceAspect, float screenWidth, float screenHeight)
{
    if (screenWidth <= 0.0f || screenHeight <= 0.0f || referenceAspect <= 0.0f)
        return 1.0f;
    // The share of the reference width that the screen offers: 1024 x 768 gives 1.333 / 1.778 =
    // 0.75. A 2:1 screen would give 1.125 and is capped at 1, so a wide screen does not enlarge
    // the HUD.
    return std::min(1.0f, screenWidth / screenHeight / referenceAspect);
}

void HudViewFit::Awake()
{
    rt::Frame frame;
    m_baseScale = get_transform()->get_localScale();
}

void HudViewFit::Fit()
{
    rt::Frame frame;
    m_screenWidth = TE::Screen::get_width();
    m_screenHeight = TE::Screen::get_height();
    // Kept so that LateUpdate can tell when the camera's widening has moved on.
    m_widening = Widening();
    // The two factors multiply: a widening of 1.2 on a 4:3 screen gives 1.2 x 0.75 = 0.9, so a
    // base scale of 2 becomes 1.8.
    const float s = m_widening * FitScale(m_referenceAspect, static_cast<float>(m_screenWidth),
                                          static_cast<float>(m_screenHeight));
    // Depth stays: the HUD keeps its distance before the camera.
    get_transform()->set_localScale(TE::Vector3{m_baseScale.x * s, m_baseScale.y * s, m_baseScale.z});
}

float HudViewFit::Widening()
{
    // Only the direct parent is asked. With no parent, or none carrying the camera input, the
    // factor is 1 and only the screen's aspect counts.
    TE::Transform* parent = get_transform()->get_parent();
    if (!TE::Object::op_Implicit(parent))
        return 1.0f;
    TouchCameraInput* camera = parent->GetComponent<TouchCameraInput>();
    return TE::Object::op_Implicit(camera) ? camera->get_ViewWidening() : 1.0f;
}

void HudViewFit::Update()
{
    if (TE::Screen::get_width() != m_screenWidth || TE::Screen::get_height() != m_screenHeight)
        Fit();
}

// Compares exactly, without a tolerance: m_widening is a copy of what Widening last returned, so
// any difference means the view has changed and the HUD is rescaled within the same frame.
void HudViewFit::LateUpdate()
{
    // After the level's camera set its view for the frame.
    if (Widening() != m_widening)
        Fit();
}

void HudViewFit::RegisterClass(rt::Image* image)
{
    using F = HudViewFit;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<F, TE::MonoBehaviour>(image, game::kGameNamespace, "HudViewFit",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(F, m_referenceAspect, Stored)
        .TORVO_RT_FIELD(F, m_baseScale, P)
        .TORVO_RT_FIELD(F, m_screenWidth, P)
        .TORVO_RT_FIELD(F, m_screenHeight, P)
        .TORVO_RT_FIELD(F, m_widening, P)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Awake)
        .TORVO_RT_METHOD(F, Start)
        .TORVO_RT_METHOD(F, Update)
        .TORVO_RT_METHOD(F, LateUpdate)
        .TORVO_RT_METHOD(F, Fit)
        .TORVO_RT_METHOD(F, FitScale, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
