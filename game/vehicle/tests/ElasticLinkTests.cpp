// The elastic link part on the game's test engine: the soft joint to a partner and to a loose end of its
// own, the second loose end half a unit from the first toward the link, the tear-off past 3 units (once,
// with the vehicle's joints of the part destroyed), the band between the anchors, the respawn a frame
// after a break, and a loose-end prefab that is no game object.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/tests/GameTestNative.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/parts/ElasticLinkPart.h"
#include "game/vehicle/parts/PartStubs.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace elastic_link_tests
{
using namespace part_test;

class ElasticLink : public PartSuite
{
protected:
    void SetUp() override
    {
        PartSuite::SetUp();
        link = gametest::Create<ElasticLinkPart>();
        link->m_contraption = vehicle;
        link->m_endPrefab = rt::NewObject<GameObject>(RT_STR("End"));
        gametest::AddSibling(link, rt::ClassOf<Rigidbody>());
        auto* band = rt::NewObject<GameObject>(RT_STR("Band"));
        band->get_transform()->set_parent(link->get_transform());
        link->m_band = band;
    }
    BasePart* Partner(Vector3 at)
    {
        auto* partner = gametest::Create<BasePart>();
        NativeOf(partner->get_gameObject())->position = at;
        gametest::AddSibling(partner, rt::ClassOf<Rigidbody>());
        return partner;
    }
    JointRecord& JointOf(Component* joint) { return g_jointRecords[NativeOf(joint)]; }
    void ExpectSoft(const JointRecord& j)
    {
        EXPECT_EQ(j.motions[0], 0);
        EXPECT_EQ(j.motions[1], 1) << "limited along up";
        EXPECT_EQ(j.motions[2], 0);
        EXPECT_EQ(j.motions[3], 0);
        EXPECT_EQ(j.motions[4], 0);
        EXPECT_EQ(j.motions[5], 0);
        EXPECT_FALSE(j.preprocessing);
        EXPECT_TRUE(j.worldSpace);
        EXPECT_FLOAT_EQ(j.limitSpring.spring, 250.0f);
        EXPECT_FLOAT_EQ(j.limitSpring.damper, 20.0f);
        EXPECT_FLOAT_EQ(j.limit.limit, 0.1f);
        EXPECT_FLOAT_EQ(j.limit.bounciness, 1.0f);
        EXPECT_FLOAT_EQ(j.limit.contactDistance, 0.25f) << "kept";
    }

    ElasticLinkPart* link = nullptr;
};

TEST_F(ElasticLink, APartnerIsJoinedSoftlyWithItsAnchorAtTheLinksLowerEnd)
{
    NativeOf(link->get_gameObject())->position = Vector3{2, 3, 0};
    BasePart* partner = Partner(Vector3{2, 1, 0});
    // The vehicle's joining asks the link for its own joint.
    Component* joint = link->CreateCustomJoint(partner);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint, link->m_joint);
    EXPECT_EQ(joint->get_gameObject(), link->get_gameObject());
    const JointRecord& j = JointOf(joint);
    ExpectSoft(j);
    EXPECT_FLOAT_EQ(j.breakForce, 250.0f);
    EXPECT_EQ(j.connected, partner->GetCachedComponent());
    EXPECT_EQ(link->m_connectedBody, partner->GetCachedComponent());
    EXPECT_FLOAT_EQ(link->m_localAnchor.y, 0.5f);
    // (2, 3) less half the up axis is (2, 2.5); in the partner's frame (at (2, 1)) that is (0, 1.5).
    EXPECT_FLOAT_EQ(link->m_connectedAnchor.x, 0.0f);
    EXPECT_FLOAT_EQ(link->m_connectedAnchor.y, 1.5f);
}

TEST_F(ElasticLink, ALooseEndHangsTheLinkAndASecondOneGoesHalfAUnitTowardTheLink)
{
    NativeOf(link->get_gameObject())->position = Vector3{0, 0, 0};
    GameObject* first = link->SpawnEndBody();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(g_partInstantiated, 1);
    auto* firstBody = first->GetComponent<Rigidbody>();
    EXPECT_EQ(link->m_connectedBody, firstBody);
    EXPECT_EQ(first->get_transform()->get_parent(), link->get_transform());
    EXPECT_EQ(link->m_joint, nullptr) << "the partner joint stays unrecorded";
    ConfigurableJoint* joint = link->GetComponent<ConfigurableJoint>();
    ASSERT_NE(joint, nullptr);
    ExpectSoft(JointOf(joint));
    EXPECT_FLOAT_EQ(JointOf(joint).breakForce, 0.0f) << "left at the joint's default";

    // The old end has drifted to (0, -4): the new one goes to (0, -3.5) and the link hangs on it.
    NativeOf(first)->position = Vector3{0, -4, 0};
    GameObject* second = link->SpawnEndBody();
    EXPECT_FLOAT_EQ(NativeOf(second)->position.y, -3.5f);
    EXPECT_FLOAT_EQ(NativeOf(second)->position.x, 0.0f);
    EXPECT_EQ(link->m_connectedBody, second->GetComponent<Rigidbody>());
    EXPECT_FLOAT_EQ(link->m_connectedAnchor.y, 3.0f) << "(0, -0.5) in the new end's frame";
}

