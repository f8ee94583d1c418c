// Desserts collected in a level: the collection tells the game once (a second touch does nothing), a
// dessert makes its model only when it has no child yet, and the HUD's counter rewrites its texts and
// plays its bump once for any number of desserts collected in one frame; it shows only for a player who
// has collected a dessert before, in a level that holds desserts.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/liveops/Dessert.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"

using namespace TorvoEngine;

namespace dessert_collection_tests
{
using Id = TorvoEngine::icall::Id;

// The listener is a plain function bound as a template argument and has no fixture to write to, so
// its results go through these globals, which SetUp resets before each test.
int g_collected = 0;
// Shown text by native object. The keys are raw pointers, so entries kept from an earlier test
// could be taken for those of a new object at the same address; SetUp empties the map.
std::map<gametest::NativeObject*, std::string> g_texts;
MonoBehaviour* g_lastDessert = nullptr;
void Collected(DessertCollectedEvent event)
{
    ++g_collected;
    g_lastDessert = event.dessert;
}

// Each test starts without listeners and with a freshly opened progress store. Objects get no
// engine loop here: the tests call Ctor, Awake, Start, LateUpdate and OnDestroy by hand, in the
// order they need.
class DessertCollectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        // The handler lists are static. A listener left by an earlier test would be called as well
        // and would disturb the counts.
        EventManager::ListenerHolder<DessertCollectedEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<CollectibleCollectedEvent>::m_handler = nullptr;
        g_collected = 0;
        g_lastDessert = nullptr;
        g_texts.clear();
        // Bodies the test engine lacks: local poses at the origin, and texts kept per object.
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>([](Transform*, Vector3* v)
                                                                        { *v = {}; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localRotation>(
            [](Transform*, Quaternion* q) {
                *q = Quaternion{0, 0, 0, 1};
            });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_rotation>(
            [](Transform*, Quaternion* q) {
                *q = Quaternion{0, 0, 0, 1};
            });
        gametest::RecordTexts(g_texts, gametest::TextKey::GameObject, "");
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<DessertCollectedEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<CollectibleCollectedEvent>::m_handler = nullptr;
        // MakeCounter points this static at its own level manager, so it is cleared before another
        // test can reach that object.
        GameBehaviour::s_levelController = nullptr;
        gametest::PutBackBodies();
        m_store.Close();
    }
    static void Listen()
    {
        // Call this after SetUp, which drops all handlers of the event, and once per test: every
        // Send then adds exactly one to g_collected.
        EventManager::AddListener<DessertCollectedEvent>(
            rt::NewDelegate<EventManager::EventHandler<DessertCollectedEvent>, &Collected>());
    }
    // A counter with its two texts, under a level manager that has collected `collected` desserts.
    DessertCounter* MakeCounter(int32_t collected)
    {
        m_level = gametest::Create<LevelManager>();
        m_level->m_dessertsCollected = collected;
        // The level manager is published before the counter is built and started, so no counter
        // call runs without a level.
        GameBehaviour::s_levelController = m_level;
        auto* counter = gametest::Create<DessertCounter>();
        counter->Ctor();
        for (const char* name : {DessertCounter::kTextChild, DessertCounter::kShadowChild})
        {
            auto* text = gametest::Create<TextMesh>();
            gametest::Place(text, name, counter);
            // The dash can't be mistaken for a count: when a test later reads "0", the counter
            // must have written it.
            text->set_text(rt::StringNew("-"));
        }
        counter->Start();
        return counter;
    }
    // Reads through the child lookup instead of the counter's own fields, so the same helper
    // serves the text and its shadow. The child must exist, because the lookup's result is used
    // unchecked.
    static std::string Text(DessertCounter* counter, const char* child)
    {
        Transform* t = counter->get_transform()->Find(rt::StringNew(child));
        return rt::StringToUtf8(t->get_gameObject()->GetComponent<TextMesh>()->get_text());
    }

    // Runs a step and reports a script exception by its class and message.
    template <class F> static void Checked(F step)
    {
        // FAIL returns from this helper only, and an ASSERT inside the step leaves only the step.
        // Code placed after Checked in a test would still run after either one.
        try
        {
            step();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
    }

    gametest::LiveOpsProgress m_store;
    // The level manager of the latest MakeCounter call, null before the first. Tests change its
    // count to act as the level.
    LevelManager* m_level = nullptr;
};
} // namespace dessert_collection_tests

using dessert_collection_tests::DessertCollectionTest;
using dessert_collection_tests::g_collected;
using dessert_collection_tests::g_lastDessert;

TEST_F(DessertCollectionTest, ADessertIsCollectedOnceAndTellsTheGameWithItself)
{
    // Listening starts before the first Collect, as an event sent earlier would not be counted.
    Listen();
    auto* dessert = gametest::Create<Dessert>();
    dessert->Ctor();
    dessert->m_dessertName = rt::StringNew("cake");
    dessert->Collect();
    EXPECT_EQ(g_collected, 1);
    EXPECT_EQ(g_lastDessert, dessert);
    EXPECT_TRUE(dessert->get_IsCollected());
    // The collected flag is already set, so this call sends no second event and the count stays 1.
    dessert->Collect();
    EXPECT_EQ(g_collected, 1) << "a collected dessert does nothing";
    EXPECT_EQ(rt::StringToUtf8(dessert->get_Text()), "");
    EXPECT_EQ(rt::StringToUtf8(dessert->BuildKey()), "cake");
}

// Both desserts get the same model. The bare one goes from no child to one; the other already has
// one and must still have that same one after Awake.
TEST_F(DessertCollectionTest, ADessertWithAChildKeepsItAndMakesNoModel)
{
    Checked(
        [&]
        {
            auto* model = gametest::Create<GameBehaviour>();
            gametest::Place(model, "Model", nullptr);
            auto* bare = gametest::Create<Dessert>();
            bare->Ctor();
            bare->m_model = model->get_gameObject();
            bare->Awake();
            EXPECT_EQ(bare->get_transform()->get_childCount(), 1) << "the model is made under the dessert";

            auto* placed = gametest::Create<Dessert>();
            placed->Ctor();
            auto* own = gametest::Create<GameBehaviour>();
            gametest::Place(own, "Own", placed);
            placed->m_model = model->get_gameObject();
            placed->Awake();
            // An ASSERT, because the next line takes child 0 and needs it to exist.
            ASSERT_EQ(placed->get_transform()->get_childCount(), 1);
            // The count alone proves little: it would also be 1 if the model had replaced the
            // dessert's own child.
            EXPECT_EQ(placed->get_transform()->GetChild(0)->get_gameObject(), own->get_gameObject());
        });
}

TEST_F(DessertCollectionTest, TwoDessertsInOneFrameRewriteTheCounterOnce)
{
    Checked(
        [&]
        {
            DessertCounter* counter = MakeCounter(0);
            // No event has been sent yet, so a fresh counter must ask for its first rewrite
            // itself. It does so without the bump.
            counter->LateUpdate();
            EXPECT_EQ(Text(counter, DessertCounter::kTextChild), "0")
                << "the first late update writes the count";
            EXPECT_FALSE(counter->m_playEffect);

            // The events below carry no dessert, so the "2" can come only from the level's count,
            // read when the texts are rewritten.
            m_level->m_dessertsCollected = 2;
            // SetUp removed all handlers and this test adds none, so it is the counter's own
            // subscription that raises the flags. They are plain yes/no values: two events leave
            // the same state as one.
            EventManager::Send<DessertCollectedEvent>(DessertCollectedEvent{nullptr});
            EventManager::Send<DessertCollectedEvent>(DessertCollectedEvent{nullptr});
            EXPECT_TRUE(counter->m_refreshText);
            EXPECT_TRUE(counter->m_playEffect);
            counter->LateUpdate();
            EXPECT_EQ(Text(counter, DessertCounter::kTextChild), "2");
            EXPECT_EQ(Text(counter, DessertCounter::kShadowChild), "2");
            EXPECT_FALSE(counter->m_refreshText);
            EXPECT_FALSE(counter->m_playEffect);

            // Nothing collected since: the next late update leaves the texts alone.
            counter->m_text->set_text(rt::StringNew("x"));
            // Both flags were cleared by the previous late update. A rewrite here would replace
            // the "x" with "2".
            counter->LateUpdate();
            EXPECT_EQ(Text(counter, DessertCounter::kTextChild), "x");
            counter->OnDestroy();
        });
}

TEST_F(DessertCollectionTest, TheCounterShowsOnlyAfterTheFirstDessertInALevelWithDesserts)
{
    Checked(
        [&]
        {
            struct Case
            {
                bool hasCollectedBefore;
                int32_t collectedHere;
                bool placed;
                bool shown;
            };
            // The order matters: the store is opened once for the whole test and the cases only
            // add to it. The player without desserts must therefore come first. The last two rows
            // differ only in the count collected here, which alone turns hidden into shown.
            const Case cases[] = {
                {false, 0, true, false}, // a level with desserts, a player who never collected one
                {true, 0, true, true},   // from the first collection on
                {true, 0, false, false}, // a level without desserts
                {true, 1, false, true},  // the level's last dessert collected in this visit
            };
            for (const Case& c : cases)
            {
                if (c.hasCollectedBefore)
                    GameProgress::AddDesserts(rt::StringNew("cake"), 1);
                DessertCounter* counter = MakeCounter(c.collectedHere);
                // Positions are emptied first, so whether the level holds a dessert depends on
                // this row alone.
                m_level->get_SavedPositions()->Clear();
                if (c.placed)
                    m_level->get_SavedPositions()->set_Item(rt::StringNew("spotA"), rt::StringNew("cake"));
                // The object is switched on first, so a hidden counter at the check was hidden by
                // OnEnable and not by an earlier step.
                counter->get_gameObject()->SetActive(true);
                counter->OnEnable();
                EXPECT_EQ(counter->get_gameObject()->get_activeSelf(), c.shown)
                    << "before " << c.hasCollectedBefore << ", here " << c.collectedHere << ", placed "
                    << c.placed;
                counter->OnDestroy();
            }
        });
}

namespace dessert_collection_tests
{
// Holds an entry only for colliders whose switch was called. A missing key means "never touched",
// which differs from a stored false.
std::map<gametest::NativeObject*, bool> g_colliderOn;

// The vehicle's dessert collector: its trigger collects a touching dessert once and ignores anything
// else; in game mode 4 it switches its own collider off at wake-up, in other modes it leaves it on.
TEST_F(DessertCollectionTest, TheVehiclesCollectorTakesTouchingDessertsAndIsOffInModeFour)
{
    // SetUp does not reset this map, so the test empties it itself.
    g_colliderOn.clear();
    gametest::ReplaceBody<Id::Collider_set_enabled>([](Collider* c, int32_t on)
                                                    { g_colliderOn[gametest::NativeOf(c)] = on != 0; });
    Listen();
    auto* session = gametest::Create<GameSession>();
    GameSession::s_instance = session;
    for (int32_t mode : {4, 2})
    {
        SCOPED_TRACE(mode);
        session->m_mode = mode;
        auto* collector = gametest::Create<DessertCollector>();
        // The collider is added before Awake, which looks it up and keeps it in m_collider.
        auto* own = static_cast<Collider*>(gametest::AddSibling(collector, rt::ClassOf<BoxCollider>()));
        collector->Awake();
        EXPECT_EQ(collector->m_collider, own);
        // Compares two truths: in mode 4 an entry exists (true == true), in mode 2 none does
        // (false == false).
        EXPECT_EQ(g_colliderOn.count(gametest::NativeOf(own)) == 1, mode == 4) << "switched only in mode 4";
        // Indexing a map inserts a false for a missing key, so the value is read only where the
        // entry is known to exist.
        if (mode == 4)
        {
            EXPECT_FALSE(g_colliderOn[gametest::NativeOf(own)]);
        }
    }
    // From here on there is no session: the next collector wakes without one, and without a
    // collider of its own, and must still collect.
    GameSession::s_instance = nullptr;

    auto* collector = gametest::Create<DessertCollector>();
    collector->Awake();
    auto* dessert = gametest::Create<Dessert>();
    dessert->Ctor();
    dessert->m_dessertName = rt::StringNew("cake");
    auto* dessertCollider = static_cast<Collider*>(gametest::AddSibling(dessert, rt::ClassOf<BoxCollider>()));
    auto* rock = gametest::Create<GameBehaviour>();
    auto* rockCollider = static_cast<Collider*>(gametest::AddSibling(rock, rt::ClassOf<BoxCollider>()));
    // The rock has a collider but no dessert on its object, and the next call passes no collider.
    // Neither may send an event.
    collector->OnTriggerEnter(rockCollider);
    collector->OnTriggerEnter(nullptr);
    EXPECT_EQ(g_collected, 0) << "nothing but a dessert is collected";
    // The same collider enters twice, as a dessert can touch the trigger again; the collected flag
    // keeps the count at 1.
    collector->OnTriggerEnter(dessertCollider);
    collector->OnTriggerEnter(dessertCollider);
    EXPECT_EQ(g_collected, 1);
    EXPECT_TRUE(dessert->get_IsCollected());
}
} // namespace dessert_collection_tests
