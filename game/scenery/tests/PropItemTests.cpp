// The explosive box and the collectible base on the game's test engine: the impulse law and the
// trigger speed as tables, the shares of a vehicle's parts, the counter only with an achievement
// manager, the removal without a prop; the collectible's contact rules (attached, loose type, the
// 2.5-unit reach of a detached group, the build state), its hiding and the tracked-kind rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/PropController.h"
#include "game/scenery/CollectibleItem.h"
#include "game/scenery/ExplosiveBox.h"
#include "game/ui/tests/AchievementSetup.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/ExplosivePart.h"
#include "game/vehicle/tests/PartTestBodies.h"
#include "platform/runtime/ClassBuilder.h"

namespace prop_item_tests
{
using namespace part_test;

// What the replaced sphere query returns, whatever centre and radius it is asked for. A test
// therefore chooses exactly which colliders a blast finds, repeats of one body included.
std::vector<Collider*> g_inBlast;
int g_collectedEvents = 0;

// A managed object, because the handler for the collected event is bound to an instance and its
// method. It counts into a global so that the tests can reset the count.
struct CollectedProbe : rt::Object
{
    void OnCollected(CollectibleCollectedEvent) { ++g_collectedEvents; }
};

// A collectible kind of the tests: its key is its object's name.
struct KeyedItem : CollectibleItem
{
    // Counts calls of the OnCollected override, separately from the event count, so a test can
    // tell that both happen once.
    static inline int s_collectedCalls = 0;
    void Ctor() { CollectibleItem::Ctor(); }
    rt::String* BuildKeyBody() { return get_gameObject()->get_name(); }
    void OnCollectedBody() { ++s_collectedCalls; }
};

// Registers the two test classes with the runtime. The flag lets it run only once per process, as
// a suite's setup can be repeated.
void RegisterTestKinds()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    rt::Image* image = rt::ImageGetOrCreate("PropItemTests.dll");
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<KeyedItem, CollectibleItem>(image, "PropItemTests", "KeyedItem", rt::TypeAttr::Public)
        .constructor<&KeyedItem::Ctor>()
        .method<&KeyedItem::BuildKeyBody>("BuildKey", V)
        .method<&KeyedItem::OnCollectedBody>("OnCollected", V);
    rt::ClassBuilder<CollectedProbe>(image, "PropItemTests", "CollectedProbe", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(CollectedProbe, OnCollected);
}

TEST(ExplosiveBoxLaw, TheImpulseFallsOffWithDistanceFlooredAtOneAndSparesLightBodies)
{
    // The distance counts as at least 1, so 0, 0.5 and 1 all give 100, and at 4 units an eighth is
    // left. Masses of 0.4, 0.2 and 0.1 give 100, 50 and 25, in proportion; 0.05 gives only 5, less
    // than proportion would.
    struct Case
    {
        float share, distance, mass, strength;
    } cases[] = {
        {1.0f, 0.5f, 1.0f, 100.0f}, {1.0f, 1.0f, 1.0f, 100.0f}, {1.0f, 0.0f, 1.0f, 100.0f},
        {1.0f, 4.0f, 1.0f, 12.5f},  {0.25f, 1.0f, 1.0f, 25.0f}, {1.0f, 1.0f, 0.05f, 5.0f},
        {1.0f, 1.0f, 0.2f, 50.0f},  {1.0f, 1.0f, 0.1f, 25.0f},  {1.0f, 1.0f, 0.4f, 100.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ExplosiveBox::ImpulseStrength(100.0f, c.share, c.distance, c.mass), c.strength, 1e-4f)
            << "share " << c.share << " distance " << c.distance << " mass " << c.mass;
}

// Puts a vehicle, a level and a progress store behind the items, so that their contact rules run
// against real game objects while the physics calls are replaced.
class PropItems : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        RegisterTestKinds();
        ReplaceBody<Id::Physics_INTERNAL_CALL_OverlapSphere>(
            [](Vector3*, float, int32_t, QueryTriggerInteraction) -> rt::Array<Collider*>*
            {
                auto* found = rt::NewArray<Collider*>(static_cast<int32_t>(g_inBlast.size()));
                for (size_t i = 0; i < g_inBlast.size(); ++i)
                    (*found)[static_cast<int32_t>(i)] = g_inBlast[i];
                return found;
            });
        ReplaceBody<Id::Rigidbody_set_detectCollisions>([](Rigidbody*, int32_t) {});
        ReplaceBody<Id::Rigidbody_get_mass>(
            [](Rigidbody* r) -> float
            {
                auto found = g_partMasses.find(NativeOf(r));
                // A body without an entry in the mass table weighs 1, which is heavy enough to
                // take the full impulse.
                return found != g_partMasses.end() ? found->second : 1.0f;
            });
    }
    void SetUp() override
    {
        // A new folder for each test keeps stored counters and item states from leaking into the
        // next one. TearDown deletes it.
        progressFolder = gametest::FreshProgressFolder();
        PartSuite::SetUp();
        gametest::Engine().persistentDataPath = progressFolder.string();
        GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(
            rt::StringNew((progressFolder / "progress.dat").c_str()), true, rt::StringNew("props"));
        g_inBlast.clear();
        g_collectedEvents = 0;
        // Other suites' bus listeners are set aside: only the items of these tests hear the events.
        codeChain = std::exchange(EventManager::ListenerHolder<ObjectCodeEvent>::m_handler, nullptr);
        stateChain = std::exchange(EventManager::ListenerHolder<GameStateChangedEvent>::m_handler, nullptr);
        KeyedItem::s_collectedCalls = 0;
        // Each test starts without an achievement manager. The counter test needs this for its
        // first explosion and installs one only afterwards.
        gametest::RemoveAchievements();
        GameBehaviour::s_gameData = gametest::Create<GameData>();
        level = gametest::Create<LevelManager>();
        auto* mode = rt::NewObject<LevelGameMode>();
        // Makes the fixture's vehicle the running one, so the parts added by Part belong to the
        // vehicle the level knows.
        mode->m_contraptionRunning = vehicle;
        level->m_gameMode = mode;
        GameBehaviour::s_levelController = level;
        core = Part(10, Vector3{0, 0, 0}, 0);
        // Marks group 0 as joined to the core. Parts created with group 0 therefore count as
        // attached, and other groups as detached.
        vehicle->m_coreComponents->Add(0);
        probe = rt::NewObject<CollectedProbe>();
        EventManager::AddListener<CollectibleCollectedEvent>(
            EventManager::Handler<CollectibleCollectedEvent, &CollectedProbe::OnCollected>(probe));
    }
    void TearDown() override
    {
        // This event's chain is not set aside in SetUp, so the probe has to be removed explicitly.
        // The handler is built again from the same object and method.
        EventManager::RemoveListener<CollectibleCollectedEvent>(
            EventManager::Handler<CollectibleCollectedEvent, &CollectedProbe::OnCollected>(probe));
        // A test that destroys its item itself must set this pointer to null, or OnDestroy would
        // run a second time here.
        if (item != nullptr)
            item->OnDestroy();
        GameBehaviour::s_gameData = nullptr;
        EventManager::ListenerHolder<ObjectCodeEvent>::m_handler = codeChain;
        EventManager::ListenerHolder<GameStateChangedEvent>::m_handler = stateChain;
        PartSuite::TearDown();
        // The store is let go before the folder that holds its file is deleted.
        GameProgress::s_store = nullptr;
        std::filesystem::remove_all(progressFolder);
    }
    // A vehicle part of the type at the place, in the group, listed by the vehicle.
    BasePart* Part(int32_t type, Vector3 at, int32_t group)
    {
        auto* part = gametest::Create<BasePart>();
        part->m_partType = type;
        part->m_assignedIndex = group;
        NativeOf(part->get_gameObject())->position = at;
        gametest::AddSibling(part, rt::ClassOf<BoxCollider>());
        vehicle->AddPart(part);
        return part;
    }
    Collider* ColliderOf(Component* c) { return c->get_gameObject()->GetComponent<Collider>(); }
    // Runs the constructor and Start by hand and remembers the item for TearDown, which removes it
    // from the event chains.
    KeyedItem* Item()
    {
        item = gametest::Create<KeyedItem>();
        item->Ctor();
        item->Start();
        return item;
    }
    // Power 100 makes the expected impulses easy to read as percentages. The trigger speed of 3 is
    // the limit that the impact test checks on both sides.
    ExplosiveBox* Box()
    {
        auto* box = gametest::Create<ExplosiveBox>();
        box->m_power = 100.0f;
        box->m_radius = 4.0f;
        box->m_triggerSpeed = 3.0f;
        return box;
    }
    // A body at the place with `parts` vehicle parts (the root one included) and a collider on each.
    Rigidbody* Body(Vector3 at, int32_t parts, std::vector<Collider*>* colliders)
    {
        auto* owner = rt::NewObject<GameObject>(RT_STR("Owner"));
        NativeOf(owner)->position = at;
        auto* body = owner->AddComponent<Rigidbody>();
        // The root's collider goes in first and the pieces follow, so index 0 is the root and
        // index 3 the third piece. Tests pick colliders by these positions.
        colliders->push_back(owner->AddComponent<BoxCollider>());
        if (parts > 0)
            owner->AddComponent<BasePart>();
        // Starts at 1 because the root already carries one part: for 4 parts it adds 3 children.
        // With 0 or 1 it adds none.
        for (int32_t i = 1; i < parts; ++i)
        {
            auto* child = rt::NewObject<GameObject>(RT_STR("Piece"));
            child->get_transform()->set_parent(owner->get_transform());
            child->AddComponent<BasePart>();
            colliders->push_back(child->AddComponent<BoxCollider>());
        }
        return body;
    }

