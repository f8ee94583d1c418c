// The mouse over the build screen: drags and drops between the panel, the bar and the grid, the idle
// hint, swipes, taps on holders and empty cells, wide parts and the sounds of each step.
#include <gtest/gtest.h>

#include "game/level/tests/LevelTestFixture.h"

namespace level_tests
{
TEST_F(LevelPointerTest, AFifteenPixelMoveDragsOnlyBelowTheTouchThreshold)
{
    struct Case
    {
        bool touchMode;
        bool editor;
        bool drags;
    };
    for (const Case c : {Case{true, false, false}, Case{false, false, true}, Case{false, true, true}})
    {
        Checked(
            [&]
            {
                m_build->ClearContraption();
                m_build->m_touchMode = c.touchMode;
                m_build->m_editor = c.editor;
                ASSERT_TRUE(m_build->DropEntryAt(m_frame, 0, 0));
                MouseFrame(0, 0, 0, true, true, false);
                MouseFrame(0, 0, 15, false, true, false);
                EXPECT_EQ(m_build->IsDragging(), c.drags)
                    << "touch " << c.touchMode << " editor " << c.editor;
                EXPECT_EQ(m_vehicle->FindPartAt(0, 0) == nullptr, c.drags);
                MouseFrame(0, 0, 15, false, false, true);
                m_build->EndDrag();
            });
    }
}

TEST_F(LevelPointerTest, AGridPartDroppedOnACellMovesAndOutsideTheGridGoesBackToStock)
{
    Checked(
        [&]
        {
            m_build->m_touchMode = false;
            m_build->m_editor = true;
            ASSERT_TRUE(m_build->DropEntryAt(m_frame, 0, 0));
            ASSERT_EQ(m_frame->get_Remaining(), 1);
            MouseFrame(0, 0, 0, true, true, false);
            MouseFrame(-1, 0, 0, false, true, false);
            ASSERT_TRUE(m_build->IsDragging());
            MouseFrame(-1, 0, 0, false, false, true);
            EXPECT_FALSE(m_build->IsDragging());
            EXPECT_NE(m_vehicle->FindPartAt(-1, 0), nullptr) << "moved";
            EXPECT_EQ(m_vehicle->FindPartAt(0, 0), nullptr);
            EXPECT_EQ(m_frame->get_Remaining(), 1) << "a move keeps the stock";

            MouseFrame(-1, 0, 0, true, true, false);
            MouseFrame(1, 1, 0, false, true, false);
            MouseFrame(1, 1, 0, false, false, true) /* the masked cell */;
            EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 0);
            EXPECT_EQ(m_frame->get_Remaining(), 2) << "a refused drop gives the part back to the stock";
        });
}

// A part dragged out of the construction screen's parts bar is picked up as a panel press picks it up:
// one unit of the building controller's stock in hand, dropped on a cell it is placed; a part type the
// controller does not stock, or an entry with nothing left, picks up nothing.
TEST_F(LevelPointerTest, APartTakenFromTheBarIsDraggedToTheGridAsFromThePanel)
{
    Checked(
        [&]
        {
            m_build->Awake();
            m_build->m_touchMode = false;
            auto* screen = gametest::Create<ConstructionScreen>();
            auto* entry = rt::NewObject<PartEntry>(PartTemplate(5), 2);
            screen->m_partEntries->Add(entry);
            screen->TakePart(entry);
            ASSERT_TRUE(m_build->IsDragging());
            EXPECT_EQ(m_frame->get_Remaining(), 1);
            EXPECT_EQ(entry->m_usedCount, 1);
            m_build->m_dragOffset = Vector3{0, 0, 0};
            MouseFrame(-1, 0, 0, false, true, false);
            MouseFrame(-1, 0, 0, false, false, true);
            EXPECT_FALSE(m_build->IsDragging());
            EXPECT_NE(m_vehicle->FindPartAt(-1, 0), nullptr);
            EXPECT_EQ(m_frame->get_Remaining(), 1) << "the placed part keeps the unit taken";

            auto* unstocked = rt::NewObject<PartEntry>(PartTemplate(39), 1);
            screen->m_partEntries->Add(unstocked);
            screen->TakePart(unstocked);
            EXPECT_FALSE(m_build->IsDragging()) << "not in the controller's stock";
            m_driver->m_usedCount = 1;
            auto* spent = rt::NewObject<PartEntry>(PartTemplate(10), 1);
            screen->m_extraEntries->Add(spent);
            screen->TakePart(spent);
            EXPECT_FALSE(m_build->IsDragging()) << "nothing left in the controller's stock";
            EXPECT_EQ(spent->m_usedCount, 1) << "the bar's entry counts what the stock has used";
            m_driver->m_usedCount = 0;
        });
}

