// Float properties bound for animation by the CRC-32 of their names.
#include <gtest/gtest.h>

#include "engine/scripting/serialization/GenericPropertyBinding.h"

namespace
{
// One variable stands behind each property registered in this file, and both accessors ignore
// their object. That is why the tests can pass nullptr as the object and still read back what they
// wrote.
float g_value = 0.0f;
float GetValue(Object*)
{
    return g_value;
}
void SetValue(Object*, float v)
{
    g_value = v;
}
} // namespace

TEST(GenericPropertyBinding, BindsRegisteredNamesExactly)
{
    GenericPropertyBinding binding;
    AnimationBindingRecord record;
    int32_t index = -1;
    EXPECT_EQ(binding.BindCurve(nullptr, record, index), -1); // empty table

    // This entry takes slot 0, so the property under test lands in slot 1 and a lookup that just
    // returned the first entry would fail.
    ASSERT_TRUE(binding.RegisterProperty("m_Other", &GetValue, &SetValue, 7));
    ASSERT_TRUE(binding.RegisterProperty("m_ReceiveShadows", &GetValue, &SetValue, 100001));
    ASSERT_TRUE(binding.ResolveAttribute("m_ReceiveShadows", false, record));
    // BindCurve answers with the number given at registration and writes the table position to
    // index. The two are separate values, here 100001 and 1.
    EXPECT_EQ(binding.BindCurve(nullptr, record, index), 100001);
    EXPECT_EQ(index, 1);

    BoundAnimationCurve bound;
    bound.propertyIndex = index;
    binding.SetFloat(bound, 0.75f);
    EXPECT_EQ(g_value, 0.75f);
    EXPECT_EQ(binding.GetFloat(bound), 0.75f);
    EXPECT_EQ(binding.GetReference(bound), 0);

    AnimationBindingRecord other;
    EXPECT_FALSE(binding.ResolveAttribute("m_receiveShadows", false, other)); // exact bytes only
    EXPECT_FALSE(binding.ResolveAttribute("m_ReceiveShadows", true, other));  // no reference curves
    // The attribute still matches slot 1. The flag alone makes the bind fail.
    record.isReferenceCurve = true;
    EXPECT_EQ(binding.BindCurve(nullptr, record, index), -1);

    // Two entries exist already, so i = 2 to 15 adds fourteen and fills the table to 16. The next
    // one is refused and leaves the count as it was.
    for (int i = 2; i < 16; ++i)
        EXPECT_TRUE(binding.RegisterProperty(("p" + std::to_string(i)).c_str(), &GetValue, &SetValue, 1));
    EXPECT_FALSE(binding.RegisterProperty("one too many", &GetValue, &SetValue, 1));
    EXPECT_EQ(binding.GetPropertyCount(), 16u);
}

TEST(GenericPropertyBinding, ARepeatedNameFindsTheEarlierEntryAndAnEmptyNameHashesToZero)
{
    GenericPropertyBinding binding;
    ASSERT_TRUE(binding.RegisterProperty("m_Twice", &GetValue, &SetValue, 3));
    EXPECT_EQ(binding.GetPropertyCount(), 1u);
    // A repeated name is accepted and uses up a slot of its own, but the search stops at the first
    // match, so this entry with 4 is not reached by name.
    ASSERT_TRUE(binding.RegisterProperty("m_Twice", &GetValue, &SetValue, 4));
    ASSERT_TRUE(binding.RegisterProperty("", &GetValue, &SetValue, 5));
    EXPECT_EQ(binding.GetPropertyCount(), 3u);

    AnimationBindingRecord record;
    int32_t index = -1;
    ASSERT_TRUE(binding.ResolveAttribute("m_Twice", false, record));
    EXPECT_EQ(binding.BindCurve(nullptr, record, index), 3);
    EXPECT_EQ(index, 0);

    AnimationBindingRecord empty;
    ASSERT_TRUE(binding.ResolveAttribute("", false, empty));
    EXPECT_EQ(empty.attribute, 0u);
    // An attribute of 0 is a real key that binds to the third entry, so 0 cannot serve as a mark
    // for "not bound".
    EXPECT_EQ(binding.BindCurve(nullptr, empty, index), 5);
    EXPECT_EQ(index, 2);
}
