// The tethered part on the game's test engine: a part of count 3 under a driver becomes three hanging
// bodies (one copy of count 2, which makes one of count 1), each at its own offset with its own string
// length; which part above it can hold it (a supporting part, the driver's type, nothing, a part whose
// object is gone); the release kicks the holder up and the body down once.
#include <gtest/gtest.h>

#include "engine/scripting/api/physics/Colliders.h"
#include "game/core/tests/GameTestNative.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/TetheredPart.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace tethered_part_tests
{
using namespace part_test;

// The engine copies a part's serialized fields with its game object.
void CopyTethered(GameObject* original, GameObject* copy)
{
    auto* from = original->GetComponent<TetheredPart>();
    // An object without a TetheredPart is left as it is, so the hook can stay installed for copies
    // of other objects.
    if (from == nullptr)
        return;
    // Only the fields listed here reach the copy. Whatever else Put and Tethered set, such as
    // m_connections, stays as the new component has it, so a field the copy's behaviour comes to
    // depend on must be added here.
    auto* to = copy->AddComponent<TetheredPart>();
    to->m_partType = from->m_partType;
    to->m_coordX = from->m_coordX;
    to->m_coordY = from->m_coordY;
    to->m_count = from->m_count;
    to->m_mass = from->m_mass;
    // The copy starts where the original stands.
    NativeOf(copy)->position = NativeOf(original)->position;
}

// Fixture for parts put straight on the vehicle's grid. The copy hook and the replaced collider
// function are set once for the suite, while the recorded centres are emptied before each test.
class TetheredPartTest : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        RegisterSupportPart();
        // The hook is a global, so it is set after the base suite is ready and cleared again
        // before the base suite is torn down.
        g_partCopyFields = &CopyTethered;
        gametest::ReplaceBody<Id::SphereCollider_INTERNAL_set_center>([](SphereCollider* c, Vector3* v)
                                                                      { s_centres[NativeOf(c)] = *v; });
    }
    static void TearDownTestSuite()
    {
        g_partCopyFields = nullptr;
        PartSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        PartSuite::SetUp();
        s_centres.clear();
        gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    }
    // Places a part so that its world position equals its cell: one cell is one unit. A part at
    // (0, 0) therefore shows its hanging offset directly as its position.
    template <class T = BasePart> T* Put(int32_t x, int32_t y, int32_t type)
    {
        T* part = gametest::Create<T>();
        part->m_partType = type;
        part->m_connections = vehicle::kConnectAll;
        part->m_connectionRule = 1;
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(vehicle->PlacePart(x, y, part, false), nullptr);
        NativeOf(part->get_gameObject())->position = Vector3{float(x), float(y), 0};
        // Set by hand so that a test can call Attach without assembling the vehicle first.
        part->m_contraption = vehicle;
        return part;
    }
    TetheredPart* Tethered(int32_t x, int32_t y, int32_t count)
    {
        auto* part = Put<TetheredPart>(x, y, 44);
        // Replaces the kConnectAll that Put has set.
        part->m_connections = vehicle::kConnectNone;
        part->m_count = count;
        part->m_mass = 0.25f;
        return part;
    }
    int32_t WorkingCount()
    {
        rt::Array<int32_t>* counts = nullptr;
        // A type with no entry yet reads as 0, so this can be called before anything has been
        // attached.
        return vehicle->m_activeCounts->TryGetValue(TetheredPart::kRunningType, &counts) ? (*counts)[0] : 0;
    }
    // Keeps the order of the vehicle's part list, which the table of expected values relies on:
    // the placed part, then its copy, then the copy's copy.
    std::vector<TetheredPart*> AllTethered()
    {
        std::vector<TetheredPart*> all;
        for (int32_t i = 0; i < vehicle->get_Parts()->get_Count(); ++i)
            if (auto* t = rt::As<TetheredPart>(vehicle->get_Parts()->get_Item(i)))
                all.push_back(t);
        return all;
    }
    JointRecord& JointOf(Component* joint) { return g_jointRecords[NativeOf(joint)]; }

    // Static because the replacement function is a lambda without captures and can reach only
    // static storage.
    static inline std::map<NativeObject*, Vector3> s_centres;
};

