// The state colours and trigger names of the controls: the default block's values (bytes over 255), the
// equality under the engine's colour equality, and the older stored names read by the start-up.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/serialize/SafeBinaryReader.h"
#include "engine/ui/guisystem/controls/StateColors.h"
#include "platform/runtime/Runtime.h"

namespace
{
using guisystem::AnimationTriggerSet;
using guisystem::StateColors;
namespace TE = TorvoEngine;

// Copies the float's bytes into an integer of the same size. memcpy does this without breaking the
// aliasing rules, so a test can demand one exact float pattern.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

TEST(StateColors, TheDefaultBlockHoldsTheByteColoursOver255)
{
    // Each expected value is a byte over 255, written as the nearest float: 245 / 255 = 0.9607843,
    // 200 / 255 = 0.78431374 and 128 / 255 = 0.5019608.
    const StateColors d = StateColors::DefaultBlock();
    EXPECT_EQ(d.normalColor.r, 1.0f);
    EXPECT_EQ(d.highlightedColor.g, 0.9607843f);
    EXPECT_EQ(d.pressedColor.b, 0.78431374f);
    EXPECT_EQ(d.disabledColor.r, 0.78431374f);
    EXPECT_EQ(d.disabledColor.a, 0.5019608f);
    EXPECT_EQ(d.colorMultiplier, 1.0f);
    // 0x3DCCCCCD is the pattern of 0.1f. Comparing bits also shuts out a neighbouring float that
    // would print the same.
    EXPECT_EQ(Bits(d.fadeDuration), 0x3DCCCCCDu);
}

TEST(StateColors, EqualityUsesTheColourToleranceAndExactFloats)
{
    rt::Frame frame;
    struct Case
    {
        const char* name;
        void (*change)(StateColors&);
        bool equal;
    };
    // Each case changes one field of a fresh copy of the default block. A colour channel may be
    // 1e-6 off and still be equal, while the fade fails at 1e-7 off (0.1 against 0.1000001), so
    // the tolerance must not spread to the plain floats.
    const Case cases[] = {
        {"itself", [](StateColors&) {}, true},
        {"a normal colour 1e-6 off", [](StateColors& b) { b.normalColor.g += 1e-6f; }, true},
        {"a pressed colour 0.01 off", [](StateColors& b) { b.pressedColor.r -= 0.01f; }, false},
        {"fade 0.1000001", [](StateColors& b) { b.fadeDuration = 0.1000001f; }, false},
        {"multiplier 2", [](StateColors& b) { b.colorMultiplier = 2.0f; }, false},
    };
    const StateColors d = StateColors::DefaultBlock();
    for (const Case& c : cases)
    {
        StateColors other = d;
        c.change(other);
        EXPECT_EQ(d.Equals(other), c.equal) << c.name;
    }
    StateColors self = d;
    // The object form checks the boxed value's class before its contents, and null gives false
    // instead of raising.
    EXPECT_TRUE(self.EqualsObject(rt::Box(rt::ClassOf<StateColors>(), &self)));
    TE::Color white = TE::Color::get_white();
    EXPECT_FALSE(self.EqualsObject(rt::Box(rt::ClassOf<TE::Color>(), &white))) << "a colour is no block";
    EXPECT_FALSE(self.EqualsObject(nullptr));
    StateColors copy = d;
    // Equal blocks must give equal hashes, or hashed lookups would miss them.
    EXPECT_EQ(self.GetHashCode(), copy.GetHashCode());
}

TEST(StateColors, TheTriggerSetNamesEachState)
{
    rt::Frame frame;
    auto* set = rt::NewObject<AnimationTriggerSet>();
    EXPECT_EQ(rt::StringToUtf8(set->get_normalTrigger()), "Normal");
    EXPECT_EQ(rt::StringToUtf8(set->get_highlightedTrigger()), "Highlighted");
    EXPECT_EQ(rt::StringToUtf8(set->get_pressedTrigger()), "Pressed");
    EXPECT_EQ(rt::StringToUtf8(set->get_disabledTrigger()), "Disabled");
}

TEST(StateColors, OlderStoredNamesReadIntoTheCurrentFields)
{
    // The arguments are the class, the current field name and the stored name.
    EXPECT_TRUE(IsFormerFieldName("StateColors", "highlightedColor", "m_SelectedColor"));
    EXPECT_TRUE(IsFormerFieldName("AnimationTriggerSet", "highlightedTrigger", "m_SelectedTrigger"));
    EXPECT_TRUE(IsFormerFieldName("EventSystem", "initialSelection", "m_Selected"));
    EXPECT_TRUE(
        IsFormerFieldName("StandaloneInputModule", "forceModuleActive", "m_AllowActivationOnMobileDevice"));
    // The old name is looked up under each concrete group's own class name, so all three must
    // answer to it.
    for (const char* group : {"HorizontalLayoutGroup", "VerticalLayoutGroup", "GridLayoutGroup"})
        EXPECT_TRUE(IsFormerFieldName(group, "childAlignment", "m_Alignment")) << group;
    EXPECT_TRUE(IsFormerFieldName("RawImage", "m_AssignedMaterial", "m_Mat"));
    EXPECT_TRUE(IsFormerFieldName("RawImage", "m_Texture", "m_Tex"));
}
} // namespace