// A level may stock two parts of one type (a frame and a wing): the bar's entry takes the stock of its
// own part, and a unit the controller got back (a drag ended off the grid) can be taken again.
TEST_F(LevelPointerTest, ABarEntryTakesTheStockOfItsOwnPartAndAUnitGivenBackAgain)
{
    Checked(
        [&]
        {
            m_build->Awake();
            m_build->m_touchMode = false;
            BasePart* wing = PartTemplate(5);
            PartStockEntry* wings = m_build->AddEntry(wing, 1);
            auto* screen = gametest::Create<ConstructionScreen>();
            auto* entry = rt::NewObject<PartEntry>(wing, 1);
            screen->m_partEntries->Add(entry);
            screen->TakePart(entry);
            ASSERT_TRUE(m_build->IsDragging());
            EXPECT_EQ(wings->get_Remaining(), 0);
            EXPECT_EQ(m_frame->get_Remaining(), 2);
            m_build->CancelDrag();
            EXPECT_EQ(wings->get_Remaining(), 1);
            screen->TakePart(entry);
            EXPECT_TRUE(m_build->IsDragging()) << "the unit given back is taken again";
            EXPECT_EQ(entry->m_usedCount, 1);
            m_build->CancelDrag();
        });
}

TEST_F(LevelPointerTest, APanelDragCancelledKeepsTheStockAndMoveCommandsShiftTheVehicle)
{
    Checked(
        [&]
        {
            m_build->Awake();
            m_build->SelectFromPanel(m_driver);
            EXPECT_TRUE(m_build->IsDragging());
            EXPECT_EQ(m_driver->get_Remaining(), 0);
            m_build->CancelDrag();
            EXPECT_EQ(m_driver->get_Remaining(), 1);
            // Pausing drops the part in hand and gives its unit back; resuming does nothing.
            m_build->SelectFromPanel(m_driver);
            EventManager::Send<PauseChangedEvent>(PauseChangedEvent{false});
            EXPECT_TRUE(m_build->IsDragging());
            EventManager::Send<PauseChangedEvent>(PauseChangedEvent{true});
            EXPECT_FALSE(m_build->IsDragging());
            EXPECT_EQ(m_driver->get_Remaining(), 1);

            // A panel drag dropped on a cell: the unit taken at the press is the placed part's, and
            // every announced count is one the stock really had.
            m_build->m_touchMode = false;
            g_stock.clear();
            m_build->SelectFromPanel(m_frame);
            m_build->m_dragOffset = Vector3{0, 0, 0};
            MouseFrame(-1, 0, 0, false, true, false);
            MouseFrame(-1, 0, 0, false, false, true);
            EXPECT_FALSE(m_build->IsDragging());
            EXPECT_NE(m_vehicle->FindPartAt(-1, 0), nullptr);
            EXPECT_EQ(m_frame->get_Remaining(), 1);
            std::vector<int32_t> counts;
            for (const PartStockChangedEvent& e : g_stock)
                counts.push_back(e.count);
            EXPECT_EQ(counts, (std::vector<int32_t>{1, 1}));
            m_build->ClearContraption();
            m_build->ResetStock();

            ASSERT_TRUE(m_build->DropEntryAt(m_driver, 0, 0));
            EventManager::Send<UICommandEvent>(UICommandEvent{23});
            EXPECT_NE(m_vehicle->FindPartAt(1, 0), nullptr);
            for (int32_t ignored : {21, 26})
                EventManager::Send<UICommandEvent>(UICommandEvent{ignored});
            EXPECT_NE(m_vehicle->FindPartAt(1, 0), nullptr);
            m_build->OnDestroy();
        });
}
std::vector<HintEvent> g_hints;
void OnHint(HintEvent e)
{
    g_hints.push_back(e);
}

