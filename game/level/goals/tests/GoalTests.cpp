// The level goal and its helpers on the game's test engine: which entering parts complete the goal
// (attached to the driver, linked to the required part, or travelling with it in its group within
// 2.5 units), completion once, the knocked-away object, the localised texts of text meshes and the
// filler that must survive stray braces in a translation, and the direction-flag tables.
#include <gtest/gtest.h>

#include <map>

#include "game/level/goals/tests/GoalTestSupport.h"
#include "game/ui/DialogWindow.h"

namespace goal_tests
{
// Follows one goal through a rejected entry, a completion, repeated entries and a reset with a
// second completion. Driver and frame are joined; the loose part at x = 8 has no joint.
TEST_F(GoalTest, TheDriverOrAPartAttachedToItCompletesTheGoalOnce)
{
    Checked(
        [&]
        {
            BasePart* driver = Put(0, 0, 10);
            BasePart* frame = Put(1, 0, 5);
            BasePart* loose = Put(8, 0, 5);
            Join(driver, frame);
            m_running->m_driverPart = driver;
            // The goal gets a collider of its own so that the switch made on completion and undone
            // by the reset can be read from g_enabled.
            auto* ownCollider = gametest::AddSibling(m_goal, rt::ClassOf<BoxCollider>());
            // The builder is left running: the entry finishes it before asking.
            m_running->StartComponentRebuild();

            m_goal->OnTriggerEnter(ColliderOf(loose));
            EXPECT_FALSE(m_goal->get_Reached()) << "a loose part far from the driver is no arrival";
            // The rebuild is finished even for an entry that is then turned down, so the decision
            // rests on current groups.
            EXPECT_EQ(m_running->m_componentBuilder, nullptr)
                << "the component computation was finished first";

            Collider* frameCollider = ColliderOf(frame);
            m_goal->OnTriggerEnter(frameCollider);
            EXPECT_TRUE(m_goal->get_Reached());
            EXPECT_TRUE(m_level->get_Completed());
            EXPECT_EQ(m_level->get_GameState(), LevelState::Completed);
            ASSERT_EQ(g_goals.size(), 1u);
            EXPECT_FALSE(g_enabled[gametest::NativeOf(ownCollider)]) << "its collider is off";

            // A second entry after completion changes nothing.
            m_level->set_Completed(false);
            // The level's flag was cleared just before, so a repeated completion would show there
            // as well as in the event count.
            m_goal->OnTriggerEnter(frameCollider);
            m_goal->OnTriggerEnter(ColliderOf(driver));
            EXPECT_EQ(g_goals.size(), 1u);
            EXPECT_FALSE(m_level->get_Completed());

            // Back to building: the next run reaches the goal again.
            m_goal->ResetGoal();
            EXPECT_FALSE(m_goal->get_Reached());
            // This true can come only from a recorded call, as completion had set the entry to
            // false.
            EXPECT_TRUE(g_enabled[gametest::NativeOf(ownCollider)]) << "its collider is on again";
            // Completion left the level in its Completed state and the test sets it back itself.
            // The second run then raises the count from 1 to 2.
            m_level->set_GameState(LevelState::Running);
            m_goal->OnTriggerEnter(frameCollider);
            EXPECT_TRUE(m_goal->get_Reached());
            EXPECT_EQ(g_goals.size(), 2u);
            EXPECT_TRUE(m_level->get_Completed());
        });
}

// On completion the animated object and the marker play their default animations, each once; an
// object without an animation, or none set, is skipped.
std::vector<gametest::NativeObject*> g_played;
TEST_F(GoalTest, CompletionPlaysTheAnimatedObjectsAndTheMarkersAnimations)
{
    // Records each play in call order instead of playing anything; the order is part of what the
    // test compares.
    Register<Id::Animation_PlayDefaultAnimation>(
        [](Animation* self, PlayMode) -> bool
        {
            g_played.push_back(gametest::NativeOf(self));
            return true;
        });
    Checked(
        [&]
        {
            g_played.clear();
            BasePart* driver = Put(0, 0, 10);
            m_running->m_driverPart = driver;
            auto* animated = gametest::Create<Animation>();
            auto* marker = gametest::Create<Animation>();
            // The goal is given the objects, not the animations, so it has to look the component
            // up itself.
            m_goal->m_animatedObject = animated->get_gameObject();
            m_goal->m_marker = marker->get_gameObject();
            m_goal->OnTriggerEnter(ColliderOf(driver));
            ASSERT_TRUE(m_goal->get_Reached());
            // The animated object must come before the marker: the comparison is of whole lists,
            // so a swapped order fails.
            EXPECT_EQ(g_played, (std::vector<gametest::NativeObject*>{gametest::NativeOf(animated),
                                                                      gametest::NativeOf(marker)}));
            m_goal->OnTriggerEnter(ColliderOf(driver));
            EXPECT_EQ(g_played.size(), 2u) << "completion runs once";

            g_played.clear();
            // Resetting the goal is one step and bringing the level back to a running, uncompleted
            // state is another; both are done before the goal is entered again.
            m_goal->ResetGoal();
            m_level->set_GameState(LevelState::Running);
            m_level->set_Completed(false);
            // Covers the two ways of having nothing to play in a single entry: an object that
            // lacks the component and a marker that is not set.
            m_goal->m_animatedObject = gametest::Create<GameBehaviour>()->get_gameObject();
            m_goal->m_marker = nullptr;
            m_goal->OnTriggerEnter(ColliderOf(driver));
            EXPECT_TRUE(m_goal->get_Reached());
            EXPECT_TRUE(g_played.empty()) << "no animation on the object and no marker";
        });
}

// A mode whose stock offers part 36 while the game plays.
struct OfferingMode : LevelGameMode
{
    // Offers one piece of type 36 and none of any other type. It is registered under the name
    // GetPartCount, so virtual calls for that name arrive here.
    int32_t CountOverride(int32_t partType) { return partType == 36 ? 1 : 0; }
};

// A required part that is neither attached to the driver nor linked to the entering part counts
// when a part of the entering part's group lies closer than 2.5 to it.
TEST_F(GoalTest, APartOfTheEnteringGroupNearTheRequiredPartCompletesBelowTwoAndAHalf)
{
    // The class is registered once per process, although the fixture is rebuilt for each case and
    // the test may be repeated.
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        rt::ClassBuilder<OfferingMode, LevelGameMode>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                                      "OfferingMode")
            .method<&OfferingMode::CountOverride>("GetPartCount",
                                                  rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    }
    Checked(
        [&]
        {
            struct Case
            {
                float distance;
                bool completes;
            };
            // The limit itself does not count: 2.4 completes and 2.5 does not. Both 2.5 and the
            // resulting coordinate 5.5 are exact in float, so the boundary case does not hang on
            // rounding.
            const Case cases[] = {{2.4f, true}, {2.5f, false}, {2.6f, false}, {0.0f, true}};
            for (const Case& c : cases)
            {
                // Each case starts from a fresh level. The first pass tears down what the
                // framework set up, and the last case is left for the framework's own TearDown;
                // pointers from an earlier pass must not be kept.
                TearDown();
                SetUp();
                m_goal->m_secondPartType = 36;
                BasePart* driver = Put(0, 0, 10);
                BasePart* carrier = Put(3, 0, 5);
                // Placed in cell 6 without a joint, so it forms a group apart from the driver and
                // the carrier; the index check below confirms this before distance is tested.
                BasePart* cargo = Put(6, 0, 36);
                Join(driver, carrier);
                m_running->m_driverPart = driver;
                Components();
                ASSERT_NE(carrier->get_AssignedIndex(), cargo->get_AssignedIndex());
                // The carrier stays at x = 3, so a distance of 2.4 puts the cargo at x = 5.4. Only
                // its position changes, not its group.
                At(cargo, 3.0f + c.distance, 0.0f);
                // The level offers part 36: the goal completes with the driver and part 36 home; the
                // carrier, attached to the driver, brings the driver home on the same entry.
                m_mode->Shutdown();
                m_mode = rt::NewObject<OfferingMode>();
                m_level->m_gameMode = m_mode;
                // The new mode goes through the same steps as in Prepare: attached, initialised,
                // then given the running vehicle, which only the old mode knew.
                m_mode->Initialize(m_level);
                m_mode->m_contraptionRunning = m_running;
                m_goal->OnTriggerEnter(ColliderOf(carrier));
                EXPECT_EQ(m_goal->get_Reached(), c.completes) << "distance " << c.distance;
                // The driver's goal is recorded in each case, whatever the distance; only the
                // record for 36 follows it. A far cargo therefore leaves the level half achieved
                // and the goal not reached.
                EXPECT_TRUE(m_level->get_AchievedGoals()->Contains(10)) << "distance " << c.distance;
                EXPECT_EQ(m_level->get_AchievedGoals()->Contains(36), c.completes)
                    << "distance " << c.distance;
            }
        });
}

