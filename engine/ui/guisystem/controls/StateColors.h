// guisystem.StateColors and guisystem.AnimationTriggerSet: how an interactive control shows its visual
// state, as a tint per state (with a multiplier and a cross-fade time) or as an animator trigger per
// state. Both are stored with the control.
#pragma once

#include "engine/scripting/api/math/Color.h"
#include "platform/runtime/ClassBuilder.h"

namespace guisystem
{
struct StateColors
{
    TorvoEngine::Color normalColor;
    TorvoEngine::Color highlightedColor;
    TorvoEngine::Color pressedColor;
    TorvoEngine::Color disabledColor;
    float colorMultiplier;
    float fadeDuration;

    static constexpr float kDefaultFadeDuration = 0.1f; // 0x3DCCCCCD

    TorvoEngine::Color get_normalColor() { return normalColor; }
    TorvoEngine::Color get_highlightedColor() { return highlightedColor; }
    TorvoEngine::Color get_pressedColor() { return pressedColor; }
    TorvoEngine::Color get_disabledColor() { return disabledColor; }
    float get_colorMultiplier() { return colorMultiplier; }
    void set_colorMultiplier(float value) { colorMultiplier = value; }
    float get_fadeDuration() { return fadeDuration; }
    void set_fadeDuration(float value) { fadeDuration = value; }

    // White, 245, 200 and 200 with alpha 128, each channel byte / 255; multiplier 1; fade 0.1 s.
    static StateColors DefaultBlock();
    // The four colours under the engine's colour equality, in order, then the two floats exactly.
    bool Equals(const StateColors& other) const;
    // False for null and for anything that is not a StateColors value.
    bool EqualsObject(rt::Object* other);
    int32_t GetHashCode();
};

struct AnimationTriggerSet : rt::Object
{
    rt::String* normalTrigger;
    rt::String* highlightedTrigger;
    rt::String* pressedTrigger;
    rt::String* disabledTrigger;

    static constexpr const char* kNormalTrigger = "Normal";
    static constexpr const char* kHighlightedTrigger = "Highlighted";
    static constexpr const char* kPressedTrigger = "Pressed";
    static constexpr const char* kDisabledTrigger = "Disabled";

    void Ctor();
    rt::String* get_normalTrigger() { return normalTrigger; }
    rt::String* get_highlightedTrigger() { return highlightedTrigger; }
    rt::String* get_pressedTrigger() { return pressedTrigger; }
    rt::String* get_disabledTrigger() { return disabledTrigger; }
};

void RegisterStateColorClasses(rt::Image* image);
} // namespace guisystem