TEST_F(LevelPointerTest, TheIdleHintWaitsSevenAndAHalfSecondsPerHintShownAndFiresOnce)
{
    EventManager::AddListener<HintEvent>(EventManager::Handler<HintEvent, &OnHint>(nullptr));
    struct Case
    {
        int32_t shown;
        float quietSeconds;
        bool fires;
    };
    const Case cases[] = {{0, 0.01f, true}, {2, 14.9f, false}, {2, 15.1f, true}, {3, 1000.0f, false}};
    for (const Case& c : cases)
    {
        Checked(
            [&]
            {
                g_hints.clear();
                GameProgress::SetInt(rt::StringNew(BuildModeController::kIdleHintCountKey), c.shown, 1);
                m_build->m_idleHintDone = false;
                gametest::Engine().gameTime = 100.0f;
                m_build->MarkChanged();
                gametest::Engine().gameTime = 100.0f + c.quietSeconds;
                m_build->CheckIdleHint();
                m_build->CheckIdleHint();
                ASSERT_EQ(g_hints.size(), c.fires ? 1u : 0u) << c.shown << " after " << c.quietSeconds;
                if (c.fires)
                {
                    EXPECT_EQ(g_hints[0].hintId, BuildModeController::kIdleHintId);
                }
            });
    }
    // A part put down by tap-to-place is an edit too: the quiet time starts again from it.
    Checked(
        [&]
        {
            g_hints.clear();
            GameProgress::SetInt(rt::StringNew(BuildModeController::kIdleHintCountKey), 2, 1);
            m_build->m_idleHintDone = false;
            gametest::Engine().gameTime = 100.0f;
            m_build->MarkChanged();
            gametest::Engine().gameTime = 110.0f;
            ASSERT_TRUE(m_build->PlaceFromEntry(0, 0, m_frame));
            gametest::Engine().gameTime = 116.0f;
            m_build->CheckIdleHint();
            EXPECT_TRUE(g_hints.empty()) << "six quiet seconds after the placement";
        });
    EventManager::RemoveListener<HintEvent>(EventManager::Handler<HintEvent, &OnHint>(nullptr));
}
TEST_F(LevelPointerTest, ALongSwipeOpensTheOverlayAndTheRightButtonTakesAPartBack)
{
    Checked(
        [&]
        {
            m_build->m_touchMode = false;
            m_build->m_editor = true;
            g_commands.clear();
            // 450 of 1000 pixels over empty cells: above the 0.4 share.
            MouseFrame(-9, 9, 0, true, true, false);
            MouseFrame(0, 9, 0, false, false, true);
            EXPECT_EQ(g_commands, std::vector<int32_t>{LevelCommand::OpenOverlay});
            EXPECT_EQ(m_level->get_GameState(), LevelState::BuildOverlay);
            m_level->set_GameState(LevelState::Building);
            g_commands.clear();
            MouseFrame(-2, 9, 0, true, true, false);
            MouseFrame(0, 9, 0, false, false, true);
            EXPECT_TRUE(g_commands.empty()) << "100 of 1000 pixels is no swipe";
            // A press on a HUD control (a slot of the parts bar) that ends far away is that control's drag.
            auto& engine = gametest::Engine();
            engine.mousePosition = Vector3{-9 * kPixelsPerUnit, 9 * kPixelsPerUnit, 0};
            engine.mouseDown = engine.mouseHeld = true;
            engine.mouseUp = false;
            m_input->Update();
            m_input->GetActiveTarget()->overObject = true;
            m_build->Update();
            MouseFrame(0, 9, 0, false, false, true);
            EXPECT_TRUE(g_commands.empty()) << "a press on the HUD ended as a swipe";
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            // A press that starts a drag from the panel and drops far away is a drop, not a swipe.
            MouseFrame(-9, 9, 0, true, true, false);
            m_build->SelectFromPanel(m_frame);
            MouseFrame(-4, 9, 0, false, true, false);
            MouseFrame(0, 9, 0, false, false, true);
            EXPECT_FALSE(m_build->IsDragging());
            EXPECT_TRUE(g_commands.empty()) << "a drag's release opened the overlay";
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            m_build->ClearContraption();
            m_build->ResetStock();

            ASSERT_TRUE(m_build->DropEntryAt(m_frame, 0, 0));
            ASSERT_EQ(m_frame->get_Remaining(), 1);
            g_rightDown = g_rightHeld = true;
            MouseFrame(0, 0, 0, false, false, false);
            EXPECT_TRUE(m_input->GetActiveTarget()->rightDown);
            g_rightDown = g_rightHeld = false;
            EXPECT_EQ(m_vehicle->FindPartAt(0, 0), nullptr);
            EXPECT_EQ(m_frame->get_Remaining(), 2);
        });
}

