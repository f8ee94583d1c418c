// The layout size query over the size providers of one rect: priorities, providers with no opinion,
// disabled providers, equal priorities, and preferred sizes never below the min sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/ui/guisystem/events/UIComponent.h"
#include "engine/ui/guisystem/layout/LayoutInterfaces.h"
#include "engine/ui/guisystem/tests/GuiSystemTestClasses.h"
#include "platform/runtime/Runtime.h"

namespace guisystem_layout_tests
{
namespace TE = TorvoEngine;
using guisystem::ILayoutSizeProvider;
using guisystem::LayoutSizeQuery;

// A size provider whose sizes and priority the test sets (-1: no opinion).
struct SizeProvider : guisystem::UIComponent
{
    // Each size is set on its own, so a provider can have an opinion on one and none on the
    // others.
    float minWidth, preferredWidth, flexibleWidth, minHeight, preferredHeight, flexibleHeight;
    int32_t priority;
    void Ctor()
    {
        UIComponent::Ctor();
        // Starts with no opinion on anything, so a test sets only the values it is about. Zero
        // would not do here, as it counts as an opinion.
        minWidth = preferredWidth = flexibleWidth = minHeight = preferredHeight = flexibleHeight = -1.0f;
        priority = 0;
    }
    // Bound to both compute passes. The sizes are plain fields set by the test, so there is
    // nothing to work out beforehand.
    void Compute() {}
    float MinWidth() { return minWidth; }
    float PreferredWidth() { return preferredWidth; }
    float FlexibleWidth() { return flexibleWidth; }
    float MinHeight() { return minHeight; }
    float PreferredHeight() { return preferredHeight; }
    float FlexibleHeight() { return flexibleHeight; }
    int32_t Priority() { return priority; }
};

void RegisterTestClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("GuiSystemLayoutTests.dll");
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    using S = SizeProvider;
    // The getters are registered under the interface's member names, which is how the query
    // reaches the fields that a test has set.
    rt::ClassBuilder<S, guisystem::UIComponent>(image, "GuiSystemTests", "SizeProvider")
        .implements<ILayoutSizeProvider>()
        .TORVO_RT_FIELD(S, minWidth)
        .TORVO_RT_FIELD(S, preferredWidth)
        .TORVO_RT_FIELD(S, flexibleWidth)
        .TORVO_RT_FIELD(S, minHeight)
        .TORVO_RT_FIELD(S, preferredHeight)
        .TORVO_RT_FIELD(S, flexibleHeight)
        .TORVO_RT_FIELD(S, priority)
        .constructor<&S::Ctor>()
        .method<&S::Compute>("ComputeHorizontalSizes", V)
        .method<&S::Compute>("ComputeVerticalSizes", V)
        .method<&S::MinWidth>("get_MinWidth", V)
        .method<&S::PreferredWidth>("get_PreferredWidth", V)
        .method<&S::FlexibleWidth>("get_FlexibleWidth", V)
        .method<&S::MinHeight>("get_MinHeight", V)
        .method<&S::PreferredHeight>("get_PreferredHeight", V)
        .method<&S::FlexibleHeight>("get_FlexibleHeight", V)
        .method<&S::Priority>("get_LayoutPriority", V);
    rt::ImageSetupAll(image);
}


class LayoutSizeQueryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        static const char* const kComponents[] = {"RectTransform", nullptr};
        m_go = CreateGameObject("Sized", kComponents);
        auto* go = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(m_go));
        m_rect = rt::As<TE::RectTransform>(go->get_transform());
        m_script = go;
    }
    void TearDown() override
    {
        // A test may destroy the object itself and set m_go to null; this check keeps it from
        // being destroyed twice.
        if (m_go != nullptr)
            DestroyObject(m_go);
    }
    // Each call adds another provider to the same object, so the providers compete for the same
    // rect.
    SizeProvider* Add() { return m_script->AddComponent<SizeProvider>(); }
    rt::Frame m_frame;
    ::GameObject* m_go = nullptr;
    // The scripting side of m_go, kept because components are added through it.
    TE::GameObject* m_script = nullptr;
    TE::RectTransform* m_rect = nullptr;
};