// The same goal is entered twice by the same driver; between the entries the vehicle changes from
// having an unlinked part of the type to having a linked one.
TEST_F(GoalTest, TheAltGoalWaitsForALinkedPartOfType45)
{
    Checked(
        [&]
        {
            auto* alt = gametest::Create<AltGoalTrigger>();
            alt->m_levelManager = m_level;
            BasePart* driver = Put(0, 0, 10);
            BasePart* hook = Put(1, 0, 5);
            // At x = 9 without a joint, this part belongs to the vehicle but not to the driver's
            // group.
            Put(9, 0, 45);
            Join(driver, hook);
            m_running->m_driverPart = driver;
            Components();
            alt->OnTriggerEnter(ColliderOf(driver));
            EXPECT_FALSE(alt->get_Reached()) << "the 45 part is not linked to the driver";

            BasePart* linked = Put(2, 0, 45);
            // The first 45 part in the list is the one asked for; this vehicle's first is far away.
            m_running->RemovePart(m_running->FindPartByType(45));
            // The link runs through the hook: driver to hook, hook to the new part. The driver has
            // no joint of its own to the 45 part, so a chain is enough.
            Join(hook, linked);
            Components();
            // The driver's goal is entered by hand, since this test is about the link to the 45
            // part and not about how type 10 gets recorded.
            m_level->get_AchievedGoals()->Add(10);
            alt->OnTriggerEnter(ColliderOf(driver));
            EXPECT_TRUE(alt->get_Reached());
        });
}