// A tap on a part that takes the chosen entry's part puts it into that cell at the release; a part
// that does not take it is left alone.
TEST_F(LevelPointerTest, ATapReleasedOnAHolderStacksTheChosenPartIntoIt)
{
    gametest::RegisterStackingTestParts();
    Checked(
        [&]
        {
            auto template_ = [](auto* part, int32_t type)
            {
                part->m_partType = type;
                gametest::NativeOf(part->get_gameObject())->active = false;
                return static_cast<BasePart*>(part);
            };
            PartStockEntry* holders =
                m_build->AddEntry(template_(gametest::Create<gametest::HolderPart>(), 7), 1);
            PartStockEntry* stacked =
                m_build->AddEntry(template_(gametest::Create<gametest::StackedPart>(), 8), 2);
            ASSERT_TRUE(m_build->DropEntryAt(holders, 0, 0));
            ASSERT_TRUE(m_build->DropEntryAt(m_frame, 1, 0));
            m_build->m_touchMode = true;
            m_build->m_editor = false;
            m_build->HighlightPanelEntry(stacked);
            MouseFrame(1, 0, 0, true, true, false);
            MouseFrame(1, 0, 0, false, false, true);
            EXPECT_EQ(stacked->get_Remaining(), 2) << "a frame takes no stacked part";
            MouseFrame(0, 0, 0, true, true, false);
            EXPECT_EQ(stacked->get_Remaining(), 2) << "nothing at the press";
            MouseFrame(0, 0, 0, false, false, true);
            EXPECT_EQ(stacked->get_Remaining(), 1);
            BasePart* holder = m_vehicle->FindPartAt(0, 0);
            ASSERT_NE(holder, nullptr);
            EXPECT_EQ(holder->m_partType, 7);
            ASSERT_NE(holder->get_LinkedPart(), nullptr);
            EXPECT_EQ(holder->get_LinkedPart()->m_partType, 8);
        });
}

TEST_F(LevelPointerTest, TapsOnEmptyCellsPlaceTheChosenEntryWhileStockLasts)
{
    Checked(
        [&]
        {
            m_build->m_touchMode = true;
            m_build->m_editor = false;
            m_build->HighlightPanelEntry(m_frame);
            MouseFrame(-2, 0, 0, true, true, false);
            MouseFrame(-2, 0, 0, false, false, true);
            MouseFrame(2, 0, 0, true, true, false);
            MouseFrame(2, 0, 0, false, false, true);
            MouseFrame(1, 0, 0, true, true, false);
            EXPECT_NE(m_vehicle->FindPartAt(-2, 0), nullptr);
            EXPECT_NE(m_vehicle->FindPartAt(2, 0), nullptr);
            EXPECT_EQ(m_vehicle->FindPartAt(1, 0), nullptr) << "the stock is used up";
            EXPECT_EQ(m_frame->get_Remaining(), 0);
        });
}
// Wide parts: a press on any cell a part covers takes that part; a part going on clears the rest of
// its footprint and, when it is one cell wide, the wide parts beside and below it.
TEST_F(LevelPointerTest, AWidePartIsTakenFromAnyCellItCoversAndClearsItsFootprint)
{
    Checked(
        [&]
        {
            m_build->m_touchMode = false;
            m_build->m_editor = true;
            BasePart* wide = PartTemplate(40);
            wide->m_gridMinX = -1;
            wide->m_gridMaxX = 1;
            PartStockEntry* wideEntry = m_build->AddEntry(wide, 1);
            ASSERT_TRUE(m_build->DropEntryAt(m_frame, -1, 0));
            ASSERT_TRUE(m_build->DropEntryAt(m_frame, 1, 0));
            ASSERT_EQ(m_frame->get_Remaining(), 0);
            ASSERT_TRUE(m_build->DropEntryAt(wideEntry, 0, 0));
            EXPECT_EQ(m_vehicle->FindPartAt(-1, 0), nullptr);
            EXPECT_EQ(m_vehicle->FindPartAt(1, 0), nullptr);
            EXPECT_EQ(m_frame->get_Remaining(), 2) << "the covered cells' parts went back to the stock";
            EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 1);

            // Pressed on its right-hand cell, the wide part is dragged from its own cell.
            MouseFrame(1, 0, 0, true, true, false);
            MouseFrame(-2, 2, 0, false, true, false);
            ASSERT_TRUE(m_build->IsDragging());
            EXPECT_EQ(m_vehicle->FindPartAt(0, 0), nullptr);
            EXPECT_EQ(m_build->m_originX, 0);
            MouseFrame(-2, 2, 0, false, false, true);
            EXPECT_EQ(m_vehicle->FindPartAt(-2, 2)->m_partType, 40);
        });
}