TEST_F(ElasticLink, ThreeUnitsHoldAndAnyMoreTearTheLinkOffOnce)
{
    // Link at the origin (own anchor (0, 0.5)), partner at y = 3.5 + stretch with its anchor at its centre.
    struct Case
    {
        float partnerY;
        bool tears;
    } cases[] = {{3.5f, false}, {3.5001f, true}};
    for (const Case& c : cases)
    {
        SetUp();
        BasePart* partner = Partner(Vector3{0, c.partnerY, 0});
        link->m_connectedBody = rt::As<Rigidbody>(partner->GetCachedComponent());
        link->m_localAnchor = Vector3{0, 0.5f, 0};
        link->m_connectedAnchor = Vector3{0, 0, 0};
        // The vehicle's standard joint of the part (a fixed joint), destroyed on the tear.
        auto* fixed = link->get_gameObject()->AddComponent<FixedJoint>();
        vehicle->m_jointConnections->Add(JointConnectionStruct::Make(link, partner, fixed));
        link->CheckStretch();
        EXPECT_EQ(link->m_detached, c.tears) << c.partnerY;
        EXPECT_EQ(BasePart::IsLive(fixed), !c.tears) << c.partnerY;
        EXPECT_EQ(vehicle->get_PartsDetached(), c.tears) << "the vehicle's clean-up starts";
    }
    // Torn off: nothing more happens however far it goes.
    const bool detachedBefore = link->m_detached;
    NativeOf(link->get_gameObject())->position = Vector3{0, -100, 0};
    link->CheckStretch();
    EXPECT_EQ(link->m_detached, detachedBefore);
}

TEST_F(ElasticLink, TheBandSpansTheTwoAnchors)
{
    BasePart* partner = Partner(Vector3{3, 4.5f, 0});
    link->m_connectedBody = rt::As<Rigidbody>(partner->GetCachedComponent());
    link->m_localAnchor = Vector3{0, 0.5f, 0};
    link->m_connectedAnchor = Vector3{0, 0, 0};
    g_partScales[NativeOf(link->m_band)] = Vector3{0.3f, 1, 2};
    link->UpdateBand();
    // From (0, 0.5) to (3, 4.5): 5 long, its middle at (1.5, 2.5), turned to atan2(4, 3) + 90 degrees.
    const Vector3 scale = g_partScales[NativeOf(link->m_band)];
    EXPECT_FLOAT_EQ(scale.x, 0.3f);
    EXPECT_FLOAT_EQ(scale.y, 5.0f);
    EXPECT_FLOAT_EQ(scale.z, 2.0f);
    EXPECT_FLOAT_EQ(NativeOf(link->m_band)->position.x, 1.5f);
    EXPECT_FLOAT_EQ(NativeOf(link->m_band)->position.y, 2.5f);
    const float degrees = std::atan2(4.0f, 3.0f) * 57.29578f + 90.0f;
    EXPECT_NEAR(NativeOf(link->m_band)->rotation.z, std::sin(degrees * 3.14159265f / 360.0f), 1e-5f);
    // No partner body: the band stays.
    link->m_connectedBody = nullptr;
    g_partScales[NativeOf(link->m_band)] = Vector3{1, 1, 1};
    link->UpdateBand();
    EXPECT_FLOAT_EQ(g_partScales[NativeOf(link->m_band)].y, 1.0f);
}

TEST_F(ElasticLink, ARespawnBreaksAtOnceAndHangsAFreshEndAFrameLaterWithoutAPartnerJoint)
{
    rt::IEnumerator* routine = link->DetachAndRespawn(0.5f);
    EXPECT_TRUE(routine->MoveNext());
    EXPECT_TRUE(vehicle->get_PartsDetached()) << "broken off";
    EXPECT_EQ(g_partInstantiated, 0);
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_EQ(g_partInstantiated, 1);
    // With a partner joint recorded no end is made.
    BasePart* partner = Partner(Vector3{0, -1, 0});
    link->ConnectTo(partner);
    routine = link->DetachAndRespawn(0.0f);
    routine->MoveNext();
    routine->MoveNext();
    EXPECT_EQ(g_partInstantiated, 1);
}

TEST_F(ElasticLink, TheLinksBodyDetectsCollisionsContinuouslyAndAnEndPrefabMustBeAGameObject)
{
    link->CreateRigidbody();
    EXPECT_EQ(g_partCollisionModes[NativeOf(link->GetCachedComponent())], 2);
    link->m_endPrefab = rt::New<Material>();
    EXPECT_THROW(link->SpawnEndBody(), rt::ManagedException);
}
} // namespace elastic_link_tests
