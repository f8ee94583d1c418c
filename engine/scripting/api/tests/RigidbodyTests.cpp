// The script faces of rigid bodies: which call each member reaches with what (recording bodies stand
// in for the physics bridges): the short force overloads pass mode 0, vectors travel by address,
// results come back through a zero-filled local, booleans as 0 or 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"

// A named namespace: the test sources of this folder are compiled together.
namespace rigidbody_api_tests
{
namespace TE = TorvoEngine;
using TE::ForceMode;
using TE::Vector3;
using TE::icall::Id;

std::vector<std::string> s_Calls;
std::string Text(const Vector3& v)
{
    return std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y)) + "," +
           std::to_string(static_cast<int>(v.z));
}
void AddForce(TE::Rigidbody*, Vector3* f, ForceMode mode)
{
    s_Calls.push_back("force " + Text(*f) + " mode " + std::to_string(static_cast<int>(mode)));
}
void AddTorque(TE::Rigidbody*, Vector3* t, ForceMode mode)
{
    s_Calls.push_back("torque " + Text(*t) + " mode " + std::to_string(static_cast<int>(mode)));
}
void PointVelocity(TE::Rigidbody*, Vector3* point, Vector3* out)
{
    s_Calls.push_back("point " + Text(*point) + " out " + Text(*out)); // the local arrives zeroed
    *out = Vector3{point->x * 2, 0, 0};
}
void UseGravity(TE::Rigidbody*, int32_t v)
{
    s_Calls.push_back("gravity " + std::to_string(v));
}

TEST(RigidbodyScript, MembersReachTheirCallsWithTheDocumentedPacking)
{
    TE::icall::Register<Id::Rigidbody_INTERNAL_CALL_AddForce>(&AddForce);
    TE::icall::Register<Id::Rigidbody_INTERNAL_CALL_AddTorque>(&AddTorque);
    TE::icall::Register<Id::Rigidbody_INTERNAL_CALL_GetPointVelocity>(&PointVelocity);
    TE::icall::Register<Id::Rigidbody_set_useGravity>(&UseGravity);
    s_Calls.clear();
    auto* body = rt::New<TE::Rigidbody>();
    body->AddForce(Vector3{1, 2, 3});
    body->AddForce(Vector3{1, 2, 3}, ForceMode::Acceleration);
    body->AddTorque(Vector3{4, 5, 6});
    EXPECT_EQ(body->GetPointVelocity(Vector3{7, 0, 0}).x, 14.0f);
    body->set_useGravity(true);
    body->set_useGravity(false);
    EXPECT_EQ(s_Calls,
              (std::vector<std::string>{"force 1,2,3 mode 0", "force 1,2,3 mode 5", "torque 4,5,6 mode 0",
                                        "point 7,0,0 out 0,0,0", "gravity 1", "gravity 0"}));
}
// The controller-hit record: push is stored as the word 0 or 1, and the accessors that go through the hit
// collider raise the null reference when the record has none.
TEST(ControllerColliderHitScript, PushIsAWordOfZeroOrOneAndTheColliderSideNeedsACollider)
{
    auto* hit = rt::New<TE::ControllerColliderHit>();
    hit->Ctor();
    EXPECT_FALSE(hit->get_push());
    hit->set_push(true);
    EXPECT_TRUE(hit->get_push());
    EXPECT_EQ(hit->m_Push, 1);
    hit->set_push(false);
    EXPECT_EQ(hit->m_Push, 0);
    hit->m_Push = 7; // any word but 0 reads as true
    EXPECT_TRUE(hit->get_push());

    hit->m_Point = Vector3{1, 2, 3};
    hit->m_MoveLength = 0.5f;
    EXPECT_EQ(hit->get_point().y, 2.0f);
    EXPECT_EQ(hit->get_moveLength(), 0.5f);
    EXPECT_EQ(hit->get_collider(), nullptr);
    EXPECT_EQ(apitest::Raised([&] { hit->get_rigidbody(); }).rfind("NullReferenceException", 0), 0u);
    EXPECT_EQ(apitest::Raised([&] { hit->get_gameObject(); }).rfind("NullReferenceException", 0), 0u);
    EXPECT_EQ(apitest::Raised([&] { hit->get_transform(); }).rfind("NullReferenceException", 0), 0u);
}
} // namespace rigidbody_api_tests
