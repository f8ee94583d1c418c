// The small scene components on the game's test engine: the bundle bonus per unit of price (2 500 for
// 4.99 against 1 000 for 2.49 is 0.2475), none for a store that is not ready, a product without an
// identifier or a price that is not a number; the collision achievement once per application run; the
// starting transform record; the billboard's line of sight and roll.
#include <gtest/gtest.h>

#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/level/StoreManager.h"
#include "game/level/creatures/Bird.h"
#include "game/ui/tests/AchievementSetup.h"
#include "game/ui/StoreOffer.h"
#include "game/vehicle/level/SmallSceneComponents.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace scene_component_tests
{
using namespace part_test;

// The forward and up axes the last look rotation was asked for.
Vector3 g_lookForward{}, g_lookUp{};
// What the replaced main camera lookup returns. It outlives a test, so a test that sets it has to
// put null back.
Camera* g_camera = nullptr;

class SmallScene : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        ReplaceBody<Id::Quaternion_INTERNAL_CALL_LookRotation>(
            [](Vector3* forward, Vector3* up, Quaternion* out)
            {
                // The axes are kept because the rotation handed back is always the identity: tests
                // judge the billboard by what it asked for, not by how it ends up turned.
                g_lookForward = *forward;
                g_lookUp = *up;
                *out = Quaternion{0, 0, 0, 1};
            });
        ReplaceBody<Id::Camera_get_main>([]() -> Camera* { return g_camera; });
    }
    // Also called from inside a test to get a fresh store, so it must leave a complete one each
    // time, with the singleton pointing at it.
    void SetUp() override
    {
        PartSuite::SetUp();
        store = gametest::Create<StoreManager>();
        store->Ctor();
        StoreManager::s_instance = store;
        store->m_ready = true;
        Product(36, "coins.small", 1000, "2.49", "");
        // The bundle is added second, so it sits at index 1 of the product list, which the price
        // case below relies on. Its two prices differ so that the bonus shows which one was used:
        // 4.99 gives 0.2475, while 9.99 would give a negative value.
        Product(40, "coins.bundle", 2500, "9.99", "4.99");
    }
    void TearDown() override
    {
        StoreManager::s_instance = nullptr;
        gametest::RemoveAchievements();
        // The flag is static and would otherwise stay set after the first report, leaving a later
        // test in the same process with nothing to report.
        CollisionAchievementTrigger::s_reported = false;
        PartSuite::TearDown();
    }
    void Product(int32_t number, const char* id, int32_t amount, const char* price, const char* localPrice)
    {
        // A product is spread over two maps keyed by its number and a list of records. The
        // identifier is written to both the map and the record, which ties the number to its
        // price.
        store->m_productIds->set_Item(number, rt::StringNew(id));
        store->m_amounts->set_Item(number, amount);
        auto* record = rt::NewObject<StoreProduct>();
        record->m_identifier = rt::StringNew(id);
        record->m_price = rt::StringNew(price);
        record->m_localPrice = rt::StringNew(localPrice);
        store->m_products->Add(record);
    }
    BundleBonusLabel* Label(int32_t product)
    {
        auto* label = gametest::Create<BundleBonusLabel>();
        label->Ctor();
        auto* offer = gametest::Create<StoreOffer>();
        offer->m_secondProduct = product;
        // Makes the offer stand for its second product, the one the bonus is then worked out for.
        offer->m_useSecond = true;
        label->m_offer = offer;
        return label;
    }
    StoreManager* store = nullptr;
};

// The bundle gives 2500 / 4.99 = 501.0 per unit of price and the reference pack 1000 / 2.49 =
// 401.6. Their ratio is 1.2475, and taking 1 away leaves the bonus.
TEST_F(SmallScene, TheBundleBonusComparesAmountPerPriceWithTheReferencePack)
{
    EXPECT_NEAR(Label(40)->GetBonus(), (2500.0f / 4.99f) / (1000.0f / 2.49f) - 1.0f, 1e-6f);
    EXPECT_NEAR(Label(40)->GetBonus(), 0.2475f, 1e-3f);
    EXPECT_EQ(Label(40)->m_offer->m_refreshes, 0) << "a new label's offer";
    BundleBonusLabel* label = Label(40);
    // Called for its side effect: working out the bonus refreshes the label's offer, once per
    // call.
    label->GetBonus();
    EXPECT_EQ(label->m_offer->m_refreshes, 1);
    // Each case spoils one thing the calculation needs, and the answer must be exactly 0. With no
    // amount the bare formula would give 0 / 401.6 - 1 = -1, so that case has to be caught before
    // the result is used.
    struct Case
    {
        const char* name;
        void (*spoil)(StoreManager*);
    } cases[] = {
        {"store not ready", [](StoreManager* s) { s->m_ready = false; }},
        {"no identifier", [](StoreManager* s) { s->m_productIds->set_Item(40, rt::StringNew("")); }},
        {"price not a number", [](StoreManager* s) { s->m_products->get_Item(1)->m_localPrice = rt::StringNew("n/a"); }},
        {"no amount", [](StoreManager* s) { s->m_amounts->set_Item(40, 0); }},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a new store, otherwise the damage of the earlier ones would still
        // be there and could produce the 0 by itself.
        SetUp();
        c.spoil(store);
        EXPECT_EQ(Label(40)->GetBonus(), 0.0f) << c.name;
    }
}