// Goes through the entries that must be ignored, each followed by putting back the condition that
// blocked it, and ends with one that succeeds to show that nothing else stood in the way.
TEST_F(GoalTest, EntriesWithoutAPartOrFromIgnoredPropsDoNothing)
{
    Checked(
        [&]
        {
            BasePart* driver = Put(0, 0, 10);
            m_running->m_driverPart = driver;
            Components();
            // A collider on an object of its own, with no part on it or above it.
            auto* stone = gametest::Create<BoxCollider>();
            m_goal->OnTriggerEnter(stone);
            EXPECT_FALSE(m_goal->get_Reached());
            // A part while no vehicle runs (a dropped copy still overlapping the goal).
            m_mode->m_contraptionRunning = nullptr;
            m_goal->OnTriggerEnter(ColliderOf(driver));
            EXPECT_FALSE(m_goal->get_Reached());
            // The vehicle is put back before the tags are tried; otherwise the missing vehicle
            // alone would explain why nothing happens.
            m_mode->m_contraptionRunning = m_running;

            // The goal and the entering part each carry their tag at the next entry, as the rule
            // needs the pair.
            gametest::NativeOf(m_goal->get_gameObject())->tag = GoalTrigger::kIgnoringTag;
            Collider* collider = ColliderOf(driver);
            gametest::NativeOf(driver->get_gameObject())->tag = GoalTrigger::kIgnoredTag;
            m_goal->OnTriggerEnter(collider);
            EXPECT_FALSE(m_goal->get_Reached());
            gametest::NativeOf(driver->get_gameObject())->tag = "";
            // The goal still has its tag here; clearing the part's tag alone lets the same
            // collider complete the goal.
            m_goal->OnTriggerEnter(collider);
            EXPECT_TRUE(m_goal->get_Reached());

            // A part's child collider finds the part through its parent.
            auto* child = gametest::Create<BoxCollider>();
            gametest::Place(child, "child", driver);
            EXPECT_EQ(GoalTrigger::FindPartOfCollider(child), driver);
            // A missing collider gives no part instead of an error.
            EXPECT_EQ(GoalTrigger::FindPartOfCollider(nullptr), nullptr);
        });
}

