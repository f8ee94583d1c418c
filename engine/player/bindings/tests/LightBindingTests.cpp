// Script lights, added by the script class, on the engine's: each setting reads back through its call and
// reaches the shared light record, values out of range clamp or fall back as loaded ones do, and enabling
// from a script links the light into the light list while disabling unlinks it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/camera/Light.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Light.h"

namespace light_binding_tests
{
namespace TE = TorvoEngine;

// Each test sets values through the script-side object and checks the engine light behind it,
// which MakeLight leaves in m_Native. Only the latest light is held there, so a test that makes
// several must finish its checks on one before making the next. Earlier lights stay alive until
// TearDown.
class LightBindingTest : public testing::Test
{
protected:
    // Runs before every test body, so the manager is asked for before MakeLight adds a light and
    // before Listed walks the list.
    void SetUp() override { CreateLightManager(); }
    TE::Light* MakeLight()
    {
        TE::GameObject* go = rt::NewObject<TE::GameObject>(rt::StringNew("Lamp"));
        TE::Light* light = go->AddComponent<TE::Light>();
        // The wrapper and the engine light are separate types that share a name: TE::Light is the
        // script's and ::Light the engine's. The cached pointer leads from the first to the
        // second.
        m_Native = static_cast<::Light*>(
            Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(light)));
        EXPECT_NE(m_Native, nullptr);
        // The game object is recorded rather than the light, and by ID rather than by pointer, so
        // TearDown can ask whether it still exists before it destroys it.
        m_Made.push_back(m_Native->GetGameObject().GetInstanceID());
        return light;
    }
    // Walks the manager's list and compares by identity, so a different light with equal settings
    // does not count. An empty list gives false.
    bool Listed() const
    {
        const LightManager& manager = GetLightManager();
        for (Light* l = manager.First(); l != nullptr; l = manager.Next(*l))
            if (l == m_Native)
                return true;
        return false;
    }
    void TearDown() override
    {
        // Newest first. An ID that no longer resolves to an object is skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObject(object);
    }
    rt::Frame m_Frame;
    std::vector<int32_t> m_Made;
    ::Light* m_Native = nullptr;
};

TEST_F(LightBindingTest, SettingsReadBackAndReachTheSharedRecord)
{
    // Every value below lies inside the ranges that the next test probes, for instance a spot
    // angle of 90 within 1 to 179, so each must come back bit for bit and exact comparison is
    // right even for 0.1f.
    TE::Light* light = MakeLight();
    light->set_type(TE::LightType::Spot);
    light->set_color(TE::Color{1.0f, 0.5f, 0.25f, 1.0f});
    light->set_intensity(2.0f);
    light->set_range(7.5f);
    light->set_spotAngle(90.0f);
    light->set_renderMode(TE::LightRenderMode::ForcePixel);
    light->set_cullingMask(0x0F);
    light->set_shadows(TE::LightShadows::Soft);
    light->set_shadowBias(0.1f);
    light->set_shadowNormalBias(0.7f);
    light->set_shadowNearPlane(0.5f);

    EXPECT_EQ(light->get_type(), TE::LightType::Spot);
    const TE::Color color = light->get_color();
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 0.5f);
    EXPECT_EQ(color.b, 0.25f);
    EXPECT_EQ(light->get_intensity(), 2.0f);
    EXPECT_EQ(light->get_range(), 7.5f);
    EXPECT_EQ(light->get_spotAngle(), 90.0f);
    EXPECT_EQ(light->get_renderMode(), TE::LightRenderMode::ForcePixel);
    EXPECT_EQ(light->get_cullingMask(), 0x0F);
    EXPECT_EQ(light->get_shadows(), TE::LightShadows::Soft);
    EXPECT_EQ(light->get_shadowBias(), 0.1f);
    EXPECT_EQ(light->get_shadowNormalBias(), 0.7f);
    EXPECT_EQ(light->get_shadowNearPlane(), 0.5f);
    EXPECT_EQ(light->get_cookie(), nullptr);

    // The getters alone would pass if a setting stopped at the light, so the same values are
    // looked up again in the record. There the enums appear as plain numbers: ForcePixel as 1 and
    // Soft as 2.
    const SharedLightData& shared = m_Native->GetSharedLightData();
    EXPECT_EQ(shared.m_Type, kLightSpot);
    EXPECT_EQ(shared.m_Range, 7.5f);
    EXPECT_EQ(shared.m_CullingMask, 0x0Fu);
    EXPECT_EQ(shared.m_RenderMode, 1);
    EXPECT_EQ(shared.m_ShadowType, 2);
    // A 90-degree cone: the cotangent of its half angle is 1.
    EXPECT_NEAR(shared.m_SpotCotangent, 1.0f, 1e-6f);
}

