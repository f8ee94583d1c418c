// The vehicle's data side: rotation steps and connection codes, the grid and its placement cases,
// the power factor, part groups, the layout fingerprint and XML, and the stepped components.
#include <gtest/gtest.h>

#include "game/vehicle/tests/VehicleTestFixture.h"

namespace vehicle_tests
{
TEST(PartRotation, StepsAnglesAndBaseTypes)
{
    struct Step
    {
        int32_t rotation, steps, by4, by8;
    } steps[] = {{3, 1, 0, 4}, {0, -1, -1, -1}, {-3, -2, -1, -5}, {7, 1, 0, 0}, {-5, 0, -1, -5}};
    for (const Step& s : steps)
    {
        EXPECT_EQ(BasePart::AddRotationSteps(s.rotation, s.steps), s.by4) << s.rotation << "," << s.steps;
        EXPECT_EQ(BasePart::AddRotationSteps8(s.rotation, s.steps), s.by8) << s.rotation << "," << s.steps;
    }
    const float angles[] = {0, 90, 180, 270, 45, 135, 225, 315};
    for (int32_t r = 0; r < 8; ++r)
        EXPECT_EQ(BasePart::RotationAngle(r), angles[r]);
    EXPECT_EQ(BasePart::RotationAngle(-1), 0.0f);
    EXPECT_EQ(BasePart::RotationAngle(8), 0.0f);
    const int32_t base[][2] = {{2, 1}, {3, 1}, {11, 9}, {12, 9}, {4, 4}, {1, 1}, {10, 10}};
    for (const auto& b : base)
        EXPECT_EQ(BasePart::GetBasePartType(b[0]), b[1]);
    const int32_t turns[][3] = {{1, 3, 2}, {6, 5, 1}, {0, 2, 0}, {7, 1, 0},
                                {5, 2, 1}, {5, 1, 0}, {6, 3, 1}, {4, 1, 1}};
    for (const auto& t : turns)
        EXPECT_EQ(BasePart::ConnectionTurns(t[0], t[1]), t[2]) << t[0] << "->" << t[1];
}

TEST_F(Vehicle, ConnectionCodesTurnWithRotationAndFlip)
{
    struct Case
    {
        int32_t code, rotation;
        bool flipped;
        int32_t want;
    } cases[] = {
        {0, 3, true, 0},
        {7, 1, false, 7},
        {1, 1, false, 2},
        {1, 1, true, 2},
        {1, 2, true, 1},
        {5, 3, false, 6},
        {5, 1, false, 6},
        {5, 2, false, 5},
        {6, 2, false, 6},
        {6, 1, false, 5},
        {6, 5, false, 6},
        {2, 5, false, 3},
        {1, 4, false, 1},
        {4, 3, false, 3},
        {3, 0, true, 1},
        // A negative rotation keeps the truncating remainder: code 1 at -1 gives 0, at -2 gives -1.
        {1, -1, false, 0},
        {1, -2, false, -1},
    };
    BasePart* part = MakePart(4);
    for (const Case& c : cases)
    {
        part->m_rotation = c.rotation;
        part->m_flipped = c.flipped;
        EXPECT_EQ(part->RotateConnectionCode(c.code), c.want)
            << c.code << " r" << c.rotation << " f" << c.flipped;
    }
    // CanConnect per code: rows are codes 0..8, columns directions 0..3.
    const bool allows[9][4] = {{1, 1, 1, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1},
                               {1, 0, 1, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    for (int32_t code = 0; code < 9; ++code)
        for (int32_t dir = 0; dir < 4; ++dir)
            EXPECT_EQ(BasePart::CodeAllows(code, dir), allows[code][dir]) << code << "/" << dir;
    // CanConnect asks the turned code: an up connector turned a quarter allows only left.
    part->m_rotation = 1;
    part->m_flipped = false;
    part->m_connections = vehicle::kConnectUp;
    EXPECT_TRUE(part->CanConnect(vehicle::kDirLeft));
    EXPECT_FALSE(part->CanConnect(vehicle::kDirUp));
}

TEST_F(Vehicle, DiagonalPartRotatesClockwiseThroughEveryEighth)
{
    BasePart* part = MakePart(4);
    part->m_canRotateDiagonally = true;
    const int32_t path[] = {7, 3, 6, 2, 5, 1, 4, 0};
    for (int32_t want : path)
    {
        part->RotateClockwise();
        EXPECT_EQ(part->m_rotation, want);
    }
    part->m_rotation = 9;
    part->RotateClockwise();
    EXPECT_EQ(part->m_rotation, 9);
}

TEST_F(Vehicle, PlacePartCasesAToD)
{
    // a: the newcomer takes the stackable occupant.
    auto* stacked = MakePart<StackedPart>(7);
    vehicle->PlacePart(0, 0, stacked, false);
    auto* holder = MakePart<HolderPart>(5);
    vehicle->m_validityDirty = false;
    EXPECT_EQ(vehicle->PlacePart(0, 0, holder, false), nullptr);
    EXPECT_TRUE(vehicle->m_validityDirty);
    EXPECT_EQ(holder->m_linkedPart, stacked);
    EXPECT_EQ(stacked->m_linkedBy, holder);
    EXPECT_EQ(vehicle->FindPartAt(0, 0), holder);
    EXPECT_EQ(vehicle->get_Parts()->get_Count(), 2);

    // b: a stackable newcomer goes into the holder; the holder's previous stacked part comes back.
    auto* second = MakePart<StackedPart>(7);
    vehicle->m_validityDirty = false;
    EXPECT_EQ(vehicle->PlacePart(0, 0, second, false), stacked);
    EXPECT_TRUE(vehicle->m_validityDirty);
    EXPECT_EQ(holder->m_linkedPart, second);
    EXPECT_EQ(vehicle->FindPartAt(0, 0), holder);
    EXPECT_EQ(vehicle->get_Parts()->get_Count(), 2);

    // c: a holder replacing a holder takes over its stacked part.
    auto* holder2 = MakePart<HolderPart>(18);
    vehicle->m_validityDirty = false;
    EXPECT_EQ(vehicle->PlacePart(0, 0, holder2, false), holder);
    EXPECT_TRUE(vehicle->m_validityDirty);
    EXPECT_EQ(holder2->m_linkedPart, second);
    EXPECT_EQ(holder->m_linkedPart, nullptr);
    EXPECT_FALSE(vehicle->get_Parts()->Contains(holder));

    // d: plain replacement returns the occupant, which is in neither the list nor the map.
    BasePart* plain = Put(3, 1, 5);
    BasePart* other = MakePart(9);
    vehicle->m_validityDirty = false;
    EXPECT_EQ(vehicle->PlacePart(3, 1, other, false), plain);
    EXPECT_TRUE(vehicle->m_validityDirty);
    EXPECT_FALSE(vehicle->get_Parts()->Contains(plain));
    EXPECT_EQ(vehicle->FindPartAt(3, 1), other);
    EXPECT_EQ(other->m_coordX, 3);
    EXPECT_EQ(other->m_coordY, 1);
    // Depth: offset - 0.1 - (x + 2y) / 100000.
    EXPECT_FLOAT_EQ(PoseOf(other).local.z, -0.1f + (3 + 2) / -100000.0f);
}

TEST_F(Vehicle, TakingOrRemovingAPartWithACellPartner)
{
    const auto pair = [&](int32_t x)
    {
        auto* stacked = MakePart<StackedPart>(7);
        vehicle->PlacePart(x, 0, stacked, false);
        auto* holder = MakePart<HolderPart>(5);
        vehicle->PlacePart(x, 0, holder, false);
        return std::pair<BasePart*, BasePart*>{holder, stacked};
    };
    BasePart* other = Put(4, 0, 5);
    const auto [kept, partner] = pair(0);
    // Removing clears both sides of the pairing and takes out the part alone.
    vehicle->RemovePart(kept);
    EXPECT_EQ(kept->m_linkedPart, nullptr);
    EXPECT_EQ(partner->m_linkedBy, nullptr);
    EXPECT_FALSE(vehicle->get_Parts()->Contains(kept));
    EXPECT_TRUE(vehicle->get_Parts()->Contains(partner));
    // Taking the cell takes its occupant and the occupant's partner out of the list.
    const auto [holder, stacked] = pair(2);
    EXPECT_EQ(vehicle->TakePartAt(2, 0), holder);
    EXPECT_EQ(vehicle->FindPartAt(2, 0), nullptr);
    EXPECT_FALSE(vehicle->get_Parts()->Contains(holder));
    EXPECT_FALSE(vehicle->get_Parts()->Contains(stacked));
    EXPECT_EQ(vehicle->FindPartAt(4, 0), other);
    EXPECT_TRUE(vehicle->get_Parts()->Contains(other));
}

// The small cell queries, and the run state part kinds share through the vehicle: per-object flags
// (a second value replaces the first), the time stamp (recent for less than 0.3 s), and destroying every
// part's object, which stops the vehicle and keeps its list.
TEST_F(Vehicle, CellQueriesAndSharedRunState)
{
    BasePart* core = Put(0, 0, 10);
    BasePart* side = Put(1, 0, 5);
    side->m_rotation = 2;
    struct Query
    {
        int32_t x, y, type, rotation;
        bool want;
    } queries[] = {{1, 0, 5, 2, true}, {1, 0, 5, 0, false}, {1, 0, 10, 2, false}, {4, 4, 5, 2, false}};
    for (const Query& q : queries)
        EXPECT_EQ(vehicle->IsPartAt(q.x, q.y, q.type, q.rotation), q.want)
            << q.x << "," << q.y << " " << q.type;
    EXPECT_EQ(vehicle->GetNeighbourSupportAt(4, 4), 0) << "an empty cell supports nothing";
    EXPECT_EQ(vehicle->GetNeighbourSupportAt(1, 0), side->GetNeighbourSupport());

    EXPECT_FALSE(vehicle->AnyPartFlagSet());
    vehicle->SetPartFlag(true, 41);
    vehicle->SetPartFlag(false, 42);
    EXPECT_TRUE(vehicle->AnyPartFlagSet());
    vehicle->SetPartFlag(false, 41);
    EXPECT_FALSE(vehicle->AnyPartFlagSet()) << "the second value of a key replaces the first";

    gametest::Engine().time = 5.0f;
    vehicle->m_timeStamp = 5.0f;
    EXPECT_TRUE(vehicle->IsTimeStampRecent());
    gametest::Engine().time = 5.25f;
    EXPECT_TRUE(vehicle->IsTimeStampRecent());
    gametest::Engine().time = 5.3f;
    EXPECT_FALSE(vehicle->IsTimeStampRecent());

    vehicle->m_isRunning = true;
    vehicle->DestroyAllPartObjects();
    EXPECT_FALSE(vehicle->m_isRunning);
    EXPECT_EQ(vehicle->get_Parts()->get_Count(), 2) << "the list itself is kept";
    EXPECT_FALSE(TorvoEngine::Object::op_Implicit(side->get_gameObject()));
    // A destroyed part is no longer on its cell for the typed query, but the type search still finds it.
    gametest::Destroy(side);
    EXPECT_FALSE(vehicle->IsPartAt(1, 0, 5, 2));
    EXPECT_EQ(vehicle->FindAnyPartOfType(5), side);
    EXPECT_EQ(vehicle->FindAnyPartOfType(10), core);
}

// The camera's framing rectangle: with the driver in focus, the unit squares of the driver's component
// without its ropes and elastic links; another part in focus gives its own unit square; none, zero.
TEST_F(Vehicle, TheFramingRectangleCoversTheDriversComponentOnly)
{
    const auto at = [&](int32_t type, float x, float y, int32_t component)
    {
        BasePart* part = MakePart(type);
        part->get_transform()->set_localPosition(TorvoEngine::Vector3{x, y, 0.0f});
        part->m_assignedIndex = component;
        vehicle->get_Parts()->Add(part);
        return part;
    };
    BasePart* driver = at(10, 2.0f, 1.0f, 0);
    at(5, 4.0f, 1.0f, 0);
    at(vehicle::kTypeRope, 9.0f, 9.0f, 0);
    at(vehicle::kTypeElasticLink, -9.0f, -9.0f, 0);
    BasePart* loose = at(5, 0.0f, 6.0f, 1);
    vehicle->m_driverPart = driver;
    vehicle->m_coreComponents->Clear();
    vehicle->m_coreComponents->Add(0);
    struct Case
    {
        BasePart* focus;
        float xMin, yMin, xMax, yMax;
    } cases[] = {{driver, 1.5f, 0.5f, 4.5f, 1.5f}, {loose, -0.5f, 5.5f, 0.5f, 6.5f}, {nullptr, 0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        vehicle->set_FocusPart(c.focus);
        const TorvoEngine::Rect r = vehicle->GetBoundingRect();
        EXPECT_FLOAT_EQ(r.get_xMin(), c.xMin);
        EXPECT_FLOAT_EQ(r.get_yMin(), c.yMin);
        EXPECT_FLOAT_EQ(r.get_xMax(), c.xMax);
        EXPECT_FLOAT_EQ(r.get_yMax(), c.yMax);
    }
}

TEST_F(Vehicle, GridQueriesRemovalAndKeys)
{
    EXPECT_EQ(Contraption::CellKey(0, 1), 1000);
    EXPECT_EQ(Contraption::CellKey(-499, -2), -2499);
    BasePart* a = Put(0, 0, 10);
    BasePart* b = Put(1, 0, 5);
    BasePart* c = Put(0, 1, 5);
    rt::List<BasePart*>* n = vehicle->FindNeighbours(0, 0);
    ASSERT_EQ(n->get_Count(), 2);
    EXPECT_EQ(n->get_Item(0), b);
    EXPECT_EQ(n->get_Item(1), c);
    EXPECT_EQ(vehicle->CountPartsOfType(5), 2);
    EXPECT_EQ(vehicle->FindPartByType(10), a);
    EXPECT_TRUE(vehicle->CanConnectToward(1, 0, 2));
    b->m_connectionRule = 2;
    EXPECT_FALSE(vehicle->CanConnectToward(1, 0, 2));
    vehicle->m_validityDirty = false;
    vehicle->NotifyNeighboursConnectionChanged(5, 5);
    EXPECT_FALSE(vehicle->m_validityDirty);
    vehicle->RecheckNeighbours(5, 5);
    EXPECT_TRUE(vehicle->m_validityDirty);
    EXPECT_EQ(vehicle->TakePartAt(7, 7), nullptr);
    EXPECT_EQ(vehicle->RemovePartAt(1, 0), b);
    EXPECT_EQ(vehicle->FindPartAt(1, 0), nullptr);
    EXPECT_EQ(vehicle->get_Parts()->get_Count(), 2);
    const float forces[] = {Contraption::GetBreakForce(-1), Contraption::GetBreakForce(5)};
    EXPECT_EQ(forces[0], 0.0f);
    EXPECT_EQ(forces[1], 0.0f);
}

// The break forces of the five strength classes and the boost factor are the game data's. A fresh
// data object holds the values vehicles have always had, and without game data those apply.
TEST_F(Vehicle, BreakForcesAndTheBoostFactorAreTheGameDatas)
{
    struct DataScope
    {
        ~DataScope() { GameBehaviour::s_gameData = nullptr; }
    } scope;
    ASSERT_FALSE(GameSession::IsInstantiated()) << "the vehicle's fixture has no session";
    const float shipped[5] = {500.0f, 1000.0f, 2000.0f, 4000.0f, 1.0e30f};
    auto* data = gametest::Create<GameData>();
    float* fields[5] = {&data->m_breakForceClass0, &data->m_breakForceClass1, &data->m_breakForceClass2,
                        &data->m_breakForceClass3, &data->m_breakForceClass4};
    for (int32_t c = 0; c < 5; ++c)
    {
        EXPECT_EQ(*fields[c], shipped[c]) << "a fresh game data, class " << c;
        EXPECT_EQ(Contraption::GetBreakForce(c), shipped[c]) << "no game data, class " << c;
    }
    EXPECT_EQ(data->m_boostFactor, 1.5f);
    EXPECT_EQ(Contraption::GetBoostFactor(), 1.5f);

    const float tuned[5] = {7.0f, 11.0f, 13.0f, 17.0f, 19.0f};
    for (int32_t c = 0; c < 5; ++c)
        *fields[c] = tuned[c];
    data->m_boostFactor = 2.25f;
    GameBehaviour::s_gameData = data;
    const std::pair<int32_t, float> classes[] = {{-1, 0.0f}, {0, 7.0f},  {1, 11.0f}, {2, 13.0f},
                                                 {3, 17.0f}, {4, 19.0f}, {5, 0.0f}};
    for (const auto& [strength, force] : classes)
        EXPECT_EQ(Contraption::GetBreakForce(strength), force) << strength;
    EXPECT_EQ(Contraption::GetBoostFactor(), 2.25f);

    // A boosted vehicle of two frames of classes 1 and 3 runs with the data's factor and joint force.
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    BasePart* a = Put(0, 0, 5);
    BasePart* b = Put(1, 0, 5);
    a->m_jointStrength = 1;
    b->m_jointStrength = 3;
    vehicle->m_boostEnabled = true;
    vehicle->AssembleForRun();
    ASSERT_EQ(vehicle->m_jointConnections->get_Count(), 1);
    EXPECT_EQ(JointOf(vehicle->m_jointConnections->get_Item(0)->joint).breakForce, 28.0f);
    EXPECT_EQ(vehicle->m_powerFactor, 2.25f);
}

TEST_F(Vehicle, CountersStartOnlyOnPositiveDeltas)
{
    vehicle->AddActiveCount(4, 2, -1);
    EXPECT_FALSE(vehicle->m_activeCounts->ContainsKey(4));
    vehicle->AddActiveCount(4, 2, 1);
    EXPECT_TRUE(vehicle->HasActiveCount(4, 2));
    EXPECT_FALSE(vehicle->HasActiveCount(4, 1));
    vehicle->AddActiveCount(4, 2, -1);
    EXPECT_FALSE(vehicle->HasAnyCount(4, 2));
    EXPECT_THROW(vehicle->AddActiveCount(4, 8, 1), rt::ManagedException);
}

TEST_F(Vehicle, PowerFactorTable)
{
    struct Case
    {
        float power, demand, companionNeed;
        bool companionOn;
        float want;
    } cases[] = {
        {0.0f, 0.5f, 0.0f, true, 0.0f},
        {3.0f, 1.0f, 0.0f, true, 1.0f},
        {8.0f, 2.0f, 0.0f, true, std::pow(4.0f, 0.585f)},
        {1.0f, 4.0f, 0.0f, true, std::pow(0.25f, 0.75f)},
        {500.0f, 2.0f, 0.0f, true, std::pow(10.0f, 0.585f)},
        // An inactive companion takes 0.9 of its need off the demand: 3 - 0.9 * 2 = 1.2.
        {2.4f, 3.0f, 2.0f, false, std::pow(2.0f, 0.585f)},
        {2.4f, 3.0f, 2.0f, true, std::pow(0.8f, 0.75f)},
    };
    BasePart* part = MakePart(9);
    part->m_assignedIndex = 0;
    EXPECT_EQ(vehicle->GetPowerFactor(part), 0.0f); // no component yet
    for (const Case& c : cases)
    {
        auto* component = rt::New<ConnectedComponent>();
        component->enginePower = c.power;
        component->powerDemand = c.demand;
        component->partsOfType23 = rt::NewObject<rt::List<BasePart*>>();
        auto* companion = MakePart<CompanionPart>(23);
        companion->m_powerNeed = c.companionNeed;
        companion->m_on = c.companionOn;
        component->partsOfType23->Add(companion);
        vehicle->m_connectedComponents->Clear();
        vehicle->m_connectedComponents->Add(component);
        EXPECT_FLOAT_EQ(vehicle->GetPowerFactor(part), c.want) << c.power << "/" << c.demand;
    }
}

// A part's gearbox is its own component's: parts of another component, and parts outside the components
// (unassigned or past the last one), have none.
TEST_F(Vehicle, APartsGearboxIsThatOfItsComponent)
{
    BasePart* gearbox = MakePart(9);
    auto* geared = rt::New<ConnectedComponent>();
    geared->hasGearbox = true;
    geared->gearbox = gearbox;
    vehicle->m_connectedComponents->Add(rt::New<ConnectedComponent>());
    vehicle->m_connectedComponents->Add(geared);
    const std::pair<int32_t, bool> cases[] = {{1, true}, {0, false}, {-1, false}, {2, false}};
    BasePart* part = MakePart(9);
    for (auto [index, has] : cases)
    {
        part->m_assignedIndex = index;
        EXPECT_EQ(vehicle->ComponentHasGearbox(part), has) << index;
        EXPECT_EQ(vehicle->GetComponentGearbox(part), has ? gearbox : nullptr) << index;
    }
}

TEST_F(Vehicle, PartGroupsSortWithKeyOneGroupsStayingPut)
{
    // Groups: (x=5, type 4), (x=0, type 1 lift), (x=-3, type 9), (x=2, type 4 facing 0 again).
    const int32_t layout[][2] = {{5, 4}, {0, 1}, {-3, 9}, {1, 25}, {3, 25}};
    for (const auto& l : layout)
        Put(l[0], 0, l[1]);
    vehicle->ComputePartGroups();
    rt::List<PartGroup*>* groups = vehicle->get_PartGroups();
    ASSERT_EQ(groups->get_Count(), 4);
    // The lift group compares equal to all, so nothing moves across it; the rest go by x.
    EXPECT_EQ(groups->get_Item(0)->m_typeKey, 4);
    EXPECT_EQ(groups->get_Item(1)->m_typeKey, 1);
    EXPECT_EQ(groups->get_Item(2)->m_typeKey, 9);
    EXPECT_EQ(groups->get_Item(3)->m_typeKey, 16);
    EXPECT_EQ(groups->get_Item(3)->m_count, 2);
    EXPECT_FLOAT_EQ(groups->get_Item(3)->m_position.x, 2.0f);

    // Without a key-1 group the order is by ascending averaged x, many groups at once.
    vehicle->get_Parts()->Clear();
    for (int32_t i = 0; i < 30; ++i)
    {
        BasePart* p = MakePart(13 + i);
        vehicle->get_Parts()->Add(p);
        vehicle->SetPartPosition((i * 7) % 30 - 15, 2, p);
    }
    vehicle->ComputePartGroups();
    for (int32_t i = 1; i < groups->get_Count(); ++i)
        EXPECT_LE(groups->get_Item(i - 1)->m_position.x, groups->get_Item(i)->m_position.x);
}

TEST_F(Vehicle, NoDriverLeavesCoreComponentsEmptyWithRopes)
{
    BasePart* a = Put(0, 0, 5);
    BasePart* b = Put(1, 0, 5);
    auto* rope = MakePart<Rope>(vehicle::kTypeRope);
    vehicle->PlacePart(2, 0, rope, false);
    rope->SetEnds(a, b);
    vehicle->m_ropes->Add(rope);
    Join(a, b);
    vehicle->StartComponentRebuild();
    vehicle->FinishComponentRebuild();
    EXPECT_TRUE(vehicle->m_coreComponents->get_Count() == 0);
    EXPECT_FALSE(vehicle->IsAttachedToCore(a, nullptr));
}

TEST_F(Vehicle, ComponentsStepSixPartsAtATimeAndSplitAfterABreak)
{
    // 13 parts in a row, joined left to right.
    BasePart* parts[13];
    for (int32_t i = 0; i < 13; ++i)
        parts[i] = Put(i, 0, i == 0 ? vehicle::kTypeDriver : 5);
    for (int32_t i = 0; i + 1 < 13; ++i)
        Join(parts[i], parts[i + 1]);
    vehicle->m_driverPart = parts[0];
    vehicle->StartComponentRebuild();
    ComponentBuilder* b = vehicle->m_componentBuilder;
    vehicle->StepComponentRebuild(b);
    EXPECT_FALSE(b->m_isDone);
    EXPECT_EQ(parts[5]->m_componentIndex, 0);
    EXPECT_EQ(parts[6]->m_componentIndex, -1);
    vehicle->StepComponentRebuild(b);
    EXPECT_FALSE(b->m_isDone);
    vehicle->StepComponentRebuild(b);
    EXPECT_TRUE(b->m_isDone);
    EXPECT_EQ(b->m_stepCount, 3);
    vehicle->OnComponentsCommitted();
    EXPECT_EQ(vehicle->GetPartLinkCount(0), 13);
    EXPECT_EQ(vehicle->GetPartLinkCount(-1), 0);
    EXPECT_FALSE(vehicle->ComponentHasEngine(1));
    EXPECT_TRUE(vehicle->IsAttachedToCore(parts[12], nullptr));

    // The joint between parts 8 and 9 breaks: one frame later its entry is gone, and until the
    // next commit every query answers from the old components.
    gametest::Destroy(vehicle->m_jointConnections->get_Item(8)->joint);
    rt::IEnumerator* cleanUp = vehicle->RemoveBrokenConnections(true);
    EXPECT_TRUE(cleanUp->MoveNext());
    EXPECT_EQ(vehicle->m_jointConnections->get_Count(), 12);
    EXPECT_FALSE(cleanUp->MoveNext());
    EXPECT_EQ(vehicle->m_jointConnections->get_Count(), 11);
    EXPECT_TRUE(vehicle->get_PartsDetached());
    EXPECT_TRUE(vehicle->IsAttachedToCore(parts[12], nullptr));
    vehicle->FinishComponentRebuild();
    EXPECT_EQ(parts[8]->m_assignedIndex, 0);
    EXPECT_EQ(parts[9]->m_assignedIndex, 1);
    EXPECT_EQ(vehicle->GetPartLinkCount(1), 4);
    EXPECT_FALSE(vehicle->IsAttachedToCore(parts[12], nullptr));
}

TEST_F(Vehicle, ADestroyedDriverStillAnchorsItsRopesButNotWithoutThem)
{
    BasePart* driver = Put(0, 0, vehicle::kTypeDriver);
    BasePart* body = Put(1, 0, 5);
    BasePart* loose = Put(5, 0, 5);
    Join(driver, body);
    auto* rope = MakePart<Rope>(vehicle::kTypeRope);
    vehicle->PlacePart(2, 0, rope, false);
    rope->SetEnds(body, loose);
    vehicle->m_ropes->Add(rope);
    vehicle->m_driverPart = driver;
    vehicle->StartComponentRebuild();
    vehicle->FinishComponentRebuild();
    gametest::Destroy(driver);
    ASSERT_FALSE(BasePart::IsLive(driver));
    // The driver's last component and the component its rope holds stay attached.
    vehicle->UpdateCoreComponents();
    EXPECT_TRUE(vehicle->IsAttachedToCore(body, nullptr));
    EXPECT_TRUE(vehicle->IsAttachedToCore(loose, nullptr));
    vehicle->m_ropes->Clear();
    vehicle->UpdateCoreComponents();
    EXPECT_EQ(vehicle->m_coreComponents->get_Count(), 0);
    EXPECT_FALSE(vehicle->IsAttachedToCore(body, nullptr));
}

TEST_F(Vehicle, StackedPairIsOneComponentWithoutJoint)
{
    auto* stacked = MakePart<StackedPart>(7);
    vehicle->PlacePart(0, 0, stacked, false);
    auto* holder = MakePart<HolderPart>(5);
    vehicle->PlacePart(0, 0, holder, false);
    vehicle->StartComponentRebuild();
    vehicle->FinishComponentRebuild();
    EXPECT_EQ(vehicle->m_connectedComponents->get_Count(), 1);
    EXPECT_EQ(holder->m_assignedIndex, stacked->m_assignedIndex);
}

// The fingerprint is SHA-1 over the UTF-16LE text; the expected values were computed outside this
// code (printf ... | iconv -t UTF-16LE | openssl sha1 -binary | base64).
TEST_F(Vehicle, LayoutHashAndXml)
{
    EXPECT_EQ(rt::StringToUtf8(vehicle->ComputeLayoutHash()), "2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
    Put(0, 0, 10);
    BasePart* p = Put(-1, 2, 5);
    p->m_flipped = true;
    p->m_rotation = 3;
    p->m_customPartIndex = 2;
    EXPECT_EQ(rt::StringToUtf8(vehicle->ComputeLayoutHash()), LAYOUT_HASH_GOLDEN);
    EXPECT_EQ(rt::StringToUtf8(vehicle->m_layoutHash), LAYOUT_HASH_GOLDEN);

    auto* dataset = rt::NewObject<ContraptionDataset>();
    for (int32_t i = 0; i < vehicle->get_Parts()->get_Count(); ++i)
    {
        BasePart* q = vehicle->get_Parts()->get_Item(i);
        dataset->AddUnit(q->m_coordX, q->m_coordY, q->m_partType, q->m_customPartIndex, q->m_rotation,
                         q->m_flipped);
    }
    const std::string xml = rt::StringToUtf8(dataset->ToXml());
    EXPECT_EQ(xml, LAYOUT_XML_GOLDEN);
    ContraptionDataset* back = ContraptionDataset::FromXml(dataset->ToXml());
    ASSERT_EQ(back->get_Units()->get_Count(), 2);
    ContraptionDatasetUnit* u = back->get_Units()->get_Item(1);
    EXPECT_EQ(u->x, -1);
    EXPECT_EQ(u->y, 2);
    EXPECT_EQ(u->partType, 5);
    EXPECT_EQ(u->customPartIndex, 2);
    EXPECT_EQ(u->rot, 3);
    EXPECT_TRUE(u->flipped);
}

// Stacking puts the stacked part at the end of the part list again, so the list no longer follows
// the hierarchy. A vehicle being built records its layout in the hierarchy's pre-order, the order
// in which assembling that vehicle records it.
TEST_F(Vehicle, ARecordedLayoutFollowsTheHierarchyOnceStackingReordersThePartList)
{
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    auto* stacked = MakePart<StackedPart>(7);
    vehicle->PlacePart(0, 0, stacked, false);
    Put(1, 0, 5);
    auto* holder = MakePart<HolderPart>(18);
    ASSERT_EQ(vehicle->PlacePart(0, 0, holder, false), nullptr) << "the holder takes the stacked part";
    Put(-1, 0, vehicle::kTypeDriver);
    ASSERT_EQ(vehicle->get_Parts()->get_Item(2), stacked) << "the part list: 5, 18, 7, 10";

    vehicle->RecordLayout();
    struct Unit
    {
        int32_t x, y, type;
        bool operator==(const Unit&) const = default;
    };
    auto unitsOf = [](ContraptionDataset* dataset)
    {
        std::vector<Unit> units;
        for (int32_t i = 0; i < dataset->get_Units()->get_Count(); ++i)
        {
            ContraptionDatasetUnit* u = dataset->get_Units()->get_Item(i);
            units.push_back({u->x, u->y, u->partType});
        }
        return units;
    };
    const std::vector<Unit> recorded = unitsOf(vehicle->get_Dataset());
    std::vector<Unit> preOrder;
    rt::Array<BasePart*>* tree = vehicle->GetComponentsInChildren<BasePart>();
    for (int32_t i = 0; i < tree->Length(); ++i)
        preOrder.push_back({(*tree)[i]->m_coordX, (*tree)[i]->m_coordY, (*tree)[i]->m_partType});
    const std::vector<Unit> placed = {{0, 0, 7}, {1, 0, 5}, {0, 0, 18}, {-1, 0, vehicle::kTypeDriver}};
    EXPECT_EQ(preOrder, placed) << "the hierarchy keeps the order the parts first came in";
    EXPECT_EQ(recorded, preOrder);

    vehicle->AssembleForRun();
    EXPECT_EQ(unitsOf(vehicle->get_Dataset()), recorded) << "assembly records the same layout";
}

TEST_F(Vehicle, LayoutReaderSkipsAndDefaultsBadUnits)
{
    const char* text =
        "<ContraptionDataset><ContraptionDatasetList>"
        "<ContraptionDatasetUnit x=\"1\" y=\"0\" partType=\"Frame\" rot=\"-3\" flipped=\"true\"/>"
        "<ContraptionDatasetUnit x=\"2\" y=\"0\" partType=\"NoSuchPart\" rot=\"1\"/>"
        "<ContraptionDatasetUnit x=\"3\" partType=\"Driver\" rot=\"9\" extra=\"x\"/>"
        "<Other/>"
        "<ContraptionDatasetUnit x=\"4\" y=\"1\" partType=\"Rope\" rot=\"7\"/>"
        "<ContraptionDatasetUnit x=\"500\" y=\"0\" partType=\"Frame\"/>"
        "<ContraptionDatasetUnit x=\"0\" y=\"2147483\" partType=\"Frame\"/>"
        "</ContraptionDatasetList></ContraptionDataset>";
    ContraptionDataset* d = ContraptionDataset::FromXml(rt::StringNew(text));
    ASSERT_EQ(d->get_Units()->get_Count(), 3);
    EXPECT_EQ(d->get_Units()->get_Item(0)->rot, 0);
    EXPECT_TRUE(d->get_Units()->get_Item(0)->flipped);
    EXPECT_EQ(d->get_Units()->get_Item(1)->partType, 10);
    EXPECT_EQ(d->get_Units()->get_Item(1)->y, 0);
    EXPECT_EQ(d->get_Units()->get_Item(1)->rot, 0);
    EXPECT_EQ(d->get_Units()->get_Item(2)->rot, 7);
    EXPECT_EQ(gametest::LogLines().size(), 5u);
    EXPECT_EQ(ContraptionDataset::FromXml(rt::StringNew("<broken"))->get_Units()->get_Count(), 0);
}

TEST_F(Vehicle, GlueSidesFollowNeighbours)
{
    BasePart* frame = Put(0, 0, 5);
    Put(-1, 0, 10);
    Put(0, 1, 18);
    auto* glue = gametest::Create<GlueEffect>();
    glue->Apply(vehicle, 1);
    EXPECT_EQ(frame->GetComponent<GlueVisual>(), nullptr);
    glue->Apply(vehicle, 2);
    ASSERT_NE(frame->GetComponent<GlueVisual>(), nullptr);
    EXPECT_EQ(frame->GetComponent<GlueVisual>()->m_sides, 1 | 4);
    EXPECT_EQ(glue->get_Kind(), 2);
}

TEST_F(Vehicle, GlueReportsItsAchievementWhenItAddsTheEffectAndFindsTheEffectTheRootCarries)
{
    Put(0, 0, 5);
    Put(1, 0, 5);
    const gametest::AchievementSetup achievements = gametest::InstallAchievements();
    auto reported = [&] { return achievements.Reports(Contraption::kGlueAchievement) == 1; };

    vehicle->ApplyGlue(2);
    EXPECT_TRUE(reported()) << "the effect was added";
    GlueEffect* effect = vehicle->GetComponent<GlueEffect>();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(vehicle->get_GlueEffect(), effect);
    EXPECT_TRUE(vehicle->HasGlueKind2());

    // A root that carries the effect without the vehicle's reference to it (as a copy of the vehicle
    // does): the effect is found there, nothing new is added and nothing is reported again.
    vehicle->set_GlueEffect(nullptr);
    EXPECT_EQ(vehicle->get_GlueEffect(), effect);
    vehicle->set_GlueEffect(nullptr);
    vehicle->ApplyGlue(3);
    EXPECT_TRUE(reported()) << "still the one report";
    EXPECT_EQ(vehicle->get_GlueEffect(), effect);
    EXPECT_TRUE(vehicle->HasGlueKind3()) << "the effect is applied again with the new kind";
    gametest::RemoveAchievements();
}

TEST_F(Vehicle, ConnectionRuleMatrix)
{
    // Rows: a's rule, b's rule; the pair sits side by side (b right of a) with open sides.
    struct Case
    {
        int32_t ruleA, ruleB, typeA, typeB, dir;
        bool want;
    } cases[] = {
        {1, 1, 5, 5, 0, true},   {1, 2, 5, 5, 0, true},    {2, 1, 5, 5, 0, true},   {2, 2, 5, 5, 0, false},
        {1, 0, 5, 5, 0, false},  {0, 1, 5, 5, 0, true},    {0, 2, 5, 5, 0, false},  {2, 2, 14, 20, 3, true},
        {2, 2, 20, 20, 1, true}, {2, 2, 14, 20, 0, false}, {0, 0, 14, 14, 3, true}, {2, 2, 14, 5, 3, false},
    };
    for (const Case& c : cases)
    {
        BasePart* a = MakePart(c.typeA, vehicle::kConnectAll, c.ruleA);
        BasePart* b = MakePart(c.typeB, vehicle::kConnectAll, c.ruleB);
        EXPECT_EQ(Contraption::CanConnect(a, b, c.dir), c.want)
            << c.ruleA << c.ruleB << " " << c.typeA << "/" << c.typeB;
    }
    // Both must allow the shared side: a right-only part does not join a left-only one above it.
    BasePart* a = MakePart(5, vehicle::kConnectRight);
    BasePart* b = MakePart(5, vehicle::kConnectLeft);
    EXPECT_TRUE(Contraption::CanConnect(a, b, 0));
    EXPECT_FALSE(Contraption::CanConnect(a, b, 1));
    EXPECT_FALSE(Contraption::CanConnect(b, a, 0));
    EXPECT_FALSE(Contraption::CanConnect(a, nullptr, 0));
}

// A vehicle of six parts with one weak class: its joints are made left to right and top to
// bottom, each once, and the break force of each pair is the sum of the two classes.
TEST_F(Vehicle, AssemblyJoinsNeighboursOnceAndRecordsTheLayout)
{
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    // Row 1: driver, frame, frame; row 0: frame, frame (rule 0), frame.
    const int32_t cells[][3] = {{0, 1, 10}, {1, 1, 5}, {2, 1, 5}, {0, 0, 5}, {1, 0, 5}, {2, 0, 5}};
    BasePart* parts[6];
    for (int32_t i = 0; i < 6; ++i)
    {
        parts[i] = MakePart(cells[i][2]);
        vehicle->PlacePart(cells[i][0], cells[i][1], parts[i], false);
    }
    parts[4]->m_connectionRule = 0;
    parts[2]->m_jointStrength = 0;
    vehicle->AssembleForRun();
    EXPECT_TRUE(vehicle->get_StateFlag());
    EXPECT_EQ(vehicle->m_driverPart, parts[0]);
    // Joints: 0-1, 0-3, 1-2, 2-5. Part 4 has rule 0: it joins nothing to its right or below, and
    // as the second part of a pair its rule 0 refuses the joins from its left and upper neighbours.
    const int32_t want[][2] = {{0, 1}, {0, 3}, {1, 2}, {2, 5}};
    ASSERT_EQ(vehicle->m_jointConnections->get_Count(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(vehicle->m_jointConnections->get_Item(i)->partA, parts[want[i][0]]) << i;
        EXPECT_EQ(vehicle->m_jointConnections->get_Item(i)->partB, parts[want[i][1]]) << i;
    }
    ASSERT_EQ(vehicle->get_Dataset()->get_Units()->get_Count(), 6);
    EXPECT_EQ(vehicle->get_Dataset()->get_Units()->get_Item(0)->partType, 10);
    EXPECT_EQ(vehicle->get_Dataset()->get_Units()->get_Item(5)->x, 2);
    EXPECT_EQ(vehicle->m_connectedComponents->get_Count(), 2);
    EXPECT_TRUE(vehicle->IsAttachedToCore(parts[5], nullptr));
    EXPECT_FALSE(vehicle->IsAttachedToCore(parts[4], nullptr));
    // Bodies: parts move in the plane with drag 0.2; the root neither falls nor is kinematic.
    const BodySettings& body = BodyOf(parts[3]->GetCachedComponent());
    EXPECT_EQ(body.constraints, 56);
    EXPECT_EQ(body.mass, 1.0f);
    EXPECT_FLOAT_EQ(body.drag, 0.2f);
    EXPECT_FLOAT_EQ(body.angularDrag, 0.05f);
    EXPECT_EQ(body.gravity, 1);
    EXPECT_EQ(body.interpolation, 1);
    EXPECT_EQ(BodyOf(vehicle->GetCachedComponent()).gravity, 0);
    EXPECT_EQ(BodyOf(vehicle->GetCachedComponent()).kinematic, 0);
    EXPECT_EQ(Contraption::GetBreakForce(parts[2]->GetJointStrength()) +
                  Contraption::GetBreakForce(parts[5]->GetJointStrength()),
              2.0f * GameData::kDefaultBreakForces[0]);
    // Every joint is a fixed joint on partA's object, holding partB's body with the summed break force.
    for (int32_t i = 0; i < 4; ++i)
    {
        JointConnectionStruct* j = vehicle->m_jointConnections->get_Item(i);
        ASSERT_NE(j->joint, nullptr) << i;
        EXPECT_EQ(rt::ObjectGetClass(j->joint), rt::ClassOf<FixedJoint>()) << i;
        EXPECT_TRUE(vehicle::physics::IsStandardJoint(j->joint)) << i;
        EXPECT_EQ(j->joint->get_gameObject(), j->partA->get_gameObject()) << i;
        const JointSettings& set = JointOf(j->joint);
        EXPECT_EQ(set.connectedBody, j->partB->GetCachedComponent()) << i;
        EXPECT_EQ(set.breakForce, Contraption::GetBreakForce(j->partA->GetJointStrength()) +
                                      Contraption::GetBreakForce(j->partB->GetJointStrength()))
            << i;
        EXPECT_EQ(set.preprocessing,
                  j->partA->m_allowJointPreprocessing && j->partB->m_allowJointPreprocessing)
            << i;
    }
    EXPECT_EQ(vehicle->GetAttachedJoints(parts[5])->get_Count(), 1);
    EXPECT_EQ(vehicle->GetAttachedJoints(parts[4])->get_Count(), 0);
}

// A hinge pair: midpoint anchors in each part's space, +-0.1 degree limits about the forward axis,
// preprocessing only when both parts allow it; glue then makes every joint unbreakable.
TEST_F(Vehicle, HingeJointsGetMidpointAnchorsLimitsAndGlueMakesThemUnbreakable)
{
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    BasePart* a = MakePart(5);
    BasePart* b = MakePart(5);
    BasePart* c = MakePart(5);
    a->m_jointKind = 1;
    a->m_allowJointPreprocessing = true;
    b->m_allowJointPreprocessing = true;
    c->m_allowJointPreprocessing = false;
    vehicle->PlacePart(0, 0, a, false);
    vehicle->PlacePart(1, 0, b, false);
    vehicle->PlacePart(1, -1, c, false);
    vehicle->m_glueEnabled = true;
    vehicle->AssembleForRun();
    ASSERT_EQ(vehicle->m_jointConnections->get_Count(), 2);
    Component* hinge = vehicle->m_jointConnections->get_Item(0)->joint;
    Component* fixed = vehicle->m_jointConnections->get_Item(1)->joint;
    EXPECT_EQ(rt::ObjectGetClass(hinge), rt::ClassOf<HingeJoint>());
    EXPECT_EQ(rt::ObjectGetClass(fixed), rt::ClassOf<FixedJoint>());
    const JointSettings& h = JointOf(hinge);
    EXPECT_EQ(h.autoConfigure, 0);
    EXPECT_FLOAT_EQ(h.anchor.x, 0.5f);
    EXPECT_FLOAT_EQ(h.connectedAnchor.x, -0.5f);
    EXPECT_FLOAT_EQ(h.limits.min, -0.1f);
    EXPECT_FLOAT_EQ(h.limits.max, 0.1f);
    EXPECT_EQ(h.axis.z, 1.0f);
    EXPECT_EQ(h.useLimits, 1);
    EXPECT_EQ(h.preprocessing, 1);
    EXPECT_EQ(h.connectedBody, b->GetCachedComponent());
    EXPECT_EQ(JointOf(fixed).preprocessing, 0);
    EXPECT_TRUE(std::isinf(h.breakForce));
    EXPECT_TRUE(std::isinf(JointOf(fixed).breakForce));
    // A joint of another class is not a standard joint, nor is a destroyed one found attached.
    EXPECT_FALSE(vehicle::physics::IsStandardJoint(gametest::Create<GlueVisual>()));
    EXPECT_FALSE(vehicle::physics::IsStandardJoint(nullptr));
    gametest::Destroy(fixed);
    EXPECT_EQ(vehicle->GetAttachedJoints(c)->get_Count(), 0);
    EXPECT_EQ(vehicle->GetAttachedJoints(b)->get_Count(), 1);
}

// Part colliders: a box of the given size or a sphere of the given radius; collision filtering skips
// a missing collider instead of handing null to the engine.
TEST_F(Vehicle, PartCollidersTakeTheirSizeAndFilteringSkipsMissingOnes)
{
    Component* boxCollider =
        vehicle::physics::AddBoxCollider(MakePart(5)->get_gameObject(), Vector3{1.0f, 1.0f, 1.0f});
    Component* ballCollider = vehicle::physics::AddSphereCollider(MakePart(6)->get_gameObject(), 0.5f);
    EXPECT_EQ(rt::ObjectGetClass(boxCollider), rt::ClassOf<BoxCollider>());
    EXPECT_EQ(rt::ObjectGetClass(ballCollider), rt::ClassOf<SphereCollider>());
    EXPECT_EQ(g_colliderSizes[gametest::NativeOf(boxCollider)].y, 1.0f);
    EXPECT_EQ(g_colliderSizes[gametest::NativeOf(ballCollider)].x, 0.5f);
    vehicle::physics::IgnoreCollision(boxCollider, nullptr);
    EXPECT_TRUE(g_ignoredPairs.empty());
    vehicle::physics::IgnoreCollision(boxCollider, ballCollider);
    ASSERT_EQ(g_ignoredPairs.size(), 1u);
    EXPECT_EQ(g_ignoredPairs[0].first, boxCollider);
}

TEST_F(Vehicle, ComponentsBuiltInOneGoVisitThePartsInTheOrderOfSteppedBuilding)
{
    // Joint records out of grid and part order, one joining a part to itself and one with a missing
    // end: building in one go (which looks the joints up by part) and building step by step (which
    // scans the list) give every part the same component and list the type-23 parts alike.
    BasePart* parts[9];
    for (int32_t i = 0; i < 9; ++i)
        parts[i] = Put(i % 3, i / 3, 23);
    Join(parts[4], parts[1]);
    Join(parts[0], parts[3]);
    Join(parts[4], parts[4]);
    Join(parts[3], parts[4]);
    Join(parts[7], parts[4]);
    Join(parts[1], parts[0]);
    Join(parts[5], nullptr);
    Join(parts[8], parts[5]);
    Join(parts[6], parts[7]);
    Join(parts[2], parts[1]);
    auto describe = [this, &parts]()
    {
        std::vector<int32_t> out;
        for (BasePart* p : parts)
            out.push_back(p->m_componentIndex);
        rt::List<ConnectedComponent*>* components = vehicle->m_connectedComponents;
        for (int32_t c = 0; c < components->get_Count(); ++c)
        {
            out.push_back(-100 - c);
            rt::List<BasePart*>* listed = components->get_Item(c)->partsOfType23;
            for (int32_t i = 0; i < listed->get_Count(); ++i)
                out.push_back(static_cast<int32_t>(
                    std::find(std::begin(parts), std::end(parts), listed->get_Item(i)) - std::begin(parts)));
        }
        return out;
    };
    vehicle->StartComponentRebuild();
    while (!vehicle->m_componentBuilder->m_isDone)
        vehicle->StepComponentRebuild(vehicle->m_componentBuilder);
    const std::vector<int32_t> stepped = describe();
    vehicle->StartComponentRebuild();
    vehicle->FinishComponentRebuild();
    EXPECT_EQ(describe(), stepped);
    // Two components (the part with the missing end and its neighbour stand apart from the rest).
    EXPECT_EQ(vehicle->m_connectedComponents->get_Count(), 2);
    EXPECT_EQ(parts[5]->m_componentIndex, parts[8]->m_componentIndex);
    EXPECT_NE(parts[5]->m_componentIndex, parts[4]->m_componentIndex);
}

TEST_F(Vehicle, FinishComponentRebuildStopsAfter101Steps)
{
    // 700 parts in a chain need 117 steps: the builder is dropped and nothing is committed.
    BasePart* previous = nullptr;
    for (int32_t i = 0; i < 700; ++i)
    {
        BasePart* p = MakePart(5);
        p->m_assignedIndex = 7;
        vehicle->get_Parts()->Add(p);
        if (previous != nullptr)
            Join(previous, p);
        previous = p;
    }
    vehicle->StartComponentRebuild();
    vehicle->FinishComponentRebuild();
    EXPECT_EQ(vehicle->m_componentBuilder, nullptr);
    EXPECT_EQ(vehicle->m_connectedComponents->get_Count(), 0);
    EXPECT_EQ(previous->m_assignedIndex, 7);
}

TEST_F(Vehicle, PartsAddedDuringAssemblyAreVisitedToo)
{
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    SpawnerPart::s_assembled = SpawnerPart::s_started = 0;
    auto* spawner = MakePart<SpawnerPart>(43);
    vehicle->PlacePart(0, 0, spawner, false);
    Put(1, 0, 10);
    vehicle->AssembleForRun();
    EXPECT_EQ(vehicle->get_Parts()->get_Count(), 3);
    EXPECT_EQ(SpawnerPart::s_assembled, 2);
    EXPECT_EQ(SpawnerPart::s_started, 2);
    EXPECT_TRUE(vehicle->get_StateFlag());
}

// A scene whose tags lack the vehicle tag (the engine refuses an undefined tag) still runs its vehicle:
// the parts stay untagged and one line names the tag.
TEST_F(Vehicle, AVehicleAssemblesInASceneWithoutTheVehicleTag)
{
    gametest::ReplaceBody<Id::GameObject_set_tag>(
        [](GameObject*, rt::String* tag)
        {
            rt::RaiseManagedException("TorvoEngine", "TorvoException", "Tag: %s is not defined.",
                                      rt::StringToUtf8(tag).c_str());
        });
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    Put(0, 0, 10);
    Put(1, 0, 5);
    try
    {
        vehicle->AssembleForRun();
    }
    catch (const rt::ManagedException& e)
    {
        ADD_FAILURE() << "raised: " << e.Message();
    }
    gametest::PutBackBodies();
    EXPECT_EQ(vehicle->get_Parts()->get_Count(), 2);
    EXPECT_EQ(vehicle->m_jointConnections->get_Count(), 1) << "assembled: the two parts are joined";
    const auto named = std::count_if(gametest::LogLines().begin(), gametest::LogLines().end(),
                                     [](const std::string& line)
                                     { return line.find("\"Contraption\"") != std::string::npos; });
    EXPECT_EQ(named, 1);
}

TEST_F(Vehicle, ColumnsOutsideTheGridAreRefused)
{
    BasePart* kept = Put(0, 1, 5);
    BasePart* far = MakePart(5);
    EXPECT_FALSE(vehicle->CanPlacePartAt(1000, 0, far));
    EXPECT_FALSE(vehicle->CanPlacePartAt(-500, 0, far));
    EXPECT_TRUE(vehicle->CanPlacePartAt(499, 0, far));
    gametest::LogLines().clear();
    vehicle->SetPartPosition(1000, 0, far);
    EXPECT_EQ(vehicle->FindPartAt(0, 1), kept); // (1000, 0) would have shared the key of (0, 1)
    EXPECT_EQ(gametest::LogLines().size(), 1u);
}

TEST_F(Vehicle, APlacementOnACellOutsideTheGridIsRefusedWhole)
{
    Put(0, 0, 10);
    const std::string driverOnly = rt::StringToUtf8(vehicle->ComputeLayoutHash());
    const struct
    {
        int32_t x, y;
    } cases[] = {{500, 0}, {-500, 0}, {1000, 0}, {0, Contraption::kRowLimit}, {0, -Contraption::kRowLimit}};
    for (auto c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cell (" << c.x << ", " << c.y << ")");
        BasePart* far = MakePart(5);
        gametest::LogLines().clear();
        EXPECT_EQ(vehicle->PlacePart(c.x, c.y, far, false), far) << "the caller gets the part back";
        EXPECT_EQ(gametest::LogLines().size(), 1u);
        EXPECT_EQ(vehicle->get_Parts()->get_Count(), 1);
        EXPECT_EQ(far->m_contraption, nullptr);
        EXPECT_EQ(rt::StringToUtf8(vehicle->ComputeLayoutHash()), driverOnly);
    }
}

TEST_F(Vehicle, BuildingScreenOperations)
{
    BasePart* driver = Put(0, 0, 10);
    // A right-only connector to the right of the driver turns until it faces the driver.
    BasePart* arm = MakePart(4, vehicle::kConnectRight, 2);
    arm->m_tapAction = 1;
    vehicle->PlacePart(1, 0, arm, false);
    EXPECT_TRUE(vehicle->TapPartAt(1, 0));
    EXPECT_EQ(arm->GetConnections(), vehicle::kConnectLeft);
    EXPECT_FALSE(vehicle->TapPartAt(5, 5));
    EXPECT_TRUE(vehicle->CanShiftParts(3, -2));
    EXPECT_FALSE(vehicle->CanShiftParts(499, 0));
    vehicle->ShiftParts(3, -2);
    EXPECT_EQ(vehicle->FindPartAt(3, -2), driver);
    EXPECT_EQ(vehicle->FindPartAt(4, -2), arm);
    EXPECT_EQ(vehicle->FindPartAt(0, 0), nullptr);
    EXPECT_EQ(rt::StringToUtf8(vehicle->GetSummaryText()), "2 parts, Driver 1, Propeller 1");
    Contraption* empty = gametest::Create<Contraption>();
    EXPECT_FALSE(empty->CanShiftParts(1, 0));
}

TEST_F(Vehicle, SavedLayoutRoundTripsThroughTheLayoutFile)
{
    char pattern[] = "/tmp/vehicle-layout-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    gametest::Engine().persistentDataPath = folder;
    GameProgress::s_instance = nullptr;
    GameProgress::s_store = nullptr;
    GameProgress::s_profileName = nullptr;
    GameProgress::s_autoSaveEnabled = GameProgress::s_isReady = false;
    auto* progress = gametest::Create<GameProgress>();
    progress->Awake();
    EXPECT_EQ(Contraption::LoadLayoutFile(RT_STR("level-1"))->get_Units()->get_Count(), 0);
    vehicle->get_Dataset()->AddUnit(-2, 3, 30, 1, 3, true);
    vehicle->SaveLayout(RT_STR("level-1-saved"), RT_STR("level-1"));
    EXPECT_EQ(GameProgress::GetInt(RT_STR("level-1-saved"), 0, GameProgress::kLocal, nullptr), 1);
    ContraptionDataset* back = Contraption::LoadLayoutFile(RT_STR("level-1"));
    ASSERT_EQ(back->get_Units()->get_Count(), 1);
    EXPECT_EQ(back->get_Units()->get_Item(0)->x, -2);
    EXPECT_EQ(back->get_Units()->get_Item(0)->partType, 30);
    EXPECT_TRUE(back->get_Units()->get_Item(0)->flipped);
    progress->OnDestroy();
    gametest::ResetEngine();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A layout that cannot be written is one warning: the flag and the progress are still kept, and
// nothing is raised to the run that saves it.
TEST_F(Vehicle, ALayoutThatCannotBeWrittenIsLoggedAndTheRestIsKept)
{
    namespace fs = std::filesystem;
    const struct
    {
        const char* name;
        void (*block)(const fs::path& folder, const fs::path& file);
    } cases[] = {
        {"a file where the folder goes",
         [](const fs::path& folder, const fs::path&)
         {
             fs::create_directories(folder.parent_path());
             std::ofstream(folder) << "x";
         }},
        {"a folder where the file goes",
         [](const fs::path&, const fs::path& file) { fs::create_directories(file); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        char pattern[] = "/tmp/vehicle-layout-XXXXXX";
        const fs::path folder = mkdtemp(pattern);
        gametest::Engine().persistentDataPath = folder.string();
        GameProgress::s_instance = nullptr;
        GameProgress::s_store = nullptr;
        GameProgress::s_profileName = nullptr;
        GameProgress::s_autoSaveEnabled = GameProgress::s_isReady = false;
        auto* progress = gametest::Create<GameProgress>();
        progress->Awake();
        c.block(rt::StringToUtf8(GameDataFiles::LayoutFolder()),
                rt::StringToUtf8(GameDataFiles::LayoutPath(RT_STR("level-1"))));
        vehicle->get_Dataset()->AddUnit(0, 0, 10, 0, 0, false);
        gametest::LogLines().clear();
        try
        {
            vehicle->SaveLayout(RT_STR("level-1-saved"), RT_STR("level-1"));
        }
        catch (const rt::ManagedException& e)
        {
            ADD_FAILURE() << "raised " << rt::ClassGetName(e.GetClass()) << ": " << e.Message();
        }
        EXPECT_EQ(gametest::LogLines().size(), 1u);
        EXPECT_EQ(GameProgress::GetInt(RT_STR("level-1-saved"), 0, GameProgress::kLocal, nullptr), 1);
        progress->OnDestroy();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

// The fuzz corpus of saved layouts: vehicles assembled here, their datasets written by the writer.
TEST_F(Vehicle, LayoutCorpus)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/vehicle-corpus-XXXXXX";
    const char* named = std::getenv("TORVO_WRITE_GAME_LAYOUT_CORPUS");
    const fs::path out = named && *named ? fs::path(named) : fs::path(mkdtemp(pattern));
    fs::create_directories(out);
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    const int32_t layouts[][4][3] = {
        {{0, 0, 10}, {1, 0, 5}, {0, -1, 6}, {1, -1, 6}},
        {{-3, 2, 18}, {-2, 2, 30}, {-1, 2, 18}, {-2, 1, 10}},
        {{0, 0, 10}, {0, 1, 14}, {0, 2, 20}, {1, 0, 43}},
        // The powered and special part kinds: spring, piston, toggle connector and grapple; decoupler,
        // rolling drum and explosive beside a driver with a tethered lift above it.
        {{0, 0, 8}, {1, 0, 38}, {2, 0, 46}, {3, 0, 40}},
        {{0, 0, 10}, {0, 1, 43}, {1, 0, 44}, {2, 0, 47}},
        {{-1, 0, 49}, {0, 0, 10}, {0, 1, 43}, {0, 2, 43}},
    };
    int index = 0;
    for (const auto& layout : layouts)
    {
        Contraption* v = gametest::Create<Contraption>();
        v->Awake();
        gametest::AddSibling(v, rt::ClassOf<Rigidbody>());
        for (const auto& cell : layout)
        {
            BasePart* p = cell[2] == 30 ? MakePart<Rope>(30) : MakePart(cell[2]);
            if (auto* rope = rt::As<Rope>(p))
                rope->m_nodePrefab = rt::NewObject<GameObject>(RT_STR("RopeNode"));
            p->m_rotation = (cell[0] + 8) % 8;
            p->m_flipped = cell[1] % 2 != 0;
            v->PlacePart(cell[0], cell[1], p, false);
        }
        v->AssembleForRun();
        ASSERT_EQ(v->get_Dataset()->get_Units()->get_Count(), 4);
        const std::string xml = rt::StringToUtf8(v->get_Dataset()->ToXml());
        ContraptionDataset* back = ContraptionDataset::FromXml(rt::StringNew(xml.c_str()));
        EXPECT_EQ(back->get_Units()->get_Count(), 4);
        std::ofstream(out / ("layout-" + std::to_string(index++) + ".xml"), std::ios::binary) << xml;
    }
    if (!(named && *named))
        fs::remove_all(out);
}

TEST_F(Vehicle, PartFactoryDefaultsAssembleIntoOneVehicle)
{
    EXPECT_EQ(PartFactory::PartClassOf(30), rt::ClassOf<Rope>());
    EXPECT_EQ(PartFactory::PartClassOf(28), rt::ClassOf<ElasticLinkPart>());
    EXPECT_EQ(PartFactory::PartClassOf(5), rt::ClassOf<BasePart>());
    EXPECT_TRUE(PartFactory::IsRound(6));
    EXPECT_FALSE(PartFactory::IsRound(5));
    EXPECT_EQ(PartFactory::CreatePartTemplate(50), nullptr);
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    // Driver, frame and a heavy frame in a row: every pair joins.
    const int32_t types[] = {10, 5, 18};
    for (int32_t i = 0; i < 3; ++i)
    {
        BasePart* p = MakePart(0);
        PartFactory::Configure(p, types[i]);
        vehicle->PlacePart(i, 0, p, false);
    }
    vehicle->AssembleForRun();
    EXPECT_EQ(vehicle->m_jointConnections->get_Count(), 2);
    EXPECT_EQ(vehicle->m_connectedComponents->get_Count(), 1);
}

// The data side of a weak joint on a ledge: six parts assembled, the weak pair's joint breaks, the
// part detaches; one frame later the entry is gone and the next commit gives two components, the
// fallen piece no longer attached to the driver.
TEST_F(Vehicle, WeakJointBreakSplitsTheVehicleAfterOneFrame)
{
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    const int32_t cells[][3] = {{0, 1, 10}, {1, 1, 5}, {2, 1, 5}, {0, 0, 5}, {1, 0, 5}, {2, 0, 5}};
    BasePart* parts[6];
    for (int32_t i = 0; i < 6; ++i)
    {
        parts[i] = MakePart(0);
        PartFactory::Configure(parts[i], cells[i][2]);
        vehicle->PlacePart(cells[i][0], cells[i][1], parts[i], false);
    }
    // The right column hangs on weak class-0 joints: 1-2 and 4-5 (2-5 joins the column itself).
    parts[2]->m_jointStrength = 0;
    parts[5]->m_jointStrength = 0;
    vehicle->AssembleForRun();
    ASSERT_EQ(vehicle->m_jointConnections->get_Count(), 7);
    for (int32_t i = 0; i < 7; ++i)
        vehicle->m_jointConnections->get_Item(i)->joint = gametest::Create<GlueVisual>();
    // Both joints into the right column break; the column detaches.
    for (int32_t i = 0; i < 7; ++i)
    {
        JointConnectionStruct* j = vehicle->m_jointConnections->get_Item(i);
        if ((j->partB == parts[2] && j->partA == parts[1]) || (j->partB == parts[5] && j->partA == parts[4]))
            gametest::Destroy(j->joint);
    }
    parts[2]->Break();
    EXPECT_EQ(vehicle->m_jointConnections->get_Count(), 7); // waits one frame
    EXPECT_TRUE(vehicle->IsAttachedToCore(parts[5], nullptr));
    gametest::StepCoroutines();
    EXPECT_EQ(vehicle->m_jointConnections->get_Count(), 5);
    EXPECT_TRUE(vehicle->IsAttachedToCore(parts[5], nullptr)); // old components until the commit
    vehicle->FinishComponentRebuild();
    EXPECT_EQ(vehicle->m_connectedComponents->get_Count(), 2);
    EXPECT_NE(parts[2]->m_assignedIndex, parts[0]->m_assignedIndex);
    EXPECT_EQ(parts[2]->m_assignedIndex, parts[5]->m_assignedIndex);
    EXPECT_FALSE(vehicle->IsAttachedToCore(parts[5], nullptr));
    EXPECT_TRUE(vehicle->IsAttachedToCore(parts[4], nullptr));
}

TEST_F(Vehicle, ALevelThatHidesDriversMovesAHeldDriverToTheHiddenLayerAtAssembly)
{
    constexpr int32_t kHidden = 11;
    Register<Id::LayerMask_NameToLayer>(
        [](rt::String* name) -> int32_t
        {
            const std::string n = rt::StringToUtf8(name);
            return n == vehicle::physics::kBuildingLayer  ? 8
                   : n == vehicle::physics::kVehicleLayer ? 9
                   : n == Contraption::kHiddenDriverLayer ? kHidden
                                                          : -1;
        });
    // The call's slot may hold the earlier body: it resolves again.
    TorvoEngine::icall::g_slots[static_cast<int>(Id::LayerMask_NameToLayer)].store(nullptr);
    auto* level = gametest::Create<LevelManager>();
    GameBehaviour::s_levelController = level;
    struct Case
    {
        bool levelHides, held;
        bool hidden;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases)
    {
        // A new object may take an old one's address: the recorded layers go with the old objects.
        gametest::ResetEngine();
        g_poses.clear();
        vehicle = gametest::Create<Contraption>();
        vehicle->Awake();
        gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
        level = gametest::Create<LevelManager>();
        GameBehaviour::s_levelController = level;
        level->m_flagC = c.levelHides;
        BasePart* driver = MakePart(10);
        vehicle->PlacePart(0, 0, driver, false);
        if (c.held)
            driver->m_linkedBy = MakePart(5);
        vehicle->AssembleForRun();
        EXPECT_EQ(driver->get_gameObject()->get_layer() == kHidden, c.hidden) << c.levelHides << c.held;
    }
    GameBehaviour::s_levelController = nullptr;
    RegisterVehicleBodies();
    TorvoEngine::icall::g_slots[static_cast<int>(Id::LayerMask_NameToLayer)].store(nullptr);
}

} // namespace vehicle_tests
