/*
 * Gives scripts access to a light's settings and registers the light class and its three enums
 * with the runtime image. Each accessor is a single native call with the object itself as first
 * argument, and no setting is cached here, so every read asks the engine again. Colour differs
 * from the rest in that it travels by address in both directions.
 */
#include "engine/scripting/api/rendering/Light.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

// The native number comes back as a LightType without a range check, so the enum's values have to
// agree with the engine's.
LightType Light::get_type()
{
    return Call<Id::Light_get_type>(this);
}
void Light::set_type(LightType value)
{
    Call<Id::Light_set_type>(this, value);
}
Color Light::get_color()
{
    // A colour is four floats, so it comes back through a pointer to this local instead of as the
    // call's result. It starts zeroed.
    Color value{};
    Call<Id::Light_INTERNAL_get_color>(this, &value);
    return value;
}
void Light::set_color(Color value)
{
    // Points at the by-value parameter, which ends with this method.
    Call<Id::Light_INTERNAL_set_color>(this, &value);
}
float Light::get_intensity()
{
    return Call<Id::Light_get_intensity>(this);
}
// Like the other setters here, passes the value on as given: there is no clamping or check on this
// side.
void Light::set_intensity(float value)
{
    Call<Id::Light_set_intensity>(this, value);
}
float Light::get_range()
{
    return Call<Id::Light_get_range>(this);
}
void Light::set_range(float value)
{
    Call<Id::Light_set_range>(this, value);
}
float Light::get_spotAngle()
{
    return Call<Id::Light_get_spotAngle>(this);
}
void Light::set_spotAngle(float value)
{
    Call<Id::Light_set_spotAngle>(this, value);
}
Texture* Light::get_cookie()
{
    return Call<Id::Light_get_cookie>(this);
}
void Light::set_cookie(Texture* value)
{
    Call<Id::Light_set_cookie>(this, value);
}
LightRenderMode Light::get_renderMode()
{
    return Call<Id::Light_get_renderMode>(this);
}
void Light::set_renderMode(LightRenderMode value)
{
    Call<Id::Light_set_renderMode>(this, value);
}
int32_t Light::get_cullingMask()
{
    return Call<Id::Light_get_cullingMask>(this);
}
// A set of bits held in a signed integer: with all 32 set it reads as -1. Test single bits with &,
// not by asking whether the mask is above zero.
void Light::set_cullingMask(int32_t value)
{
    Call<Id::Light_set_cullingMask>(this, value);
}
LightShadows Light::get_shadows()
{
    return Call<Id::Light_get_shadows>(this);
}
void Light::set_shadows(LightShadows value)
{
    Call<Id::Light_set_shadows>(this, value);
}
float Light::get_shadowBias()
{
    return Call<Id::Light_get_shadowBias>(this);
}
void Light::set_shadowBias(float value)
{
    Call<Id::Light_set_shadowBias>(this, value);
}
float Light::get_shadowNormalBias()
{
    return Call<Id::Light_get_shadowNormalBias>(this);
}
void Light::set_shadowNormalBias(float value)
{
    Call<Id::Light_set_shadowNormalBias>(this, value);
}
float Light::get_shadowNearPlane()
{
    return Call<Id::Light_get_shadowNearPlane>(this);
}
void Light::set_shadowNearPlane(float value)
{
    Call<Id::Light_set_shadowNearPlane>(this, value);
}

// Covers the enums as well as the class, since the accessors use them in their signatures.
void RegisterLightClasses(rt::Image* image)
{
    using rt::ClassBuilder;
    namespace TypeAttr = rt::TypeAttr;
    const char* ns = "TorvoEngine";
    // Each name is paired with its value by hand, so an enumerator added to the C++ enum needs a
    // line here too before the runtime knows its name.
    ClassBuilder<LightType>(image, ns, "LightType")
        .value("Spot", LightType::Spot)
        .value("Directional", LightType::Directional)
        .value("Point", LightType::Point)
        .value("Area", LightType::Area);
    ClassBuilder<LightShadows>(image, ns, "LightShadows")
        .value("None", LightShadows::None)
        .value("Hard", LightShadows::Hard)
        .value("Soft", LightShadows::Soft);
    ClassBuilder<LightRenderMode>(image, ns, "LightRenderMode")
        .value("Auto", LightRenderMode::Auto)
        .value("ForcePixel", LightRenderMode::ForcePixel)
        .value("ForceVertex", LightRenderMode::ForceVertex);
    using L = Light;
    // Behaviour is named as the base to match the C++ struct. Each setting is listed as a get and
    // a set entry; leaving one out would hide that direction from lookups by name while C++
    // callers still compiled.
    ClassBuilder<L, Behaviour>(image, ns, "Light", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(L, get_type)
        .TORVO_RT_METHOD(L, set_type)
        .TORVO_RT_METHOD(L, get_color)
        .TORVO_RT_METHOD(L, set_color)
        .TORVO_RT_METHOD(L, get_intensity)
        .TORVO_RT_METHOD(L, set_intensity)
        .TORVO_RT_METHOD(L, get_range)
        .TORVO_RT_METHOD(L, set_range)
        .TORVO_RT_METHOD(L, get_spotAngle)
        .TORVO_RT_METHOD(L, set_spotAngle)
        .TORVO_RT_METHOD(L, get_cookie)
        .TORVO_RT_METHOD(L, set_cookie)
        .TORVO_RT_METHOD(L, get_renderMode)
        .TORVO_RT_METHOD(L, set_renderMode)
        .TORVO_RT_METHOD(L, get_cullingMask)
        .TORVO_RT_METHOD(L, set_cullingMask)
        .TORVO_RT_METHOD(L, get_shadows)
        .TORVO_RT_METHOD(L, set_shadows)
        .TORVO_RT_METHOD(L, get_shadowBias)
        .TORVO_RT_METHOD(L, set_shadowBias)
        .TORVO_RT_METHOD(L, get_shadowNormalBias)
        .TORVO_RT_METHOD(L, set_shadowNormalBias)
        .TORVO_RT_METHOD(L, get_shadowNearPlane)
        .TORVO_RT_METHOD(L, set_shadowNearPlane);
}
} // namespace TorvoEngine