    std::filesystem::path progressFolder;
    EventManager::EventHandler<ObjectCodeEvent>* codeChain = nullptr;
    EventManager::EventHandler<GameStateChangedEvent>* stateChain = nullptr;
    LevelManager* level = nullptr;
    BasePart* core = nullptr;
    KeyedItem* item = nullptr;
    CollectedProbe* probe = nullptr;
};

TEST_F(PropItems, AnImpactExactlyAtTheTriggerSpeedDoesNotExplodeTheBox)
{
    struct Case
    {
        // The comparison is strict: 3.0 leaves the box whole and 3.001 sets it off.
        float speed;
        bool explodes;
    } cases[] = {{3.0f, false}, {2.0f, false}, {3.001f, true}, {10.0f, true}};
    for (const Case& c : cases)
    {
        // A new box for each case, since an exploded box stays exploded and would spoil the cases
        // after it.
        ExplosiveBox* box = Box();
        auto* collision = rt::NewObject<Collision>();
        // The velocity points down, so the test also shows that the speed is the vector's length
        // and not a signed component.
        collision->m_RelativeVelocity = Vector3{0, -c.speed, 0};
        box->OnCollisionEnter(collision);
        EXPECT_EQ(box->m_exploded, c.explodes) << c.speed;
    }
}