TEST_F(LevelBuildTest, AOneCellPartClearsWidePartsBesideAndBelowItButAWideLinkPartStaysUnderALink)
{
    struct Case
    {
        int32_t wideType;
        int32_t wideX, wideY;
        int32_t newType;
        int32_t newX, newY;
        bool cleared;
    };
    const Case cases[] = {
        {32, -1, 0, 5, 0, 0, true}, {45, 1, 0, 5, 0, 0, true},    {45, 0, 0, 5, 2, 1, false},
        {45, 0, 0, 5, 0, 1, true},  {45, -1, 0, 30, 0, 0, false}, {32, -1, 0, 30, 0, 0, true},
        {32, 0, 1, 5, 0, 0, false}, {32, -2, 0, 5, 0, 0, false},
    };
    PartStockEntry* entries[50] = {};
    for (int32_t type : {32, 45, 30})
        entries[type] = m_build->AddEntry(PartTemplate(type), 1);
    entries[5] = m_frame;
    for (const Case& c : cases)
    {
        Checked(
            [&]
            {
                m_build->ClearContraption();
                ASSERT_TRUE(m_build->DropEntryAt(entries[c.wideType], c.wideX, c.wideY));
                ASSERT_TRUE(m_build->DropEntryAt(entries[c.newType], c.newX, c.newY));
                BasePart* there = m_vehicle->FindPartAt(c.wideX, c.wideY);
                EXPECT_EQ(there == nullptr, c.cleared)
                    << "wide " << c.wideType << " at (" << c.wideX << ", " << c.wideY << "), type "
                    << c.newType << " at (" << c.newX << ", " << c.newY << ")";
                EXPECT_EQ(entries[c.wideType]->get_Remaining(), c.cleared ? 1 : 0);
            });
    }
}

// A part taken from the grid goes back to its cell when its type is confirmed while the pick-up is
// pending; any confirmation ends the pick-up.
TEST_F(LevelPointerTest, AConfirmedTypePutsThePickedUpPartBackOnlyOnceAndOnlyForItsType)
{
    struct Case
    {
        int32_t confirmed;
        bool pickUp;
        bool placedBack;
    };
    // The building screen listens from its wake-up to its destruction.
    m_build->Awake();
    for (const Case c :
         {Case{5, true, true}, Case{10, true, false}, Case{0, true, false}, Case{5, false, false}})
    {
        Checked(
            [&]
            {
                m_build->ClearContraption();
                m_build->m_touchMode = false;
                m_build->m_editor = true;
                m_build->m_pendingPlace = false;
                ASSERT_TRUE(m_build->DropEntryAt(m_frame, 0, 0));
                if (c.pickUp)
                {
                    // Taken from (0, 0) and dropped on the masked cell: back to the stock.
                    MouseFrame(0, 0, 0, true, true, false);
                    MouseFrame(1, 1, 0, false, true, false);
                    ASSERT_TRUE(m_build->IsDragging());
                    MouseFrame(1, 1, 0, false, false, true);
                    ASSERT_EQ(m_vehicle->FindPartAt(0, 0), nullptr);
                }
                ASSERT_EQ(m_frame->get_Remaining(), c.pickUp ? 2 : 1);
                g_placed.clear();
                const PartVariantSelectedEvent event{c.confirmed, 0};
                EventManager::Send<PartVariantSelectedEvent>(event);
                EXPECT_EQ(g_placed.size(), c.placedBack ? 1u : 0u) << "confirmed " << c.confirmed;
                if (c.pickUp)
                {
                    EXPECT_EQ(m_vehicle->FindPartAt(0, 0) != nullptr, c.placedBack);
                    EXPECT_EQ(m_frame->get_Remaining(), c.placedBack ? 1 : 2);
                }
                EventManager::Send<PartVariantSelectedEvent>(event);
                EXPECT_EQ(g_placed.size(), c.placedBack ? 1u : 0u) << "a second confirmation placed again";
            });
    }
    m_build->OnDestroy();
}

