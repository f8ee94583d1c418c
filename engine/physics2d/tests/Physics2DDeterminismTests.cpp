// Determinism: the poses and messages of a pile, and a hinge chain on a polygon ground, hash the same
// across runs and job worker counts.
#include <gtest/gtest.h>

#include "engine/physics2d/tests/Physics2DTestWorld.h"

namespace
{
uint64_t Mix(uint64_t h, uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}
uint64_t MixFloat(uint64_t h, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return Mix(h, bits);
}
uint64_t MixText(uint64_t h, const std::string& s)
{
    for (char c : s)
        h = Mix(h, static_cast<unsigned char>(c));
    return h;
}

// A pile of boxes and circles onto ground boxes, with a kinematic trigger sweeping through.
uint64_t RunScene300()
{
    World2D w;
    std::vector<GameObject*> bodies;
    for (int i = 0; i < 3; ++i)
    {
        GameObject* g = w.Make(("Ground" + std::to_string(i)).c_str(), kStaticBox, -6.0f + 6.0f * i, 0);
        Get<BoxCollider2D>(g)->SetSize(Vector2f(5, 1));
    }
    for (int i = 0; i < 12; ++i)
    {
        GameObject* b = w.Make(("Body" + std::to_string(i)).c_str(), i % 2 ? kBodyCircle : kBodyBox,
                               -5.0f + 0.9f * i, 2.0f + 0.7f * i);
        bodies.push_back(b);
    }
    GameObject* sweeper = w.Make("Sweeper", kBodyBox, -12, 1.5f);
    Get<Rigidbody2D>(sweeper)->SetIsKinematic(true);
    Get<BoxCollider2D>(sweeper)->SetIsTrigger(true);
    Get<Rigidbody2D>(sweeper)->GetBody()->SetLinearVelocity(b2Vec2(4, 0));
    GameObject* gate = w.Make("Gate", kStaticBox, 8, 1.5f);
    Get<BoxCollider2D>(gate)->SetIsTrigger(true);
    w.Steps(300);
    uint64_t h = 1469598103934665603ull;
    for (GameObject* b : bodies)
    {
        const Vector3f p = b->GetTransform()->GetPosition();
        h = MixFloat(MixFloat(h, p.x), p.y);
        h = MixFloat(h, b->GetTransform()->GetRotation().z);
    }
    // The order between pairs of one step follows the contact table; the log is hashed per step in a
    // fixed order of its own.
    std::vector<std::string> lines;
    for (const Message2D& m : Messages2D())
        lines.push_back(std::to_string(m.step) + " " + m.receiver + " " + m.message + " " + m.other);
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        h = MixText(h, line);
    EXPECT_GT(lines.size(), 50u);
    EXPECT_GT(Count("Sweeper", "OnTriggerEnter2D"), 0);
    return h;
}
} // namespace

TEST(Physics2DDeterminism, PosesAndMessagesHashEqualAcrossRunsAndWorkerCounts)
{
    const uint64_t noWorkers = RunScene300();
    EXPECT_EQ(RunScene300(), noWorkers);
    // The step runs on the main thread: job queues of 1 and 7 workers busy beside it change nothing.
    for (uint32_t workers : {1u, 7u})
    {
        JobQueue queue(workers, 0, -1, 0, "Physics2D test", "Worker Thread");
        EXPECT_EQ(RunScene300(), noWorkers) << workers;
    }
    CreateJobQueue();
    EXPECT_EQ(RunScene300(), noWorkers);
    DestroyJobQueue();
}
namespace
{
// A chain of five hinged circles hanging from the world, swinging onto a polygon ground with a motor
// on the last link; 300 steps, the poses hashed.
uint64_t RunHingeChain300()
{
    World2D w;
    PolygonCollider2D* ground = PolygonWithPaths(w, "Ground", {{{-10, -6}, {10, -6}, {10, -4}, {0, -5}, {-10, -4}}});
    EXPECT_FALSE(ground->GetFixtures().empty());
    const char* const link[] = {"Transform", "Rigidbody2D", "CircleCollider2D", "HingeJoint2D", "Recorder2D", nullptr};
    std::vector<GameObject*> links;
    for (int i = 0; i < 5; ++i)
    {
        GameObject* go = w.Make(("Link" + std::to_string(i)).c_str(), link, 1.0f + i, 0);
        Get<CircleCollider2D>(go)->SetRadius(0.4f);
        HingeJoint2D* hinge = Get<HingeJoint2D>(go);
        hinge->SetAnchor(Vector2f(-0.5f, 0));
        if (i > 0)
            hinge->SetConnectedBody(Get<Rigidbody2D>(links.back()));
        links.push_back(go);
    }
    JointMotor2D motor;
    motor.m_MotorSpeed = 45;
    motor.m_MaximumMotorForce = 20;
    Get<HingeJoint2D>(links.back())->SetMotor(motor);
    JointAngleLimits2D limits;
    limits.m_LowerAngle = -60;
    limits.m_UpperAngle = 60;
    Get<HingeJoint2D>(links[2])->SetLimits(limits);
    w.Steps(300);
    uint64_t h = 1469598103934665603ull;
    for (GameObject* go : links)
    {
        const Vector3f p = go->GetTransform()->GetPosition();
        h = MixFloat(MixFloat(h, p.x), p.y);
        h = MixFloat(h, go->GetTransform()->GetRotation().z);
    }
    // The chain hangs below its anchor and moved away from its start.
    EXPECT_LT(links.back()->GetTransform()->GetPosition().y, -1.0f);
    return h;
}
} // namespace

TEST(Physics2DDeterminism, HingeChainOnAPolygonGroundHashesEqualAcrossRuns)
{
    const uint64_t first = RunHingeChain300();
    EXPECT_EQ(RunHingeChain300(), first);
}