TEST_F(PropItems, EachColliderOfAVehicleInTheBlastGivesItsRootBodyItsShareAgain)
{
    ExplosiveBox* box = Box();
    std::vector<Collider*> colliders;
    Rigidbody* fourParts = Body(Vector3{2, 0, 0}, 4, &colliders);
    std::vector<Collider*> plain;
    Rigidbody* noParts = Body(Vector3{-2, 0, 0}, 0, &plain);
    // Two colliders of the four-part body and one of the body without parts. The first body is
    // pushed once per collider, and each push has a share of 1/4, not 2/4 in a single push.
    g_inBlast = {colliders[0], colliders[3], plain[0]};
    box->Explode();
    box->Explode(); // once only
    const auto& pushes = g_partForces[NativeOf(fourParts)];
    ASSERT_EQ(pushes.size(), 2u);
    // The body is 2 units from the box along +x, so the whole push goes into x and y stays 0.
    const float quarter = ExplosiveBox::ImpulseStrength(100.0f, 0.25f, 2.0f, 1.0f);
    for (const Vector3& f : pushes)
    {
        EXPECT_NEAR(f.x, quarter, 1e-4f);
        EXPECT_NEAR(f.y, 0.0f, 1e-6f);
    }
    EXPECT_TRUE(g_partForces[NativeOf(noParts)].empty()) << "a body without parts has no share";
}