TEST_F(LayoutSizeQueryTest, NoProvidersAndNoRectGiveZero)
{
    ASSERT_NE(m_rect, nullptr);
    // A non-null start value that is only compared, never used as a provider. It shows that the
    // query writes null when nobody answers, instead of leaving the variable alone.
    ILayoutSizeProvider* source = reinterpret_cast<ILayoutSizeProvider*>(m_rect);
    // The rect exists but has no provider, so the default of 5 comes back.
    EXPECT_EQ(LayoutSizeQuery::ResolveLayoutValue(m_rect, &LayoutSizeQuery::MinWidth, 5.0f, &source), 5.0f);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(LayoutSizeQuery::MinWidthOf(m_rect), 0.0f);
    EXPECT_EQ(LayoutSizeQuery::ResolveLayoutValue(nullptr, &LayoutSizeQuery::MinWidth, 5.0f), 0.0f)
        << "a missing rect gives 0, not the default";
    // Destroys the native object while m_rect still points to its scripting wrapper. The query
    // then treats the rect as missing and gives 0, not the default of 5.
    DestroyObject(m_go);
    // Tells TearDown that the object is already gone.
    m_go = nullptr;
    EXPECT_EQ(LayoutSizeQuery::ResolveLayoutValue(m_rect, &LayoutSizeQuery::MinWidth, 5.0f), 0.0f);
}

TEST_F(LayoutSizeQueryTest, TheHighestPriorityWithAnOpinionSpeaks)
{
    SizeProvider* element = Add();
    SizeProvider* text = Add();
    // The other provider stays at priority 0, so 50 at priority 1 competes with 80 at priority 0.
    element->priority = 1;
    element->minWidth = 50.0f;
    text->minWidth = 80.0f;
    EXPECT_EQ(LayoutSizeQuery::MinWidthOf(m_rect), 50.0f) << "a higher priority wins with a smaller value";
    // A negative value is skipped before priorities are compared, so the 80 at priority 0 answers.
    element->minWidth = -1.0f;
    EXPECT_EQ(LayoutSizeQuery::MinWidthOf(m_rect), 80.0f) << "no opinion does not hide a lower priority";
    // The opinion is restored first, so that disabling the component is the only reason for the
    // result to move to 80.
    element->minWidth = 50.0f;
    element->set_enabled(false);
    EXPECT_EQ(LayoutSizeQuery::MinWidthOf(m_rect), 80.0f) << "a disabled provider is ignored";
}