// Runs the whole chain through AssembleForRun. A count of n gives n parts from n - 1 copies: 3
// makes 2, 2 makes 1, and 1 makes none.
TEST_F(TetheredPartTest, ACountOfThreeMakesOneCopyOfTwoWhichMakesTheThirdEachAtItsOwnHang)
{
    BasePart* driver = Put(0, 1, vehicle::kTypeDriver);
    Tethered(0, 0, 3);
    vehicle->AssembleForRun();

    const std::vector<TetheredPart*> parts = AllTethered();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(g_partInstantiated, 2) << "each part copies itself once";
    // One row for each part in list order. x and y are absolute, as the cell is at the origin; z
    // is compared only as a difference from the first part, so the second row expects -0.02 + 0.03
    // = 0.01.
    struct Expected
    {
        int32_t count;
        Vector3 at;
        float maxDistance;
    } expected[] = {{3, {0.0f, -0.35f, -0.03f}, 0.65f},
                    {2, {0.35f, -0.3f, -0.02f}, 0.55f},
                    {1, {-0.15f, -0.15f, -0.01f}, 0.5f}};
    for (size_t i = 0; i < parts.size(); ++i)
    {
        TetheredPart* p = parts[i];
        const Expected& e = expected[i];
        EXPECT_EQ(p->m_count, e.count) << i;
        // Placed as type 44; the running part has another type, and so have its copies.
        EXPECT_EQ(p->m_partType, 9) << i;
        EXPECT_TRUE(p->IsAttached()) << i;
        // The copies hang from the driver too, not from the part that made them.
        EXPECT_EQ(p->m_holder, driver) << i;
        const Vector3 at = NativeOf(p->get_gameObject())->position;
        EXPECT_FLOAT_EQ(at.x, e.at.x) << i;
        EXPECT_FLOAT_EQ(at.y, e.at.y) << i;
        // The assembly gives the cell its depth; the offsets add to it.
        EXPECT_NEAR(at.z - NativeOf(parts[0]->get_gameObject())->position.z, e.at.z - expected[0].at.z, 1e-5f)
            << i;
        auto* joint = p->GetComponent<SpringJoint>();
        ASSERT_NE(joint, nullptr) << i;
        const JointRecord& j = JointOf(joint);
        EXPECT_EQ(j.connected, driver->GetCachedComponent()) << i;
        EXPECT_FLOAT_EQ(j.maxDistance, e.maxDistance) << i;
        EXPECT_FLOAT_EQ(j.minDistance, 0.0f) << i;
        EXPECT_FLOAT_EQ(j.spring, 100.0f) << i;
        EXPECT_FLOAT_EQ(j.damper, 10.0f) << i;
        EXPECT_FLOAT_EQ(j.anchor.y, 0.5f) << i;
        // Hung half a unit below the holder for the anchor, then moved to its offset.
        EXPECT_FLOAT_EQ(p->m_anchor.y, -0.5f) << i;
        auto* body = rt::As<Rigidbody>(p->GetCachedComponent());
        ASSERT_NE(body, nullptr) << i;
        EXPECT_FLOAT_EQ(g_partDrags[NativeOf(body)], 1.0f) << i;
        // The mass isn't divided among the three: each body has the full m_mass, which the copies
        // get through CopyTethered.
        EXPECT_FLOAT_EQ(g_partMasses[NativeOf(body)], 0.25f) << i;
        auto* sphere = p->GetComponent<SphereCollider>();
        ASSERT_NE(sphere, nullptr) << i;
        EXPECT_FLOAT_EQ(g_partRadii[NativeOf(sphere)], 0.13f) << i;
        EXPECT_FLOAT_EQ(s_centres[NativeOf(sphere)].y, -0.1f) << i;
        auto* line = p->GetComponent<LineRenderer>();
        ASSERT_NE(line, nullptr) << i;
        const LineRecord& l = g_partLines[NativeOf(line)];
        EXPECT_EQ(l.vertexCount, 2) << i;
        EXPECT_FLOAT_EQ(l.width, 0.05f) << i;
        EXPECT_EQ(l.color.r, 0.0f) << i;
        EXPECT_EQ(l.color.a, 1.0f) << i;
    }
    EXPECT_EQ(WorkingCount(), 3);

    // The line runs from 0.4 above the part to the hanging point on the holder.
    TetheredPart* first = parts[0];
    // No frame runs in this test, so the line's end points are set only by this call.
    first->UpdateLine();
    const LineRecord& l = g_partLines[NativeOf(first->GetComponent<LineRenderer>())];
    ASSERT_EQ(l.positions.count(0), 1u);
    ASSERT_EQ(l.positions.count(1), 1u);
    EXPECT_FLOAT_EQ(l.positions.at(0).y, -0.35f + 0.4f);
    // The driver stands at y 1 and m_anchor.y is -0.5, which gives 0.5.
    EXPECT_FLOAT_EQ(l.positions.at(1).y, 0.5f);
}