// The box and the bodies it pushes are measured where the physics has them, not where they are drawn:
// drawn a step behind (box at -1, body at 1), the body 3 units ahead of the box gets the 3-unit impulse.
TEST_F(PropItems, TheBlastMeasuresFromTheBodiesPosesNotTheirDrawnPositions)
{
    ExplosiveBox* box = Box();
    // The box gets a body of its own so that its physics pose can differ from where its object is
    // drawn.
    auto* own = box->get_gameObject()->AddComponent<Rigidbody>();
    NativeOf(box->get_gameObject())->position = Vector3{-1, 0, 0};
    NativeOf(own)->posed = true;
    NativeOf(own)->pose = Vector3{0, 0, 0};
    std::vector<Collider*> colliders;
    Rigidbody* target = Body(Vector3{1, 0, 0}, 1, &colliders);
    NativeOf(target)->posed = true;
    NativeOf(target)->pose = Vector3{3, 0, 0};
    g_inBlast = {colliders[0]};
    box->Explode();
    const auto& pushes = g_partForces[NativeOf(target)];
    ASSERT_EQ(pushes.size(), 1u);
    // One part means a share of 1. Measured from the drawn positions the distance would be 2 and
    // the push stronger, so only the poses give the expected value.
    EXPECT_NEAR(pushes[0].x, ExplosiveBox::ImpulseStrength(100.0f, 1.0f, 3.0f, 1.0f), 1e-4f);
}

TEST_F(PropItems, TheCounterCountsOnlyWithAnAchievementManagerAndABoxWithoutPropGoesAtOnce)
{
    rt::String* key = rt::StringNew(ExplosiveBox::kExplosionCounterKey);
    // The stored count is read first, and both the expected value and the achievement limits below
    // are set relative to it.
    const int32_t before = GameProgress::GetInt(key, 0, GameProgress::kLocal, nullptr);
    ExplosiveBox* box = Box();
    // Kept separately because the box's object is gone after the coroutine step, and this
    // reference is what gets tested for destruction.
    GameObject* host = box->get_gameObject();
    box->Explode();
    EXPECT_EQ(GameProgress::GetInt(key, 0, GameProgress::kLocal, nullptr), before);
    gametest::StepCoroutines();
    EXPECT_TRUE(Object::RtIsNull(host)) << "no child prop: removed right after the blast";

    const gametest::AchievementSetup achievements = gametest::InstallAchievements();
    // The limits are one and two explosions above the stored count. A single explosion reaches the
    // first but not the second, so exactly one of the two is reported.
    achievements.Define(ExplosiveBox::kAchievementKeys[0], before + 1);
    achievements.Define(ExplosiveBox::kAchievementKeys[1], before + 2);
    Box()->Explode();
    EXPECT_EQ(GameProgress::GetInt(key, 0, GameProgress::kLocal, nullptr), before + 1);
    EXPECT_EQ(achievements.Reports(ExplosiveBox::kAchievementKeys[0]), 1);
    EXPECT_EQ(achievements.Reports(ExplosiveBox::kAchievementKeys[1]), 0);
    EXPECT_EQ(achievements.Reports(ExplosiveBox::kAchievementKeys[2]), 0) << "not defined";
    gametest::RemoveAchievements();
}