// The building screen's edits sound through the game's audio manager: a tap that turns a part, a
// pick-up from the grid, a drop on a cell and a refused drop.
// A part picked up from the grid is dropped as the game data's variant it was (the entry's own part
// when the data has no such variant); GetPart counts the variants of a custom set from 1.
TEST_F(LevelPointerTest, APartMovedOnTheGridKeepsItsVariant)
{
    auto* data = gametest::Create<GameData>();
    BasePart* plain = PartTemplate(5);
    data->m_partPrefabs->Add(plain);
    auto* set = rt::NewObject<CustomPartSet>();
    set->m_partType = 5;
    for (int32_t n : {1, 2})
    {
        BasePart* variant = PartTemplate(5);
        variant->m_customPartIndex = n;
        set->m_variants->Add(variant);
    }
    data->m_customPartSets->Add(set);
    GameBehaviour::s_gameData = data;
    EXPECT_EQ(data->GetPart(5, 0), plain);
    EXPECT_EQ(data->GetPart(5, -1), plain);
    EXPECT_EQ(data->GetPart(5, 2), set->m_variants->get_Item(1));
    EXPECT_EQ(data->GetPart(5, 3), nullptr) << "past the set's two variants";
    EXPECT_EQ(data->GetPart(33, 1), nullptr) << "a type without a set";
    struct Case
    {
        int32_t picked;  // the variant of the part on the grid
        int32_t dropped; // the variant of the part placed by the drop
    } cases[] = {{2, 2}, {1, 1}, {0, 0}, {3, 0}};
    for (const Case& c : cases)
        Checked(
            [&]
            {
                SCOPED_TRACE(c.picked);
                m_build->ClearContraption();
                m_build->m_touchMode = false;
                m_build->m_editor = true;
                ASSERT_TRUE(m_build->DropEntryAt(m_frame, 0, 0));
                m_vehicle->FindPartAt(0, 0)->m_customPartIndex = c.picked;
                g_placed.clear();
                MouseFrame(0, 0, 0, true, true, false);
                MouseFrame(-1, 0, 0, false, true, false);
                ASSERT_TRUE(m_build->IsDragging());
                MouseFrame(-1, 0, 0, false, false, true);
                BasePart* moved = m_vehicle->FindPartAt(-1, 0);
                ASSERT_NE(moved, nullptr);
                EXPECT_EQ(moved->m_customPartIndex, c.dropped);
                ASSERT_EQ(g_placed.size(), 1u);
                EXPECT_EQ(g_placed[0].variantIndex, c.picked) << "the entry remembers the picked variant";
            });
    GameBehaviour::s_gameData = nullptr;
}

TEST_F(LevelPointerTest, TurningPickingUpDroppingAndARefusedDropEachPlayTheirSound)
{
    auto clip = []
    {
        static gametest::NativeObject natives[4];
        static int next = 0;
        auto* c = static_cast<AudioClip*>(rt::ObjectNew(rt::ClassOf<AudioClip>()));
        c->m_NativePtr = &natives[next++ % 4];
        return c;
    };
    auto* data = gametest::Create<GameData>();
    data->m_rotateSound = clip();
    data->m_pickUpSound = clip();
    data->m_dropSound = clip();
    data->m_refusalSound = clip();
    GameBehaviour::s_gameData = data;
    auto* audio = gametest::Create<GameAudioManager>();
    Singleton<GameAudioManager>::s_instance = audio;
    Checked(
        [&]
        {
            m_build->m_touchMode = false;
            m_build->m_editor = true;
            m_frame->m_part->m_tapAction = 1;
            ASSERT_TRUE(m_build->DropEntryAt(m_frame, 0, 0));
            MouseFrame(0, 0, 0, true, true, false);
            MouseFrame(0, 0, 0, false, false, true);
            MouseFrame(0, 0, 0, true, true, false);
            MouseFrame(-1, 0, 0, false, true, false);
            MouseFrame(-1, 0, 0, false, false, true);
            MouseFrame(-1, 0, 0, true, true, false);
            MouseFrame(1, 1, 0, false, true, false);
            MouseFrame(1, 1, 0, false, false, true);
        });
    const std::vector<Object*> expected{data->m_dropSound, data->m_rotateSound, data->m_pickUpSound,
                                        data->m_dropSound, data->m_pickUpSound, data->m_refusalSound};
    std::vector<Object*> played;
    for (int32_t i = 0; audio->m_played != nullptr && i < audio->m_played->get_Count(); ++i)
        played.push_back(audio->m_played->get_Item(i));
    EXPECT_EQ(played, expected);
    Singleton<GameAudioManager>::s_instance = nullptr;
    GameBehaviour::s_gameData = nullptr;
}