// A goal kind whose reset hook counts its calls.
struct CountingGoal : GoalTrigger
{
    // Static and so kept between instances and tests; a test sets it to zero before counting.
    static inline int s_resets = 0;
    void ResetOverride() { ++s_resets; }
};

// Uses its own goal kind instead of m_goal, because the reset is counted through the override.
TEST_F(GoalTest, TheResetHookRunsOnBuildingOnlyWhileEnabledAndThePropSwitchesOffWhenReached)
{
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        rt::ClassBuilder<CountingGoal, GoalTrigger>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                                    "CountingGoal")
            .method<&CountingGoal::ResetOverride>("ResetGoal",
                                                  rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    }
    auto* goal = gametest::Create<CountingGoal>();
    auto* prop = static_cast<PropController*>(gametest::AddSibling(goal, rt::ClassOf<PropController>()));
    CountingGoal::s_resets = 0;
    // Called by hand; after these two calls the goal must hold the prop on its own object and
    // listen for state changes.
    goal->OnEnable();
    goal->Start();
    EXPECT_EQ(goal->m_propController, prop);
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{6, 1});
    // The two changes are each other's reverse, and one reset is expected from the pair: the hook
    // must answer one direction and not the other.
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{1, 6});
    EXPECT_EQ(CountingGoal::s_resets, 1) << "one reset per return to building";
    goal->OnDisable();
    // The same change that a listening goal may answer is sent again, so an unchanged count shows
    // that disabling ended the listening.
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{1, 6});
    EXPECT_EQ(CountingGoal::s_resets, 1) << "a disabled goal no longer listens";

    // Marks the goal directly, without an entry or a vehicle, to show that switching the prop off
    // is part of being reached.
    goal->MarkReached();
    EXPECT_TRUE(goal->get_Reached());
    EXPECT_FALSE(prop->get_Active());
}

// One target meets three parts in turn. The type that moves it comes last, so the first two hits
// are judged against the untouched height of 2.
TEST_F(GoalTest, OnlyAType45PartKnocksTheObjectAway)
{
    auto* target = gametest::Create<VanishOnPartHit>();
    // The body is added before Awake, and the check in the loop reads it back through the target's
    // m_body.
    gametest::AddSibling(target, rt::ClassOf<Rigidbody>());
    target->Awake();
    At(target, 4.0f, 2.0f);
    auto* collision = rt::New<Collision>();
    for (int32_t type : {5, 10, 45})
    {
        auto* part = gametest::Create<BasePart>();
        part->m_partType = type;
        collision->m_Collider = ColliderOf(part);
        target->OnCollisionEnter(collision);
        const Vector3 p = gametest::NativeOf(target->get_gameObject())->position;
        // For type 45 the height drops by 1000, from 2 to -998; types 5 and 10 leave it at 2.
        EXPECT_EQ(p.y, type == 45 ? 2.0f - 1000.0f : 2.0f) << "type " << type;
        EXPECT_EQ(g_kinematic[gametest::NativeOf(target->m_body)], type == 45);
    }
}

// --- localised texts ---