TEST_F(SmallScene, TheCollisionAchievementIsReportedOncePerApplicationRun)
{
    const gametest::AchievementSetup achievements = gametest::InstallAchievements();
    const char* key = CollisionAchievementTrigger::kAchievement;
    auto hit = [](Component* by)
    {
        auto* c = rt::NewObject<Collision>();
        // The collider is put on the same object as the given component, so the kind of thing that
        // hit is found through the collider's object.
        c->m_Collider = static_cast<Collider*>(gametest::AddSibling(by, rt::ClassOf<SphereCollider>()));
        return c;
    };
    auto* first = gametest::Create<CollisionAchievementTrigger>();
    first->OnCollisionEnter(hit(gametest::Create<StoreOffer>()));
    EXPECT_EQ(achievements.Reports(key), 0) << "not the trigger's kind";
    // The ignored hit before this one must not have used up the single report.
    first->OnCollisionEnter(hit(gametest::Create<Bird>()));
    EXPECT_EQ(achievements.Progress(key), 100.0);
    // A second instance shows that the once-only flag is shared by the triggers and not held by
    // each.
    auto* second = gametest::Create<CollisionAchievementTrigger>();
    second->OnCollisionEnter(hit(gametest::Create<Bird>()));
    EXPECT_EQ(achievements.Reports(key), 1) << "whichever trigger is hit";
}

TEST_F(SmallScene, TheRecordKeepsTheStartingTransform)
{
    auto* record = gametest::Create<InitialTransformRecord>();
    record->get_transform()->set_position(Vector3{1, 2, 3});
    record->Start();
    // Moving the object after Start shows that the record holds values of its own and does not
    // follow the transform.
    record->get_transform()->set_position(Vector3{9, 9, 9});
    EXPECT_EQ(record->m_initialPosition, (Vector3{1, 2, 3}));
    EXPECT_EQ(record->m_initialScale, (Vector3{1, 1, 1}));
}

TEST_F(SmallScene, TheBillboardLooksAlongTheSightLineWithItsReferencesRoll)
{
    g_camera = gametest::Create<Camera>();
    auto* billboard = gametest::Create<CameraFacingBillboard>();
    billboard->get_transform()->set_position(Vector3{0, 0, 10});
    billboard->FaceCamera();
    // The forward axis runs from the camera through the billboard, away from the viewer. Crossing
    // it with the unturned right axis (1, 0, 0) gives the up axis (0, 1, 0) expected next.
    EXPECT_EQ(g_lookForward, (Vector3{0, 0, 1}));
    EXPECT_NEAR(g_lookUp.y, 1.0f, 1e-6f) << "its own right axis: no roll";
    // A reference turned a quarter about z: its up axis points left, and so does the billboard's.
    auto* reference = gametest::Create<StoreOffer>();
    // 0.7071 is the sine and cosine of 45 degrees, half the turn, so this is 90 degrees about z.
    // The right axis becomes (0, 1, 0) and the up axis (-1, 0, 0).
    NativeOf(reference->get_gameObject())->rotation = Quaternion{0, 0, 0.70710677f, 0.70710677f};
    // Once a reference is set, the roll comes from it and no longer from the billboard's own
    // transform, which has not been turned here.
    billboard->m_upReference = reference->get_transform();
    billboard->FaceCamera();
    EXPECT_NEAR(g_lookUp.x, -1.0f, 1e-5f);
    EXPECT_NEAR(g_lookUp.y, 0.0f, 1e-5f);
    g_camera = nullptr;
}
} // namespace scene_component_tests