// Calls Attach directly for each kind of neighbour above. Either a support value or the driver's
// type is enough, but the neighbour's object must still exist.
TEST_F(TetheredPartTest, OnlyAPartAboveThatHoldsOrIsOfTheDriversTypeTakesIt)
{
    struct Case
    {
        const char* what;
        int32_t aboveType; // -1: nothing above
        int32_t support;
        bool destroyAbove;
        bool held;
    } cases[] = {
        {"a supporting frame", 5, 1, false, true},
        {"a frame that does not hold", 5, 0, false, false},
        {"the driver's type without support", 10, 0, false, true},
        {"nothing above", -1, 0, false, false},
        {"a holder whose object is gone", 10, 1, true, false},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh vehicle by calling SetUp and TearDown by hand, on top of the
        // framework's own calls, so both must stand being repeated. The checks in the loop are
        // EXPECTs: a fatal one would leave before TearDown.
        SetUp();
        SupportPart* above = nullptr;
        if (c.aboveType >= 0)
        {
            above = Put<SupportPart>(0, 1, c.aboveType);
            above->m_support = c.support;
        }
        // Count 1 makes no copy, so the part is alone and the loose offset below is the one for
        // count 1.
        TetheredPart* part = Tethered(0, 0, 1);
        // This neighbour has both the driver's type and support, so only its destroyed object can
        // refuse the part. The pointer itself is still not null.
        if (c.destroyAbove)
            gametest::Destroy(above->get_gameObject());
        part->Attach();
        EXPECT_EQ(part->IsAttached(), c.held) << c.what;
        EXPECT_EQ(part->m_holder != nullptr, c.held) << c.what;
        EXPECT_EQ(part->GetComponent<SpringJoint>() != nullptr, c.held) << c.what;
        EXPECT_EQ(part->GetComponent<LineRenderer>() != nullptr, c.held) << c.what;
        EXPECT_EQ(WorkingCount(), c.held ? 1 : 0) << c.what;
        EXPECT_NE(part->GetCachedComponent(), nullptr) << c.what << ": the body is made either way";
        if (!c.held)
        {
            // Loose: moved by its count's offset from where it stood.
            const Vector3 at = NativeOf(part->get_gameObject())->position;
            EXPECT_FLOAT_EQ(at.x, -0.15f) << c.what;
            EXPECT_FLOAT_EQ(at.y, -0.15f) << c.what;
        }
        TearDown();
    }
}

// Checks that the release acts once: one force on each body, one step down in the count, joint and
// line gone.
TEST_F(TetheredPartTest, ReleaseKicksTheHolderUpAndTheBodyDownOnce)
{
    BasePart* driver = Put(0, 1, vehicle::kTypeDriver);
    TetheredPart* part = Tethered(0, 0, 1);
    part->Attach();
    ASSERT_EQ(WorkingCount(), 1);
    auto* holderBody = rt::As<Rigidbody>(driver->GetCachedComponent());
    auto* body = rt::As<Rigidbody>(part->GetCachedComponent());
    // Fetched before the press, so that the same joint and line can be checked for having been
    // destroyed afterwards.
    SpringJoint* joint = part->GetComponent<SpringJoint>();
    LineRenderer* line = part->GetComponent<LineRenderer>();

    part->OnPress(); // the player's press on the part
    EXPECT_FALSE(part->IsAttached());
    EXPECT_EQ(WorkingCount(), 0);
    // A size of 1 also shows that Attach added no force of its own.
    ASSERT_EQ(g_partForces[NativeOf(holderBody)].size(), 1u);
    EXPECT_FLOAT_EQ(g_partForces[NativeOf(holderBody)][0].y, 5.0f);
    ASSERT_EQ(g_partForces[NativeOf(body)].size(), 1u);
    // The two kicks differ in strength: 5 up on the holder, 4 down on the part.
    EXPECT_FLOAT_EQ(g_partForces[NativeOf(body)][0].y, -4.0f);
    EXPECT_FALSE(BasePart::IsLive(joint));
    EXPECT_FALSE(BasePart::IsLive(line));

    // Called directly, not through a press. If it ran again, the count would fall to -1 and each
    // body would have two forces.
    part->Release();
    EXPECT_EQ(WorkingCount(), 0) << "a second release changes nothing";
    EXPECT_EQ(g_partForces[NativeOf(holderBody)].size(), 1u);
    EXPECT_EQ(g_partForces[NativeOf(body)].size(), 1u);
}
} // namespace tethered_part_tests
