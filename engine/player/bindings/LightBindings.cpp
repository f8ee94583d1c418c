// Native bodies of TorvoEngine.Light: each member reads or sets one setting of the engine light. Set values
// go through the light's consistency check, so NaN or negative ranges, intensities and angles from a
// script clamp or fall back exactly as loaded ones do and never reach the render loops.
#include <cstring>

#include "engine/camera/Light.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/api/rendering/Light.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

// The colour bodies below copy raw bytes between the two types. This proves equal size only; the
// channels must also keep the same order on both sides.
static_assert(sizeof(TE::Color) == sizeof(ColorRGBAf));

::Light& Self(TE::Light* self)
{
    // The result is dereferenced at once, so everything below relies on Receiver delivering an
    // engine light or not returning.
    return *bindings::Receiver<::Light>(self);
}

// Applies a change and lets the light bring it back into range.
template <class Change> void Update(TE::Light* self, Change change)
{
    ::Light& light = Self(self);
    // The change comes first, so the check sees the new value together with the light's other
    // settings. A getter called afterwards reads the corrected value, which can differ from the
    // one the script passed. The change runs before Update returns, which is why the setters'
    // lambdas may capture their arguments by reference.
    change(light);
    light.CheckConsistency();
}
} // namespace

void RegisterLightBindings()
{
    using L = TE::Light;
    // The enum casts here and in the render mode and shadow bodies translate nothing: the script's
    // and the engine's enumerators must agree number for number.
    icall::Register<Id::Light_get_type>([](L* self) { return static_cast<TE::LightType>(Self(self).GetType()); });
    icall::Register<Id::Light_set_type>(
        [](L* self, TE::LightType type) { Update(self, [&](::Light& l) { l.SetType(static_cast<LightType>(type)); }); });
    icall::Register<Id::Light_INTERNAL_get_color>(
        [](L* self, TE::Color* out)
        {
            // Copied into a local first, so that memcpy has an object with an address to read
            // from.
            const ColorRGBAf color = Self(self).GetColor();
            std::memcpy(out, &color, sizeof(color));
        });
    icall::Register<Id::Light_INTERNAL_set_color>(
        [](L* self, TE::Color* value)
        {
            ColorRGBAf color;
            // The script's colour is copied out before Update starts, so the change works on an
            // engine colour of its own.
            std::memcpy(&color, value, sizeof(color));
            Update(self, [&](::Light& l) { l.SetColor(color); });
        });
    // Getters read the light directly and skip the consistency check, so reading changes nothing.
    icall::Register<Id::Light_get_intensity>([](L* self) { return Self(self).GetIntensity(); });
    icall::Register<Id::Light_set_intensity>(
        [](L* self, float value) { Update(self, [&](::Light& l) { l.SetIntensity(value); }); });
    icall::Register<Id::Light_get_range>([](L* self) { return Self(self).GetRange(); });
    icall::Register<Id::Light_set_range>(
        [](L* self, float value) { Update(self, [&](::Light& l) { l.SetRange(value); }); });
    icall::Register<Id::Light_get_spotAngle>([](L* self) { return Self(self).GetSpotAngle(); });
    icall::Register<Id::Light_set_spotAngle>(
        [](L* self, float value) { Update(self, [&](::Light& l) { l.SetSpotAngle(value); }); });
    icall::Register<Id::Light_get_cookie>(
        [](L* self)
        {
            // The light keeps its cookie as an instance ID, not a pointer, so each read looks the
            // object up again and narrows it to a texture before wrapping it for the script.
            return bindings::Result<TE::Texture>(
                dynamic_instanceID_cast<::Texture>(Object::IDToPointer(Self(self).GetCookie())));
        });
    icall::Register<Id::Light_set_cookie>(
        [](L* self, TE::Texture* texture)
        {
            Object* object = bindings::NativeOf(texture);
            // A texture with no native object behind it is stored as ID 0, which is how a script
            // takes the cookie off.
            const int32_t id = object != nullptr ? object->GetInstanceID() : 0;
            Update(self, [&](::Light& l) { l.SetCookie(id); });
        });
    icall::Register<Id::Light_get_renderMode>(
        [](L* self) { return static_cast<TE::LightRenderMode>(Self(self).GetRenderMode()); });
    icall::Register<Id::Light_set_renderMode>(
        [](L* self, TE::LightRenderMode mode)
        { Update(self, [&](::Light& l) { l.SetRenderMode(static_cast<int32_t>(mode)); }); });
    // The mask is unsigned in the engine and signed in the script, and the casts keep its bits: a
    // script's -1 is stored as 0xFFFFFFFF, all 32 layers, and that value reads back as -1.
    icall::Register<Id::Light_get_cullingMask>(
        [](L* self) { return static_cast<int32_t>(Self(self).GetCullingMask()); });
    icall::Register<Id::Light_set_cullingMask>(
        [](L* self, int32_t mask) { Update(self, [&](::Light& l) { l.SetCullingMask(static_cast<uint32_t>(mask)); }); });
    icall::Register<Id::Light_get_shadows>(
        [](L* self) { return static_cast<TE::LightShadows>(Self(self).GetShadows()); });
    icall::Register<Id::Light_set_shadows>(
        [](L* self, TE::LightShadows shadows)
        { Update(self, [&](::Light& l) { l.SetShadows(static_cast<int32_t>(shadows)); }); });
    // The two biases and the near plane follow the same pattern as the range: plain read, checked
    // write.
    icall::Register<Id::Light_get_shadowBias>([](L* self) { return Self(self).GetShadowBias(); });
    icall::Register<Id::Light_set_shadowBias>(
        [](L* self, float value) { Update(self, [&](::Light& l) { l.SetShadowBias(value); }); });
    icall::Register<Id::Light_get_shadowNormalBias>([](L* self) { return Self(self).GetShadowNormalBias(); });
    icall::Register<Id::Light_set_shadowNormalBias>(
        [](L* self, float value) { Update(self, [&](::Light& l) { l.SetShadowNormalBias(value); }); });
    icall::Register<Id::Light_get_shadowNearPlane>([](L* self) { return Self(self).GetShadowNearPlane(); });
    icall::Register<Id::Light_set_shadowNearPlane>(
        [](L* self, float value) { Update(self, [&](::Light& l) { l.SetShadowNearPlane(value); }); });
}