TEST_F(PropItems, ADetachedGroupCollectsOnlyStrictlyWithinReachOfTheCore)
{
    struct Case
    {
        const char* name;
        int32_t type, group;
        // Where the group's second part stands, measured from the core at the origin. The touching
        // part is always 8 units away, so for a detached group only this part can bring it within
        // reach. 2.49 collects and 2.5 does not.
        float groupDistance;
        int32_t state;
        bool collects;
    } cases[] = {
        {"attached to the core", 3, 0, 9.0f, 0, true},
        {"loose type 45", 45, 5, 9.0f, 0, true},
        {"detached group at 2.49", 3, 2, 2.49f, 0, true},
        {"detached group at 2.5", 3, 2, 2.5f, 0, false},
        {"attached but building", 3, 0, 9.0f, 8, false},
    };
    for (const Case& c : cases)
    {
        // State 8 is building. It blocks the collect even for a part attached to the core, so it
        // is set before the contact.
        level->set_GameState(c.state);
        BasePart* touching = Part(c.type, Vector3{8, 0, 0}, c.group);
        BasePart* near = Part(3, Vector3{c.groupDistance, 0, 0}, c.group);
        KeyedItem* it = Item();
        it->OnTriggerEnter(ColliderOf(touching));
        EXPECT_EQ(it->IsCollected(), c.collects) << c.name;
        EXPECT_EQ(g_collectedEvents, c.collects ? 1 : 0) << c.name;
        it->OnTriggerEnter(ColliderOf(touching));
        EXPECT_EQ(g_collectedEvents, c.collects ? 1 : 0) << c.name << ": a second contact does nothing";
        EXPECT_EQ(KeyedItem::s_collectedCalls, c.collects ? 1 : 0) << c.name;
        it->OnDestroy();
        // The item has just been destroyed, so the pointer is cleared to keep TearDown from doing
        // it again.
        item = nullptr;
        // Both parts leave the vehicle, or a part left close to the core could bring a later
        // case's group within reach.
        vehicle->RemovePart(touching);
        vehicle->RemovePart(near);
        g_collectedEvents = 0;
        KeyedItem::s_collectedCalls = 0;
    }
}

TEST_F(PropItems, HidingABodyWithoutPhysicsKeepsItKinematicAndTheLevelRestartPutsItBack)
{
    // Item() is not used because the position has to be set before Start. The item returns to that
    // place at the end of the test.
    KeyedItem* it = gametest::Create<KeyedItem>();
    item = it;
    it->Ctor();
    NativeOf(it->get_gameObject())->position = Vector3{4, 1, 0};
    it->Start();
    EXPECT_FALSE(it->m_usesPhysics);
    // The body is added only after Start, so the item has already settled on not using physics.
    auto* body = static_cast<Rigidbody*>(gametest::AddSibling(it, rt::ClassOf<Rigidbody>()));
    // The item works from its stored component list, so the list is read again to include the new
    // body. Otherwise hiding would pass it by.
    it->m_components = it->get_gameObject()->GetComponents<Component>();
    it->SetHidden(true);
    EXPECT_TRUE(g_partKinematic[NativeOf(body)]);
    it->SetHidden(false);
    EXPECT_TRUE(g_partKinematic[NativeOf(body)]) << "not using physics: kinematic on show as well";
    EXPECT_FALSE(it->m_hidden);
    NativeOf(it->get_gameObject())->position = Vector3{9, 9, 0};
    // This state change acts as the level restart: the item moved to (9, 9) goes back to (4, 1),
    // where it stood at Start.
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{1, 6});
    EXPECT_FLOAT_EQ(it->get_transform()->get_position().x, 4.0f);
    EXPECT_FLOAT_EQ(it->get_transform()->get_position().y, 1.0f);
}

TEST_F(PropItems, AnUntrackedItemIgnoresNotificationsAndATrackedOneReadsItsStoredState)
{
    KeyedItem* it = Item();
    EXPECT_FALSE(it->m_tracked) << "no stored kind among the test kinds";
    it->Collect();
    ASSERT_TRUE(it->IsCollected());
    EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{1, 0});
    EXPECT_TRUE(it->IsCollected()) << "untracked: code 1 brings nothing back";

    // Switched on by hand, since the test kind is not tracked by itself. From here on code 1 makes
    // the item read its stored state.
    it->m_tracked = true;
    // The key of this kind is its object's name, so the new name has to match the entry stored on
    // the next line.
    it->get_gameObject()->set_name(rt::StringNew("TrackedBox"));
    // The false stores state 1, collected without reward, as the check below confirms.
    GameProgress::CollectLevelItem(rt::StringNew(""), rt::StringNew("TrackedBox"), false);
    EXPECT_EQ(GameProgress::GetLevelItemState(rt::StringNew(""), rt::StringNew("TrackedBox")), 1);
    EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{1, 0});
    EXPECT_TRUE(it->m_storedCollected);
    // m_storedCollected remembers the earlier visit, while IsCollected covers only the current
    // one. After the notification the first is true and the second false.
    EXPECT_FALSE(it->IsCollected()) << "back in its collected look, collectable again";
    EXPECT_EQ(rt::StringToUtf8(it->get_Key()), "TrackedBox");
}
} // namespace prop_item_tests
