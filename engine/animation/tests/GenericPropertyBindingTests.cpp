// Float properties bound for animation by the CRC-32 of their names.
#include <gtest/gtest.h>

#include "engine/animation/bindings/GenericPropertyBinding.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"

#include <string>

namespace
{
// Shared by the getter and setter of the properties bound below. It keeps its value from one test
// to the next, so a test must write it before relying on it.
float g_value = 0.0f;
float GetValue(Object&)
{
    return g_value;
}
void SetValue(Object&, float v)
{
    g_value = v;
}

// The getter and setter never look at their target; any live object serves.
struct Target
{
    const char* const noComponents[1] = {nullptr};
    GameObject* object = CreateGameObject("Target", noComponents);
    ~Target() { DestroyObject(object); }
};

// The flag is set before GenerateBinding runs, and the struct is returned even when nothing
// matched. Callers have to check `found` before they use the attribute.
GenericBinding Generated(const GenericPropertyBinding& binding, const char* attribute, bool pptr, bool& found)
{
    GenericBinding generic;
    generic.isPPtrCurve = pptr ? 1 : 0;
    found = binding.GenerateBinding(attribute, pptr, generic);
    return generic;
}

TEST(GenericPropertyBinding, BindsAddedNamesExactly)
{
    GenericPropertyBinding binding;
    Target owner;
    Object& target = *owner.object;
    BoundCurve bound;
    bound.targetObject = &target;
    EXPECT_EQ(binding.BindValue(target, GenericBinding(), bound), kBindingMissed); // empty table

    // This entry with value 7 comes first, so a lookup that simply took the first entry would
    // return 7 and fail the bind below.
    ASSERT_TRUE(binding.AddProperty("m_Other", 7, &GetValue, &SetValue));
    ASSERT_TRUE(binding.AddProperty("m_ReceiveShadows", kBoundBoolValue, &GetValue, &SetValue));
    bool found = false;
    const GenericBinding generic = Generated(binding, "m_ReceiveShadows", false, found);
    ASSERT_TRUE(found);
    // 16 is the byte length of the name without its terminator: 2 for "m_", 7 for "Receive" and 7
    // for "Shadows".
    EXPECT_EQ(generic.attribute, CRC32("m_ReceiveShadows", 16));
    EXPECT_EQ(binding.BindValue(target, generic, bound), kBoundBoolValue);

    binding.SetFloatValue(bound, 0.75f);
    EXPECT_EQ(g_value, 0.75f);
    EXPECT_EQ(binding.GetFloatValue(bound), 0.75f);
    EXPECT_EQ(binding.GetPPtrValue(bound), 0);

    Generated(binding, "m_receiveShadows", false, found);
    EXPECT_FALSE(found); // exact bytes only
    GenericBinding reference = Generated(binding, "m_ReceiveShadows", true, found);
    EXPECT_FALSE(found); // no reference curves
    // With the matching hash copied in, the attribute can no longer explain a miss; the
    // reference-curve flag has to cause it.
    reference.attribute = generic.attribute;
    EXPECT_EQ(binding.BindValue(target, reference, bound), kBindingMissed);

    // Two entries exist already, so i = 2 to 15 adds 14 more and fills the table at 16. The next
    // add is refused and leaves the count alone.
    for (int i = 2; i < 16; ++i)
        EXPECT_TRUE(binding.AddProperty(("p" + std::to_string(i)).c_str(), 1, &GetValue, &SetValue));
    EXPECT_FALSE(binding.AddProperty("one too many", 1, &GetValue, &SetValue));
    EXPECT_EQ(binding.GetPropertyCount(), 16u);
}

TEST(GenericPropertyBinding, ARepeatedNameFindsTheEarlierEntryAndAnEmptyNameHashesToZero)
{
    GenericPropertyBinding binding;
    Target owner;
    Object& target = *owner.object;
    ASSERT_TRUE(binding.AddProperty("m_Twice", 3, &GetValue, &SetValue));
    ASSERT_TRUE(binding.AddProperty("m_Twice", 4, &GetValue, &SetValue));
    ASSERT_TRUE(binding.AddProperty("", 5, &GetValue, &SetValue));
    EXPECT_EQ(binding.GetPropertyCount(), 3u);

    bool found = false;
    // targetObject stays unset here, unlike in the first test. Binding still returns the
    // property's value, and the last checks depend on the missing target.
    BoundCurve bound;
    EXPECT_EQ(binding.BindValue(target, Generated(binding, "m_Twice", false, found), bound), 3);
    EXPECT_TRUE(found);
    const GenericBinding empty = Generated(binding, "", false, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(empty.attribute, 0u);
    EXPECT_EQ(binding.BindValue(target, empty, bound), 5);
    // A bound curve without a target reads 0 and writes nothing.
    g_value = 2.0f;
    binding.SetFloatValue(bound, 9.0f);
    EXPECT_EQ(g_value, 2.0f);
    EXPECT_EQ(binding.GetFloatValue(bound), 0.0f);
}
} // namespace
