// Rect transforms: the script-side driver notification, sprite sizing in ApplyDefaults and the
// animation binding of the local position's z.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/utilities/Hash.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/objects/tests/rules/RulesTestSupport.h"
#include "engine/objects/transform/RectTransform.h"

using namespace rules_test;
using UI::RectTransform;

namespace
{
// Keeps the notified objects in call order, so a test can check both how many notifications came
// and for whom.
class RecordingBridge : public ScriptingBridge
{
public:
    void SendReapplyDrivenProperties(Object* rectTransform) override { m_Calls.push_back(rectTransform); }
    std::vector<Object*> m_Calls;
};

// The sprite query is a plain function pointer without a context argument, so a test passes its
// answer through these two variables.
UI::SpriteSizingInfo s_Sprite;
bool s_SpriteResolves = false;
bool QuerySprite(Torvo::Component&, UI::SpriteSizingInfo& info)
{
    // Filled in even when the result is false, so a caller that ignored the result would pick up
    // real numbers and fail the unit-size case.
    info = s_Sprite;
    return s_SpriteResolves;
}

class RectTransformDriversTest : public ::testing::Test
{
protected:
    // The object is stored in m_GameObject for TearDown, which destroys just the latest one. A
    // test that calls this repeatedly must destroy the previous object first.
    RectTransform* MakeRect(bool withSpriteRenderer)
    {
        m_GameObject = MakeEmptyGameObject("Rect");
        RectTransform* rect = static_cast<RectTransform*>(AddComponent(*m_GameObject, kClassRectTransform));
        if (withSpriteRenderer)
            AddComponent(*m_GameObject, SpriteRenderer::kClassID);
        return rect;
    }
    void TearDown() override
    {
        // Has to come before the destroy: a bridge declared in a test body no longer exists at
        // this point, and destroying the rect transform could otherwise notify it.
        SetScriptingBridge(nullptr);
        UI::SetSpriteSizingQuery(nullptr);
        if (m_GameObject != nullptr)
            DestroyObject(m_GameObject);
        WaitForBatchDeleteIdle();
    }
    GameObject* m_GameObject = nullptr;
};

TEST_F(RectTransformDriversTest, AfterLoadAndDeactivateNotifyDrivers)
{
    RectTransform* rect = MakeRect(false);
    RecordingBridge bridge;
    // Installed after the rect transform is made, so notifications sent while the component was
    // being added don't enter the count of 2.
    SetScriptingBridge(&bridge);
    rect->AfterLoad(0);
    rect->Deactivate(0);
    ASSERT_EQ(bridge.m_Calls.size(), 2u);
    EXPECT_EQ(bridge.m_Calls[0], rect);
    EXPECT_EQ(bridge.m_Calls[1], rect);
}

TEST_F(RectTransformDriversTest, ApplyDefaultsSizesAfterTheSprite)
{
    struct Case
    {
        bool spriteRenderer;
        bool query;
        bool resolves;
        float width, height, pixelsPerUnit;
        Vector2f sizeDelta;
        Vector2f pivot;
    };
    // The full case works out as follows. The size is 200 / 100 = 2 by 100 / 100 = 1. The bounds'
    // lower-left corner is the center minus the extent, (0.5 - 1, 0 - 0.5) = (-0.5, -0.5), and the
    // pivot is that distance over the size: 0.5 / 2 = 0.25 and 0.5 / 1 = 0.5. With a width of 0
    // the division has no result, so the pivot stays.
    const Case cases[] = {
        // No sprite renderer, or no sprite module: untouched.
        {false, true, true, 200, 100, 100, Vector2f(100, 100), Vector2f(0.5f, 0.5f)},
        {true, false, true, 200, 100, 100, Vector2f(100, 100), Vector2f(0.5f, 0.5f)},
        // The renderer's sprite does not resolve: unit size.
        {true, true, false, 200, 100, 100, Vector2f(1, 1), Vector2f(0.5f, 0.5f)},
        // Size in units; pivot puts the bounds' lower-left corner at the rectangle's.
        {true, true, true, 200, 100, 100, Vector2f(2, 1), Vector2f(0.25f, 0.5f)},
        // A zero size keeps the pivot; no pixels per unit leaves everything as it was.
        {true, true, true, 0, 100, 100, Vector2f(0, 1), Vector2f(0.5f, 0.5f)},
        {true, true, true, 200, 100, 0, Vector2f(100, 100), Vector2f(0.5f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        RectTransform* rect = MakeRect(c.spriteRenderer);
        s_Sprite.rectWidth = c.width;
        s_Sprite.rectHeight = c.height;
        s_Sprite.pixelsPerUnit = c.pixelsPerUnit;
        s_Sprite.boundsCenter = Vector3f(0.5f, 0, 0);
        s_Sprite.boundsExtent = Vector3f(1, 0.5f, 0);
        s_SpriteResolves = c.resolves;
        // Set again for each case, because a null query in one case must not carry over to the
        // next.
        UI::SetSpriteSizingQuery(c.query ? &QuerySprite : nullptr);
        rect->ApplyDefaults();
        EXPECT_EQ(rect->GetSizeDelta(), c.sizeDelta) << c.width << " " << c.pixelsPerUnit;
        EXPECT_EQ(rect->GetPivot(), c.pivot) << c.width << " " << c.pixelsPerUnit;
        // Each case needs a fresh rect transform with default size and pivot. Clearing the pointer
        // keeps TearDown from destroying the last one twice.
        DestroyObject(m_GameObject);
        m_GameObject = nullptr;
    }
}

TEST_F(RectTransformDriversTest, LocalPositionZBinding)
{
    // No animation module in this program: nothing was registered.
    EXPECT_EQ(Kinemor::GetKinemorAnimation(), nullptr);
    EXPECT_EQ(UI::GetRectTransformPropertyBinding(), nullptr);

    UI::RectTransformPropertyBinding binding;
    Kinemor::BindingRecord record;
    // A binding is made for z alone, and just when the flag is false; the other component and the
    // other flag value are both turned down.
    EXPECT_FALSE(binding.GenerateBinding("m_LocalPosition.x", false, record));
    EXPECT_FALSE(binding.GenerateBinding("m_LocalPosition.z", true, record));
    ASSERT_TRUE(binding.GenerateBinding("m_LocalPosition.z", false, record));
    // 17 is the length of the name without its terminating zero. The hash identifies the property
    // in the record, which is why the default record below has no value type and yields -1.
    EXPECT_EQ(record.attribute, CRC32("m_LocalPosition.z", 17));
    EXPECT_EQ(binding.GetValueType(record), 100002);
    EXPECT_EQ(binding.GetValueType(Kinemor::BindingRecord{}), -1);
    EXPECT_EQ(binding.GetAttributeName(nullptr, "m_LocalPosition.z"), "m_LocalPosition.z");
    EXPECT_EQ(binding.GetAttributeName(nullptr, "m_LocalPosition.y"), "");
    // The path doesn't depend on the record: even a default one gives the z property.
    EXPECT_EQ(binding.GetPropertyPath(Kinemor::BindingRecord{}), "m_LocalPosition.z");

    RectTransform* rect = MakeRect(false);
    Kinemor::BoundValue bound{rect};
    binding.SetFloatValue(bound, 3.5f);
    EXPECT_FLOAT_EQ(rect->GetLocalPosition().z, 3.5f);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(bound), 3.5f);
    // Other objects read as 0 and are not written.
    Kinemor::BoundValue other{m_GameObject};
    // The game object is not a rect transform although it owns one, and the binding doesn't search
    // its components.
    EXPECT_EQ(binding.GetFloatValue(other), 0.0f);
    binding.SetFloatValue(other, 1.0f);
    // The property is a float, so even the valid rect transform has no reference to report.
    EXPECT_EQ(binding.GetReferenceValue(bound), 0);
}
} // namespace