class LevelTexts : public GoalTest
{
protected:
    // The base fixture comes first because it prepares the engine in which the localisation object
    // is created. That object is then made the shared instance which the texts ask.
    void SetUp() override
    {
        GoalTest::SetUp();
        m_localization = gametest::Create<LocalizationManager>();
        LocalizationManager::s_instance = m_localization;
        // This entry carries factors other than 1: size times 2 and line spacing times 0.5, which
        // the expected values below rely on.
        m_localization->SetEntry(rt::StringNew("hello"),
                                 LocalizationEntry::Make(rt::StringNew("Hallo"), 2.0f, 0.5f));
        m_localization->SetEntry(
            rt::StringNew("rank"),
            LocalizationEntry::Make(rt::StringNew("{0} points, rank {1} {x}"), 1.0f, 1.0f));
    }
    void TearDown() override
    {
        // The shared pointer is cleared before the engine is reset, so it does not point to an
        // object that is gone.
        LocalizationManager::s_instance = nullptr;
        GoalTest::TearDown();
    }
    // Starts each mesh at size 0.1 and spacing 1. The helper is optional because code that walks
    // over meshes treats those with and without one differently.
    TextMesh* Mesh(const char* text, bool withHelper)
    {
        auto* mesh = static_cast<TextMesh*>(gametest::CreateComponent(rt::ClassOf<TextMesh>()));
        MeshOf(mesh).text = text;
        MeshOf(mesh).size = 0.1f;
        MeshOf(mesh).spacing = 1.0f;
        if (withHelper)
            gametest::AddSibling(mesh, rt::ClassOf<TextMeshHelper>());
        return mesh;
    }
    LocalizationManager* m_localization = nullptr;
};

// Checks translation, suffix and sizes on one mesh, each step building on the state left by the
// one before.
TEST_F(LevelTexts, SetTextTranslatesTheMeshTextWithItsFactorsAndTheSuffix)
{
    TextMesh* mesh = Mesh("hello", true);
    auto* helper = mesh->GetComponent<TextMeshHelper>();
    // With null the helper takes the text already on the mesh as the key. Size becomes 0.1 * 2 =
    // 0.2 and spacing 1 * 0.5 = 0.5.
    helper->SetText(nullptr);
    EXPECT_EQ(MeshOf(mesh).text, "Hallo");
    EXPECT_FLOAT_EQ(MeshOf(mesh).size, 0.2f);
    EXPECT_FLOAT_EQ(MeshOf(mesh).spacing, 0.5f);
    helper->SetSuffix(rt::StringNew("!"));
    EXPECT_EQ(MeshOf(mesh).text, "Hallo!");
    // An empty suffix brings back the bare translation: the suffix is joined to the translated
    // text, not added to what the mesh shows, which would leave the exclamation mark.
    helper->SetSuffix(rt::StringEmpty());
    EXPECT_EQ(MeshOf(mesh).text, "Hallo");
    // A second translation keeps the base sizes of the first look at the mesh.
    MeshOf(mesh).text = "hello";
    helper->SetText(nullptr);
    // Still 0.2: had the size been read from the mesh again, the factor would have been applied
    // twice and given 0.4.
    EXPECT_FLOAT_EQ(MeshOf(mesh).size, 0.2f);
    // An unknown key shows as itself.
    MeshOf(mesh).text = "no such key";
    helper->SetText(nullptr);
    EXPECT_EQ(MeshOf(mesh).text, "no such key");
}

// Covers a null slot, a null text and a null array, then the difference between meshes with and
// without a helper.
TEST_F(LevelTexts, SetTextOnAllWritesExistingMeshesAndTranslatesOnlyThoseWithAHelper)
{
    auto* meshes = rt::NewArray<TextMesh*>(3);
    (*meshes)[0] = Mesh("a", true);
    (*meshes)[1] = nullptr;
    (*meshes)[2] = Mesh("b", false);
    // A null text empties the meshes, and the null slot between them is stepped over, so the mesh
    // after it is still written.
    TextMeshHelper::SetTextOnAll(meshes, nullptr, false);
    EXPECT_EQ(MeshOf((*meshes)[0]).text, "");
    EXPECT_EQ(MeshOf((*meshes)[2]).text, "");
    // A null array must be accepted without an exception; there is nothing else to check.
    TextMeshHelper::SetTextOnAll(nullptr, rt::StringNew("x"), true);

    (*meshes)[1] = Mesh("c", false);
    // Each mesh receives the key, and the one with a helper then turns it into the translation.
    TextMeshHelper::SetTextOnAll(meshes, rt::StringNew("hello"), true);
    EXPECT_EQ(MeshOf((*meshes)[0]).text, "Hallo");
    EXPECT_EQ(MeshOf((*meshes)[1]).text, "hello") << "no helper: the plain text stays";
    EXPECT_EQ(MeshOf((*meshes)[2]).text, "hello");
}