TEST_F(LightBindingTest, OutOfRangeValuesClampOrFallBack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One table serves settings of several types because every getter is reduced to a float: the
    // render mode is cast and the colour gives only its red channel. NaN falls back to a fixed
    // value (intensity 1, range 10, channel 0), while finite values move to the nearest limit, as
    // -5 degrees becomes 1 and 400 becomes 179.
    const struct
    {
        const char* name;
        std::function<void(TE::Light*)> set;
        std::function<float(TE::Light*)> get;
        float expected;
    } cases[] = {
        {"NaN intensity", [=](TE::Light* l) { l->set_intensity(nan); }, [](TE::Light* l) { return l->get_intensity(); },
         1.0f},
        {"negative intensity", [](TE::Light* l) { l->set_intensity(-3.0f); },
         [](TE::Light* l) { return l->get_intensity(); }, 0.0f},
        {"NaN range", [=](TE::Light* l) { l->set_range(nan); }, [](TE::Light* l) { return l->get_range(); }, 10.0f},
        {"negative range", [](TE::Light* l) { l->set_range(-1.0f); }, [](TE::Light* l) { return l->get_range(); },
         0.0f},
        {"negative spot angle", [](TE::Light* l) { l->set_spotAngle(-5.0f); },
         [](TE::Light* l) { return l->get_spotAngle(); }, 1.0f},
        {"spot angle past 179", [](TE::Light* l) { l->set_spotAngle(400.0f); },
         [](TE::Light* l) { return l->get_spotAngle(); }, 179.0f},
        {"NaN colour channel", [=](TE::Light* l) { l->set_color(TE::Color{nan, 1.0f, 1.0f, 1.0f}); },
         [](TE::Light* l) { return l->get_color().r; }, 0.0f},
        {"render mode past the last", [](TE::Light* l) { l->set_renderMode(static_cast<TE::LightRenderMode>(9)); },
         [](TE::Light* l) { return static_cast<float>(l->get_renderMode()); }, 2.0f},
        {"near plane below 0.1", [](TE::Light* l) { l->set_shadowNearPlane(0.0f); },
         [](TE::Light* l) { return l->get_shadowNearPlane(); }, 0.1f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new light for each row keeps one row's setting from colouring the next, and points
        // m_Native at the light under test.
        TE::Light* light = MakeLight();
        c.set(light);
        // This also rejects a NaN that was stored unchanged, since NaN compares unequal to
        // everything.
        EXPECT_EQ(c.get(light), c.expected);
        const SharedLightData& shared = m_Native->GetSharedLightData();
        // A getter can return a repaired value while the record still carries NaN, so the colour
        // channels and the cotangent are checked after every row, whichever setting it changed.
        for (float channel : {shared.m_FinalColor.r, shared.m_FinalColor.g, shared.m_FinalColor.b})
            EXPECT_FALSE(std::isnan(channel));
        EXPECT_FALSE(std::isnan(shared.m_SpotCotangent));
    }
}

TEST_F(LightBindingTest, EnablingFromAScriptLinksAndUnlinks)
{
    TE::Light* light = MakeLight();
    // The light must start enabled, or the count taken below would not include it and both later
    // comparisons would be off by one.
    ASSERT_TRUE(light->get_enabled());
    EXPECT_TRUE(Listed());
    // Counts are compared relative to this one, so other lights in the manager do not matter. The
    // count adds to what Listed shows: it would reveal a light linked twice, or a second one
    // dropped along with it.
    const int32_t before = GetLightManager().GetLightCount();
    light->set_enabled(false);
    EXPECT_FALSE(Listed());
    EXPECT_EQ(GetLightManager().GetLightCount(), before - 1);
    light->set_enabled(true);
    EXPECT_TRUE(Listed());
    EXPECT_EQ(GetLightManager().GetLightCount(), before);
}
} // namespace light_binding_tests
