/*
 * Builds, compares and hashes a value record of four state tints with a multiplier and a fade
 * time, and gives the trigger record its four starting names. A boxed value is compared by
 * checking its class first and then handing the unboxed record to the typed comparison. The
 * registration function at the end publishes both types to the runtime, partly under names that
 * differ from the C++ ones.
 */
#include "engine/ui/guisystem/controls/StateColors.h"

#include <cstring>

#include "engine/ui/guisystem/GuiSystem.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Maps a channel from 0..255 to 0..1 without clamping: 255 gives 1.0, 200 about 0.784 and 128
// about 0.502. The float divisor keeps the fraction; integer division would turn 0 to 254 into 0.
TE::Color FromBytes(int32_t r, int32_t g, int32_t b, int32_t a)
{
    return TE::Color{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                     static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f};
}

// Copying the bytes reads the float's bit pattern without the aliasing violation a pointer cast
// would cause; 1.0f yields 0x3F800000.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}
} // namespace

StateColors StateColors::DefaultBlock()
{
    StateColors block{};
    block.normalColor = FromBytes(255, 255, 255, 255);
    block.highlightedColor = FromBytes(245, 245, 245, 255);
    block.pressedColor = FromBytes(200, 200, 200, 255);
    block.disabledColor = FromBytes(200, 200, 200, 128);
    block.colorMultiplier = 1.0f;
    block.fadeDuration = kDefaultFadeDuration;
    return block;
}

bool StateColors::Equals(const StateColors& other) const
{
    // The chain stops at the first difference. A NaN in either float makes a block unequal even to
    // itself.
    return TE::Color::op_Equality(normalColor, other.normalColor) &&
           TE::Color::op_Equality(highlightedColor, other.highlightedColor) &&
           TE::Color::op_Equality(pressedColor, other.pressedColor) &&
           TE::Color::op_Equality(disabledColor, other.disabledColor) &&
           colorMultiplier == other.colorMultiplier && fadeDuration == other.fadeDuration;
}

bool StateColors::EqualsObject(rt::Object* other)
{
    // The null test must come before the class lookup, and the exact class match is what makes the
    // unboxing cast below valid.
    if (other == nullptr || rt::ObjectGetClass(other) != rt::ClassOf<StateColors>())
        return false;
    return Equals(*static_cast<StateColors*>(rt::Unbox(other)));
}

int32_t StateColors::GetHashCode()
{
    // The default hash of a value record: its fields' hashes combined.
    uint32_t hash = 17;
    // Field and channel order affect the result, so swapping two different tints normally changes
    // the hash. The first step for a white normal colour is 17 * 31 + 0x3F800000 = 1065353743;
    // later steps wrap modulo 2^32, which is well defined because the sum is unsigned.
    for (const TE::Color& c : {normalColor, highlightedColor, pressedColor, disabledColor})
        for (float f : {c.r, c.g, c.b, c.a})
            hash = hash * 31 + Bits(f);
    hash = hash * 31 + Bits(colorMultiplier);
    hash = hash * 31 + Bits(fadeDuration);
    return static_cast<int32_t>(hash);
}

void AnimationTriggerSet::Ctor()
{
    normalTrigger = rt::StringNew(kNormalTrigger);
    highlightedTrigger = rt::StringNew(kHighlightedTrigger);
    pressedTrigger = rt::StringNew(kPressedTrigger);
    disabledTrigger = rt::StringNew(kDisabledTrigger);
}

void RegisterStateColorClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t Stored = FieldAttr::Public;
    constexpr uint32_t PS = TypeAttr::Public | TypeAttr::Serializable;
    using S = StateColors;
    // The four tints are published with getters alone, while the multiplier and the fade time also
    // get setters. EqualsObject takes the runtime name "Equals"; the typed overload is not
    // registered.
    ClassBuilder<S>(image, kNamespace, "StateColors", PS)
        .TORVO_RT_FIELD(S, normalColor, Stored)
        .TORVO_RT_FIELD(S, highlightedColor, Stored)
        .TORVO_RT_FIELD(S, pressedColor, Stored)
        .TORVO_RT_FIELD(S, disabledColor, Stored)
        .TORVO_RT_FIELD(S, colorMultiplier, Stored)
        .TORVO_RT_FIELD(S, fadeDuration, Stored)
        .TORVO_RT_METHOD(S, get_normalColor)
        .TORVO_RT_METHOD(S, get_highlightedColor)
        .TORVO_RT_METHOD(S, get_pressedColor)
        .TORVO_RT_METHOD(S, get_disabledColor)
        .TORVO_RT_METHOD(S, get_colorMultiplier)
        .TORVO_RT_METHOD(S, set_colorMultiplier)
        .TORVO_RT_METHOD(S, get_fadeDuration)
        .TORVO_RT_METHOD(S, set_fadeDuration)
        .method<&S::DefaultBlock>("get_defaultColorBlock", MethodAttr::Public | MethodAttr::Static)
        .method<&S::EqualsObject>("Equals", MethodAttr::Public | MethodAttr::Virtual)
        .TORVO_RT_METHOD(S, GetHashCode, MethodAttr::Public | MethodAttr::Virtual);
    using A = AnimationTriggerSet;
    ClassBuilder<A>(image, kNamespace, "AnimationTriggerSet", PS)
        .TORVO_RT_FIELD(A, normalTrigger, Stored)
        .TORVO_RT_FIELD(A, highlightedTrigger, Stored)
        .TORVO_RT_FIELD(A, pressedTrigger, Stored)
        .TORVO_RT_FIELD(A, disabledTrigger, Stored)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, get_normalTrigger)
        .TORVO_RT_METHOD(A, get_highlightedTrigger)
        .TORVO_RT_METHOD(A, get_pressedTrigger)
        .TORVO_RT_METHOD(A, get_disabledTrigger);
}
} // namespace guisystem