TEST_F(LayoutSizeQueryTest, EqualPrioritiesTakeTheLargestAndPreferredIsNeverBelowMin)
{
    SizeProvider* a = Add();
    SizeProvider* b = Add();
    // Both providers keep priority 0, so the larger value, 70, wins, and the reported source is
    // the provider that gave it.
    a->flexibleHeight = 30.0f;
    b->flexibleHeight = 70.0f;
    ILayoutSizeProvider* source = nullptr;
    EXPECT_EQ(LayoutSizeQuery::ResolveLayoutValue(m_rect, &LayoutSizeQuery::FlexibleHeight, 0.0f, &source), 70.0f);
    EXPECT_EQ(source, reinterpret_cast<ILayoutSizeProvider*>(b));
    EXPECT_EQ(LayoutSizeQuery::FlexibleSizeOf(m_rect, 1), 70.0f);
    // Axis 0 reads the flexible width, on which neither provider has an opinion, so the result is
    // 0.
    EXPECT_EQ(LayoutSizeQuery::FlexibleSizeOf(m_rect, 0), 0.0f);

    // The min and the preferred width come from different providers: the preferred query finds 60,
    // the min query finds 100, and the larger one is the answer.
    a->minWidth = 100.0f;
    b->preferredWidth = 60.0f;
    EXPECT_EQ(LayoutSizeQuery::PreferredWidthOf(m_rect), 100.0f);
    a->minHeight = 12.0f;
    EXPECT_EQ(LayoutSizeQuery::MinSizeOf(m_rect, 2), 12.0f) << "any axis but 0 is vertical";
    EXPECT_EQ(LayoutSizeQuery::PreferredSizeOf(m_rect, 0), 100.0f);
}
// The one-pass query the layout groups use answers what the three single queries answer, for every axis,
// over providers of mixed priorities, missing opinions, NaN and a disabled provider.
TEST_F(LayoutSizeQueryTest, OnePassAlongAnAxisAnswersWhatTheThreeQueriesAnswer)
{
    constexpr float kNone = -1.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases below fill this by position: priority, the three widths, the three heights,
    // enabled. Reordering the fields would silently change what the cases mean.
    struct Provider
    {
        int32_t priority;
        float minWidth, preferredWidth, flexibleWidth, minHeight, preferredHeight, flexibleHeight;
        bool enabled;
    };
    struct Case
    {
        const char* what;
        std::vector<Provider> providers;
    };
    // In the case of a higher priority with a smaller value, the min width is 50 from priority 1,
    // while the preferred width 90 and flexible width 2 fall through to priority 0, as priority 1
    // has no opinion on them. Vertically the min is 40 from priority 0, and the preferred 60 and
    // flexible 0.5 come from priority 1. With equal priorities, the widths are 15, 40 and 3, each
    // picked separately, and the 99s at priority 1 are ignored.
    const Case cases[] = {
        {"none", {}},
        {"one", {{0, 10, 20, 1, 5, 6, 0, true}}},
        {"preferred below min", {{0, 30, 20, kNone, 8, 2, kNone, true}}},
        {"a higher priority with a smaller value",
         {{0, 80, 90, 2, 40, 50, 3, true}, {1, 50, kNone, kNone, kNone, 60, 0.5f, true}}},
        {"equal priorities take the largest",
         {{2, 10, 40, 1, 7, 9, kNone, true}, {2, 15, 30, 3, 6, 12, 4, true}, {1, 99, 99, 99, 99, 99, 99, true}}},
        {"a disabled provider speaks for nothing",
         {{5, 500, 500, 5, 500, 500, 5, false}, {0, 12, 14, 0, 3, 4, 1, true}}},
        {"NaN at the top priority", {{3, nan, 10, nan, 2, nan, 1, true}, {0, 4, 4, 4, 4, 4, 4, true}}},
        {"negative priorities", {{-4, 7, 8, 9, 1, 2, 3, true}, {-9, 70, 80, 90, 10, 20, 30, true}}},
    };
    // NaN is not equal to itself, so a plain comparison would fail even where both queries give
    // NaN.
    auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    for (const Case& c : cases)
    {
        std::vector<SizeProvider*> added;
        for (const Provider& p : c.providers)
        {
            SizeProvider* s = Add();
            s->priority = p.priority;
            s->minWidth = p.minWidth;
            s->preferredWidth = p.preferredWidth;
            s->flexibleWidth = p.flexibleWidth;
            s->minHeight = p.minHeight;
            s->preferredHeight = p.preferredHeight;
            s->flexibleHeight = p.flexibleHeight;
            s->set_enabled(p.enabled);
            added.push_back(s);
        }
        // Axis 2 checks that the one-pass query, like the single ones, takes any axis but 0 as
        // vertical.
        for (int32_t axis : {0, 1, 2})
        {
            // No expected numbers are listed: the single queries are the reference, so a change to
            // the selection rules has to be made in both ways of asking.
            const LayoutSizeQuery::AxisSizes sizes = LayoutSizeQuery::SizesAlongAxis(m_rect, axis);
            EXPECT_PRED2(same, sizes.min, LayoutSizeQuery::MinSizeOf(m_rect, axis)) << c.what << ", axis " << axis;
            EXPECT_PRED2(same, sizes.preferred, LayoutSizeQuery::PreferredSizeOf(m_rect, axis))
                << c.what << ", axis " << axis;
            EXPECT_PRED2(same, sizes.flexible, LayoutSizeQuery::FlexibleSizeOf(m_rect, axis))
                << c.what << ", axis " << axis;
        }
        // All cases share one rect, so the providers must be gone at once; any left over would
        // compete in the next case.
        for (SizeProvider* s : added)
            TE::Object::DestroyImmediate(s);
    }
    // A missing rect gives zero for all three sizes, in line with the single queries.
    const LayoutSizeQuery::AxisSizes none = LayoutSizeQuery::SizesAlongAxis(nullptr, 0);
    EXPECT_EQ(none.min, 0.0f);
    EXPECT_EQ(none.preferred, 0.0f);
    EXPECT_EQ(none.flexible, 0.0f);
}
} // namespace guisystem_layout_tests
