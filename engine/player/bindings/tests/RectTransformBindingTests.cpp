// Rect transform layout values through their slots: stored values read back, the rectangle recomputed
// from the anchors while it is still all zero, and the null receiver.
#include <gtest/gtest.h>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"

namespace rect_transform_binding_tests
{
namespace TE = TorvoEngine;
using TE::icall::Call;
using TE::icall::Id;

TEST(RectTransformBindings, LayoutValuesRoundTripAndTheRectFollowsTheSize)
{
    rt::Frame frame;
    static const char* const kComponents[] = {"RectTransform", nullptr};
    ::GameObject* panel = CreateGameObject("Panel", kComponents);
    UI::RectTransform* rect = panel->QueryComponent<UI::RectTransform>();
    ASSERT_NE(rect, nullptr);
    auto* self = reinterpret_cast<TE::RectTransform*>(Scripting::GetOrCreateScriptingObject(rect));
    ASSERT_NE(self, nullptr);

    TE::Vector2 size{100, 50};
    Call<Id::RectTransform_INTERNAL_set_sizeDelta>(self, &size);
    TE::Rect r{};
    Call<Id::RectTransform_INTERNAL_get_rect>(self, &r);
    EXPECT_EQ(r.x, -50.0f);
    EXPECT_EQ(r.y, -25.0f);
    EXPECT_EQ(r.width, 100.0f);
    EXPECT_EQ(r.height, 50.0f);

    const struct
    {
        Id set, get;
        TE::Vector2 value;
    } values[] = {
        {Id::RectTransform_INTERNAL_set_anchorMin, Id::RectTransform_INTERNAL_get_anchorMin, {0.25f, 0.5f}},
        {Id::RectTransform_INTERNAL_set_anchorMax, Id::RectTransform_INTERNAL_get_anchorMax, {0.75f, 1.0f}},
        {Id::RectTransform_INTERNAL_set_anchoredPosition, Id::RectTransform_INTERNAL_get_anchoredPosition, {3, -4}},
        {Id::RectTransform_INTERNAL_set_sizeDelta, Id::RectTransform_INTERNAL_get_sizeDelta, {20, 10}},
        {Id::RectTransform_INTERNAL_set_pivot, Id::RectTransform_INTERNAL_get_pivot, {0, 1}},
    };
    using Accessor = void (*)(TE::RectTransform*, TE::Vector2*);
    for (const auto& v : values)
    {
        TE::Vector2 in = v.value;
        reinterpret_cast<Accessor>(const_cast<void*>(TE::icall::ResolveSlot(v.set)))(self, &in);
        TE::Vector2 out{-9, -9};
        reinterpret_cast<Accessor>(const_cast<void*>(TE::icall::ResolveSlot(v.get)))(self, &out);
        EXPECT_EQ(out.x, v.value.x) << TE::icall::Name(v.get);
        EXPECT_EQ(out.y, v.value.y) << TE::icall::Name(v.get);
    }
    EXPECT_EQ(rect->GetPivot().y, 1.0f);

    DestroyObject(panel);
    TE::Vector2 out{};
    EXPECT_EQ(bindtest::Raised([&] { Call<Id::RectTransform_INTERNAL_get_pivot>(self, &out); }),
              "NullReferenceException: ");
}
} // namespace rect_transform_binding_tests
