// Keeps a screen's orthographic camera showing the whole area its screen was laid out for, whatever the
// window's shape. The screens are laid out for a 16:9 view (their corner buttons and outer tiles sit near
// its sides); a camera keeps its height only while the screen is at least that wide, and on a narrower
// screen (4:3, 16:10, 3:2) it grows its view until the laid-out width fits, so nothing a player needs
// leaves the sides; a wider screen (19.5:9) shows more at the sides and keeps its height.
// HudViewFit does the same for a HUD that rides on a level's camera (whose size the level's zoom owns):
// on a narrower screen it scales the HUD down about the camera's centre until its 16:9 layout fits. A
// level camera that shows its view widened (its preview and build view on a narrower screen) shrinks
// what rides on it: the HUD grows by the same factor and keeps its look.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"

struct ScreenViewFit : TorvoEngine::MonoBehaviour
{
    float m_referenceAspect; // the width / height the screen was laid out for (16:9 by default)
    float m_baseSize;        // the camera's orthographic size at that aspect (its size when it woke)
    int32_t m_screenWidth;   // the screen the size was last fitted to
    int32_t m_screenHeight;

    void Ctor();
    void Awake();
    void Start() { Fit(); }
    // Again whenever the window's size changes (a resize, a rotation).
    void Update();
    void Fit();
    // The orthographic size that shows at least baseSize above and below the centre and at least
    // baseSize * referenceAspect to each side on a screen of width x height pixels.
    static float FitSize(float baseSize, float referenceAspect, float screenWidth, float screenHeight);

    static void RegisterClass(rt::Image* image);
};

struct HudViewFit : TorvoEngine::MonoBehaviour
{
    float m_referenceAspect;           // the width / height the HUD was laid out for (16:9 by default)
    TorvoEngine::Vector3 m_baseScale;  // the HUD's scale at that aspect (its scale when it woke)
    int32_t m_screenWidth;
    int32_t m_screenHeight;
    float m_widening; // the level camera's widening the scale was last fitted to

    void Ctor();
    void Awake();
    void Start() { Fit(); }
    void Update();
    void LateUpdate();
    void Fit();
    // The widening of the level camera the HUD rides on (its parent's), 1 without one.
    float Widening();
    // The HUD's scale factor on a screen of width x height pixels: 1 from the reference aspect up, the
    // screen's share of the reference width below it.
    static float FitScale(float referenceAspect, float screenWidth, float screenHeight);

    static void RegisterClass(rt::Image* image);
};