// The level's prototype vehicle: every unit whose part type has a part template in the game data is
// placed (stocked or not, without taking stock) as a preset part, which a drag leaves where it is; a
// part the player placed beside it is dragged as usual. A unit without a template is left out.
TEST_F(LevelPointerTest, APrototypeVehiclesPartsArePresetAndStayWhenDragged)
{
    auto* data = gametest::Create<GameData>();
    GameBehaviour::s_gameData = data;
    BasePart* rotor = PartTemplate(33);
    for (BasePart* part : {PartTemplate(10), rotor})
        data->m_partPrefabs->Add(part);
    Checked(
        [&]
        {
            m_build->m_touchMode = false;
            m_build->m_editor = true;
            auto* prototype = rt::NewObject<ContraptionDataset>();
            prototype->AddUnit(0, 0, 10, 0, 0, false);
            prototype->AddUnit(-1, 0, 33, 0, 0, false);
            prototype->AddUnit(1, 0, 5, 0, 0, false);
            m_mode->BuildPrototypeFromDataset(prototype);
            ASSERT_EQ(m_vehicle->get_Parts()->get_Count(), 2);
            BasePart* key = m_vehicle->FindPartAt(0, 0);
            BasePart* built = m_vehicle->FindPartAt(-1, 0);
            ASSERT_NE(key, nullptr);
            ASSERT_NE(built, nullptr);
            EXPECT_EQ(built->m_partType, 33) << "a part type the level does not stock";
            EXPECT_TRUE(key->m_preset);
            EXPECT_TRUE(built->m_preset);
            EXPECT_EQ(m_vehicle->FindPartAt(1, 0), nullptr) << "no template for the frame";
            EXPECT_EQ(m_driver->get_Remaining(), 1) << "the prototype takes no stock";

            MouseFrame(-1, 0, 0, true, true, false);
            MouseFrame(-2, 0, 0, false, true, false);
            EXPECT_FALSE(m_build->IsDragging());
            MouseFrame(-2, 0, 0, false, false, true);
            EXPECT_EQ(m_vehicle->FindPartAt(-1, 0), built) << "the preset part stays";

            ASSERT_TRUE(m_build->DropEntryAt(m_frame, 1, 0));
            EXPECT_FALSE(m_vehicle->FindPartAt(1, 0)->m_preset);
            MouseFrame(1, 0, 0, true, true, false);
            MouseFrame(2, 0, 0, false, true, false);
            EXPECT_TRUE(m_build->IsDragging()) << "a part the player placed";
            MouseFrame(2, 0, 0, false, false, true);
            EXPECT_NE(m_vehicle->FindPartAt(2, 0), nullptr);
        });
    GameBehaviour::s_gameData = nullptr;
}

// The running vehicle's parts get the level's feature when they name it.
} // namespace level_tests

namespace level_tests
{
// Under a finger a part taken from the panel rides a lift above it and lands in the cell it is drawn
// over; under a mouse pointer, which hides nothing, it rides at the pointer and lands in the cell there.
TEST_F(LevelPointerTest, ATakenPartRidesAboveAFingerAndAtAMousePointer)
{
    static bool s_mouse = false;
    gametest::ReplaceBody<Id::Input_get_mousePresent>([]() -> bool { return s_mouse; });
    for (bool mouse : {false, true})
    {
        SCOPED_TRACE(mouse);
        Checked(
            [&]
            {
                s_mouse = mouse;
                m_build->ClearContraption();
                m_build->m_touchMode = true;
                m_build->m_editor = false;
                m_build->SelectFromPanel(m_frame);
                ASSERT_TRUE(m_build->IsDragging());
                EXPECT_FLOAT_EQ(m_build->m_dragOffset.y, mouse ? 0.0f : BuildModeController::kTouchDragLift);
                MouseFrame(-1, 0, 0, false, true, false);
                MouseFrame(-1, 0, 0, false, false, true);
                EXPECT_EQ(m_vehicle->FindPartAt(-1, 0) != nullptr, mouse);
                EXPECT_EQ(m_vehicle->FindPartAt(-1, 1) != nullptr, !mouse);
            });
    }
    s_mouse = false;
}
} // namespace level_tests
