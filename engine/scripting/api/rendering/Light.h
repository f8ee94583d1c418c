// TorvoEngine.Light: the light component's settings, every member one call on the engine light.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/rendering/Texture.h"

namespace TorvoEngine
{
// The int32_t base fixes the size at four bytes, and the numbers are spelled out, so reordering
// the names cannot change them. A zero-initialised value is a valid Spot, not an unset state.
enum class LightType : int32_t
{
    Spot = 0,
    Directional = 1,
    Point = 2,
    Area = 3,
};

enum class LightShadows : int32_t
{
    None = 0,
    Hard = 1,
    Soft = 2,
};

enum class LightRenderMode : int32_t
{
    Auto = 0,
    ForcePixel = 1,
    ForceVertex = 2,
};

// Declares no data members of its own, so there is no script-side copy of a setting to keep in
// step.
struct Light : Behaviour
{
    LightType get_type();
    void set_type(LightType value);
    Color get_color();
    void set_color(Color value);
    float get_intensity();
    void set_intensity(float value);
    float get_range();
    void set_range(float value);
    float get_spotAngle();
    void set_spotAngle(float value);
    Texture* get_cookie();
    void set_cookie(Texture* value);
    LightRenderMode get_renderMode();
    void set_renderMode(LightRenderMode value);
    // The mask is signed: with bit 31 set it reads as a negative number, so test bits with &
    // instead of comparing the mask with zero.
    int32_t get_cullingMask();
    void set_cullingMask(int32_t value);
    LightShadows get_shadows();
    void set_shadows(LightShadows value);
    float get_shadowBias();
    void set_shadowBias(float value);
    float get_shadowNormalBias();
    void set_shadowNormalBias(float value);
    float get_shadowNearPlane();
    void set_shadowNearPlane(float value);
};

void RegisterLightClasses(rt::Image* image);
} // namespace TorvoEngine