// The first half checks the replacement alone, the second the whole filler working on meshes with
// a localised text.
TEST_F(LevelTexts, TheRankFillerFillsOnlyItsTwoMarkersAndLeavesOtherBracesAlone)
{
    struct Case
    {
        const char* text;
        int32_t rank;
        const char* expected;
    };
    // In the third text the inner "{0}" of "{{0}}" is replaced and the outer braces stay, giving
    // "{7}"; doubled braces are no escape. Ranks 0 and 5 lie just outside the range and give an
    // empty word, so "{0}/{1}" ends as "7/".
    const Case cases[] = {
        {"{0} points, rank {1}", 2, "7 points, rank Silver"},
        {"{0} {1} {x} {2} {", 1, "7 Bronze {x} {2} {"},
        {"{{0}} }{1}{", 4, "{7} }Champion{"},
        {"{0}/{1}", 0, "7/"},
        {"{0}/{1}", 5, "7/"},
        {"{1}{0}{1}", 3, "Gold7Gold"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RankedTextFiller::FillPlaceholders(c.text, "7", RankedTextFiller::RankWord(c.rank)),
                  c.expected)
            << c.text;

    // The two sizes differ from each other and from the mesh's own 0.1, so the size found later
    // tells which of them was used.
    auto* filler = gametest::Create<RankedTextFiller>();
    filler->m_normalSize = 0.3f;
    filler->m_specialSize = 0.2f;
    TextMesh* filled = Mesh("", true);
    // The two meshes are made alike and share the key; the object's name is the one difference
    // that decides which of them is filled.
    gametest::NativeOf(filled->get_gameObject())->name = RankedTextFiller::kFilledObjectName;
    TextMesh* other = Mesh("", true);
    for (TextMesh* mesh : {filled, other})
    {
        auto* entry = rt::New<RankedTextEntry>();
        entry->m_key = rt::StringNew("rank");
        entry->m_mesh = mesh;
        filler->m_entries->Add(entry);
    }
    // The number 12 goes into "{0}" and rank 3, Gold, into "{1}". The "{x}" in the translation has
    // no value and stays as written.
    filler->SetValues(12, 3);
    filler->Apply();
    EXPECT_EQ(MeshOf(filled).text, "12 points, rank Gold {x}");
    EXPECT_EQ(MeshOf(other).text, "{0} points, rank {1} {x}") << "only the named object is filled";
    // The filler's normal size replaces the mesh's 0.1; the "rank" entry has a size factor of 1,
    // so it does not change the figure.
    EXPECT_FLOAT_EQ(MeshOf(filled).size, 0.3f);
    EXPECT_FALSE(g_enabled[gametest::NativeOf(filled->GetComponent<TextMeshHelper>())]);

    m_localization->m_currentLanguage = rt::StringNew("ja");
    // The same filler is applied again after the language changed, with its entries and values
    // untouched.
    filler->Apply();
    EXPECT_FLOAT_EQ(MeshOf(filled).size, 0.2f) << "the special languages' size";
}

// The filled meshes take the current language's font: the language's own when it has one, and none
// changes when the localisation has no font for it.
TEST_F(LevelTexts, TheRankFillerGivesItsMeshesTheLanguagesFont)
{
    // Static so that the lambda below can reach it without a capture, and cleared first in case
    // the test is repeated in one process.
    static std::map<gametest::NativeObject*, TorvoEngine::Font*> s_fonts;
    s_fonts.clear();
    gametest::ReplaceBody<TorvoEngine::icall::Id::TextMesh_set_font>(
        [](TextMesh* mesh, TorvoEngine::Font* font) { s_fonts[gametest::NativeOf(mesh)] = font; });
    auto* filler = gametest::Create<RankedTextFiller>();
    // One mesh with a helper and one without: the font must reach both.
    TextMesh* meshes[] = {Mesh("", true), Mesh("", false)};
    for (TextMesh* mesh : meshes)
    {
        auto* entry = rt::New<RankedTextEntry>();
        entry->m_key = rt::StringNew("rank");
        entry->m_mesh = mesh;
        filler->m_entries->Add(entry);
    }
    filler->Apply();
    // An empty map means that the font was not set at all, not even to null.
    EXPECT_TRUE(s_fonts.empty()) << "no font of the language";

    auto* font =
        static_cast<TorvoEngine::Font*>(gametest::CreateAsset(rt::ClassOf<TorvoEngine::Font>(), "Kana"));
    // The font is set on the localisation directly, and the next Apply has to pick it up without a
    // new filler.
    m_localization->m_languageFont = font;
    filler->Apply();
    for (TextMesh* mesh : meshes)
        EXPECT_EQ(s_fonts[gametest::NativeOf(mesh)], font);
    gametest::PutBackBodies();
}

// The press count shows when the button has a handler: none before Awake, one after it, and none
// once it is removed.
TEST_F(GoalTest, TheListenerDialogAnswersItsButtonUntilItsHandlerIsRemoved)
{
    auto* dialog = gametest::Create<ListenerDialog>();
    dialog->Press();
    EXPECT_EQ(dialog->m_pressCount, 0) << "no handler before it wakes";
    dialog->Awake();
    EXPECT_TRUE(dialog->m_awake) << "the base's start-up ran";
    dialog->Press();
    EXPECT_EQ(dialog->m_pressCount, 1);
    dialog->RemoveHandler();
    // The count stays at 1, so the removed handler is no longer called and pressing without one
    // raises no error.
    dialog->Press();
    EXPECT_EQ(dialog->m_pressCount, 1);
}

// Needs no fixture, as the functions tested are static and use no level.
TEST(LevelHelpers, DirectionFlagTablesAndArrows)
{
    // The single flags 1, 2, 4 and 8 have the indices 2, 0, 1 and 3. Zero and the combined values
    // such as 3 or 5 give 0 as well, so index 0 alone does not prove that the flag was 2.
    const int32_t toIndex[9] = {0, 2, 0, 0, 1, 0, 0, 0, 3};
    for (int32_t flag = 0; flag <= 8; ++flag)
        EXPECT_EQ(DirectionFlags::ToIndex(flag), toIndex[flag]) << flag;
    // Just past either end of the table an exception is raised, so no neighbouring memory is read.
    EXPECT_THROW(DirectionFlags::ToIndex(9), rt::ManagedException);
    EXPECT_THROW(DirectionFlags::ToIndex(-1), rt::ManagedException);
    // The flags pair up as 1 with 2 and 4 with 8; any other value tried here, such as 3 or 0,
    // gives 4.
    const std::pair<int32_t, int32_t> opposite[] = {{1, 2}, {2, 1}, {4, 8}, {8, 4}, {3, 4}, {0, 4}};
    for (auto [flag, expected] : opposite)
        EXPECT_EQ(DirectionFlags::Opposite(flag), expected) << flag;
    // This is not the inverse of ToIndex: flag 1 has index 2, and index 2 gives flag 2. For each
    // single flag the round trip yields its opposite, for example 4 to index 1 to flag 8. Index 7,
    // outside the four, gives 4.
    const std::pair<int32_t, int32_t> fromIndex[] = {{0, 1}, {2, 2}, {1, 8}, {3, 4}, {7, 4}};
    for (auto [index, expected] : fromIndex)
        EXPECT_EQ(DirectionFlags::FromIndex(index), expected) << index;

    // Room for the shaft and two head strokes. With a zero direction the count is 0 and the array
    // holds nothing to read.
    GizmoArrows::Segment segments[3];
    EXPECT_EQ(GizmoArrows::ArrowSegments(Vector3{1, 1, 0}, Vector3{0, 0, 0}, segments), 0);
}
} // namespace goal_tests
