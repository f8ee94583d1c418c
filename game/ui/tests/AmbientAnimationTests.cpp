// The ambient components: every shared-variant component shows the same variant number (0 before any
// draw), one whose list is shorter than the shared number leaves its variants as they are, and a start
// draws the next number within the list; a spinner with equal bounds turns at exactly that speed by the
// unscaled frame time, also while the game's time is stopped.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/AmbientAnimations.h"

namespace ambient_tests
{
namespace TE = TorvoEngine;
using TE::Quaternion;
using TE::Vector3;

SharedRandomVariant* WithVariants(int count, std::vector<TE::GameObject*>* out)
{
    auto* shared = gametest::Create<SharedRandomVariant>();
    shared->m_variants = rt::NewObject<rt::List<TE::GameObject*>>();
    for (int i = 0; i < count; ++i)
    {
        auto* variant = rt::NewObject<TE::GameObject>(RT_STR("Variant"));
        shared->m_variants->Add(variant);
        out->push_back(variant);
    }
    return shared;
}

bool Active(TE::GameObject* o)
{
    return gametest::NativeOf(o)->active;
}

TEST(Ambient, SharedVariantsShowTheSameNumberAndAShortListIsLeftAlone)
{
    gametest::ResetEngine();
    // The draw answers the top of its range (the bound itself excluded).
    gametest::ReplaceBody<TE::icall::Id::Random_RandomRangeInt>([](int32_t lo, int32_t hi) -> int32_t
                                                                { return hi > lo ? hi - 1 : lo; });
    SharedRandomVariant::s_variantIndex = 0;
    std::vector<TE::GameObject*> a, b, shortList;
    SharedRandomVariant* first = WithVariants(3, &a);
    SharedRandomVariant* second = WithVariants(3, &b);
    first->Awake();
    second->Awake();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Active(a[i]), i == 0) << i;
        EXPECT_EQ(Active(b[i]), i == 0) << i;
    }
    first->Start();
    EXPECT_EQ(SharedRandomVariant::s_variantIndex, 2) << "drawn below the list's count";
    std::vector<TE::GameObject*> c;
    SharedRandomVariant* next = WithVariants(3, &c);
    next->Awake();
    EXPECT_TRUE(Active(c[2])) << "the next scene shows the drawn number";
    EXPECT_FALSE(Active(c[0]));

    SharedRandomVariant::s_variantIndex = 2;
    SharedRandomVariant* small = WithVariants(2, &shortList);
    gametest::NativeOf(shortList[1])->active = false;
    small->Awake();
    EXPECT_TRUE(Active(shortList[0])) << "unchanged";
    EXPECT_FALSE(Active(shortList[1])) << "unchanged";
    SharedRandomVariant::s_variantIndex = 0;
    gametest::PutBackBodies();
}

TEST(Ambient, ASpinnerWithEqualBoundsTurnsAtThatSpeedByTheUnscaledTime)
{
    gametest::ResetEngine();
    static Quaternion rotation{0, 0, 0, 1};
    rotation = Quaternion{0, 0, 0, 1};
    using Id = TE::icall::Id;
    gametest::ReplaceBody<Id::Random_Range>([](float lo, float) -> float { return lo; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_rotation>([](TE::Transform*, Quaternion* q)
                                                               { *q = rotation; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_rotation>([](TE::Transform*, Quaternion* q)
                                                               { rotation = *q; });
    gametest::ReplaceBody<Id::Quaternion_INTERNAL_CALL_Internal_FromEulerRad>(
        [](Vector3* e, Quaternion* q) {
            *q = Quaternion{0, 0, std::sin(e->z * 0.5f), std::cos(e->z * 0.5f)};
        });
    gametest::ReplaceBody<Id::Quaternion_INTERNAL_CALL_Internal_ToEulerRad>(
        [](Quaternion* q, Vector3* e) {
            *e = Vector3{0, 0, 2.0f * std::atan2(q->z, q->w)};
        });
    auto* spinner = gametest::Create<RandomSpinner>();
    spinner->m_minSpeed = spinner->m_maxSpeed = 90.0f;
    spinner->Start();
    EXPECT_EQ(spinner->m_speed, 90.0f);
    gametest::Engine().timeScale = 0.0f; // the game is paused
    gametest::Engine().deltaTime = 0.5f;
    spinner->Update();
    EXPECT_NEAR(spinner->m_angles.z, 45.0f, 1e-4f);
    EXPECT_NEAR(2.0f * std::atan2(rotation.z, rotation.w) * 57.29578f, 45.0f, 1e-3f);
    gametest::Engine().timeScale = 1.0f;
    gametest::Engine().deltaTime = 0.02f;
    gametest::PutBackBodies();
}
} // namespace ambient_tests
