// Collision and trigger messages: which pairs meet, the enter, stay and exit order, kinematic and
// sleeping bodies, disabled colliders and the layer filter.
#include <gtest/gtest.h>

#include "engine/physics2d/tests/Physics2DTestWorld.h"

// Drives the 2D physics in counted steps and checks the messages that recorder components log for
// each side of a pair. Apart from this first test, which looks at the global manager, world and
// player loop slots, the tests build a World2D, place objects, step it, then read the log through
// Count, FirstStep or Messages2D. The step counter g_Step2D and the log are shared global state,
// so the expected counts hold only if each world starts with an empty log. Poses and sizes are
// picked so that the step range in which a pair meets or parts can be worked out by hand.
TEST(Physics2DStartUp, ManagerWorldAndSlotsFollowThePlayerOrder)
{
    ASSERT_NE(GetPhysics2DManager(), nullptr);
    ASSERT_NE(GetPhysics2DWorld(), nullptr);
    EXPECT_EQ(GetPhysics2DWorld()->GetManager(), GetPhysics2DModule());
    ASSERT_NE(GetPhysics2DWorld()->GetB2World(), nullptr);
    EXPECT_EQ(GetPhysics2DWorld()->GetGroundBody()->GetType(), b2_staticBody);
    EXPECT_NE(GetPlayerLoopHooks().m_Slots[kPhysics2DStepSlot], nullptr);
    EXPECT_NE(GetPlayerLoopHooks().m_Slots[kPhysics2DInterpolateSlot], nullptr);
    EXPECT_TRUE(GetGlobalCallbacks().afterUnloadUnusedAssets.GetNumRegistered() >= 1);
}

TEST(Physics2DContacts, BoxOntoGroundEntersStaysWhileAwakeAndExits)
{
    World2D w;
    GameObject* ground = w.Make("Ground", kStaticBox, 0, 0);
    // The ground is 1 high and centred on y 0, so its top lies at 0.5.
    Get<BoxCollider2D>(ground)->SetSize(Vector2f(20, 1));
    GameObject* box = w.Make("Box", kBodyBox, 0, 2);
    Rigidbody2D* body = Get<Rigidbody2D>(box);
    ASSERT_NE(body->GetBody(), nullptr);

    int awakeSteps = 0;
    int enterStep = -1;
    // The world advances one step per pass because the enter step and the sleep state must be read
    // between steps. The else keeps the enter step itself out of awakeSteps, since an enter sends
    // no stay. A step that ends with the body asleep isn't counted either.
    for (int i = 0; i < 400; ++i)
    {
        w.Steps(1);
        if (enterStep < 0 && Count("Box", "OnCollisionEnter2D") == 1)
            enterStep = g_Step2D;
        else if (enterStep >= 0 && !body->IsSleeping())
            ++awakeSteps;
    }
    // The start value -1 would mean that the box never landed, and the counts below would then
    // prove nothing.
    ASSERT_GT(enterStep, 0);
    EXPECT_TRUE(body->IsSleeping());
    // The ground top at 0.5 plus half of the unit box gives a rest height of 1.0. The tolerance
    // leaves room for the small overlap or gap the solver leaves at rest.
    EXPECT_NEAR(body->GetPosition().y, 1.0f, 0.02f);
    EXPECT_EQ(Count("Box", "OnCollisionEnter2D"), 1);
    EXPECT_EQ(Count("Ground", "OnCollisionEnter2D"), 1);
    // One stay per awake step after the enter, none once asleep.
    EXPECT_EQ(Count("Box", "OnCollisionStay2D"), awakeSteps);
    EXPECT_EQ(Count("Ground", "OnCollisionStay2D"), awakeSteps);
    EXPECT_GT(awakeSteps, 5);
    EXPECT_EQ(Count("Box", "OnCollisionExit2D"), 0);

    // Lifted away by a script: one exit on each side in the next step.
    box->GetTransform()->SetPosition(Vector3f(0, 10, 0));
    w.Steps(1);
    EXPECT_EQ(Count("Box", "OnCollisionExit2D"), 1);
    EXPECT_EQ(Count("Ground", "OnCollisionExit2D"), 1);
    for (const Message2D& m : Messages2D())
    {
        if (m.message == "OnCollisionExit2D")
        {
            EXPECT_EQ(m.other, m.receiver == "Box" ? "Ground" : "Box");
        }
    }
    // From y 10 the box can't land again within five steps, so a second exit here could only be a
    // repeat of the first.
    w.Steps(5);
    EXPECT_EQ(Count("Box", "OnCollisionExit2D"), 1);
}

TEST(Physics2DContacts, ChildColliderAndItsBodyEachGetEveryCallback)
{
    World2D w;
    GameObject* ground = w.Make("Ground", kStaticBox, 0, 0);
    Get<BoxCollider2D>(ground)->SetSize(Vector2f(20, 1));
    GameObject* parent = w.Make("Body", kBodyOnly, 0, 2);
    // The child has a collider but no Rigidbody2D, so its collider attaches to the body on the
    // parent. One contact then has two receivers on this side, the body's object and the
    // collider's object.
    const char* const childComponents[] = {"Transform", "BoxCollider2D", "Recorder2D", nullptr};
    GameObject* child = w.Make("Child", childComponents, 0, 2, parent->GetTransform());
    ASSERT_EQ(Get<BoxCollider2D>(child)->GetAttachedRigidbody(false), Get<Rigidbody2D>(parent));
    w.Steps(60);
    EXPECT_EQ(Count("Body", "OnCollisionEnter2D"), 1);
    EXPECT_EQ(Count("Child", "OnCollisionEnter2D"), 1);
    EXPECT_GT(Count("Body", "OnCollisionStay2D"), 0);
    // Equal counts show that both receivers on the body's side, and the ground opposite, are
    // served in the same steps.
    EXPECT_EQ(Count("Body", "OnCollisionStay2D"), Count("Child", "OnCollisionStay2D"));
    EXPECT_EQ(Count("Ground", "OnCollisionStay2D"), Count("Child", "OnCollisionStay2D"));
    // The ground sees the child's collider as the other side.
    EXPECT_EQ(FirstStep("Ground", "OnCollisionEnter2D"), FirstStep("Child", "OnCollisionEnter2D"));
}

namespace
{
// One row of the table for trigger pairs in which neither side is dynamic. Rows must keep
// moverKinematic true, because the test sets a velocity through the mover's body and a static box
// has none.
struct TriggerCase
{
    const char* name;
    bool moverKinematic;   // the moving object has a kinematic body (otherwise it stays static)
    bool moverTrigger;     // the trigger is on the moving object
    bool standerKinematic; // the object passed over has a kinematic body
};
} // namespace

TEST(Physics2DTriggers, PairsWithoutADynamicBodyEnterAndExit)
{
    const TriggerCase cases[] = {
        {"kinematic trigger over a static collider", true, true, false},
        {"static trigger over a kinematic body", true, false, false},
        {"two kinematic bodies with a trigger", true, true, true},
    };
    for (const TriggerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        World2D w;
        GameObject* mover = w.Make("Mover", c.moverKinematic ? kBodyBox : kStaticBox, -5, 0);
        GameObject* stander = w.Make("Stander", c.standerKinematic ? kBodyBox : kStaticBox, 0, 0);
        // A static box has no Rigidbody2D, so the lookup can give null. Kinematic bodies ignore
        // gravity, which keeps the mover on y 0 and on course for the other box.
        if (Rigidbody2D* b = Get<Rigidbody2D>(mover))
            b->SetIsKinematic(true);
        if (Rigidbody2D* b = Get<Rigidbody2D>(stander))
            b->SetIsKinematic(true);
        if (c.moverTrigger)
            Get<BoxCollider2D>(mover)->SetIsTrigger(true);
        else
        {
            // The trigger sits on the static side; the kinematic body moves through it.
            Get<BoxCollider2D>(stander)->SetIsTrigger(true);
        }
        // At 10 units per second the unit boxes begin to overlap at x -1, after 0.4 s, and part at
        // x 1, after 0.6 s. The 100 steps have to cover more than that for the exit to arrive.
        Get<Rigidbody2D>(mover)->GetBody()->SetLinearVelocity(b2Vec2(10, 0));
        w.Steps(100);
        EXPECT_EQ(Count("Mover", "OnTriggerEnter2D"), 1);
        EXPECT_EQ(Count("Stander", "OnTriggerEnter2D"), 1);
        EXPECT_EQ(Count("Mover", "OnTriggerExit2D"), 1);
        EXPECT_EQ(Count("Stander", "OnTriggerExit2D"), 1);
        EXPECT_GT(FirstStep("Mover", "OnTriggerExit2D"), FirstStep("Mover", "OnTriggerEnter2D"));
        // A pair with a trigger sends trigger messages only, never collision messages as well.
        EXPECT_EQ(Count("Mover", "OnCollisionEnter2D"), 0);
    }
}

// The layout and speed are those of the trigger cases, so the boxes do pass through each other.
// The empty log therefore comes from the pair rule and not from a miss.
TEST(Physics2DTriggers, TwoKinematicBodiesWithoutATriggerNeverTouch)
{
    World2D w;
    GameObject* a = w.Make("A", kBodyBox, -5, 0);
    GameObject* b = w.Make("B", kBodyBox, 0, 0);
    Get<Rigidbody2D>(a)->SetIsKinematic(true);
    Get<Rigidbody2D>(b)->SetIsKinematic(true);
    Get<Rigidbody2D>(a)->GetBody()->SetLinearVelocity(b2Vec2(10, 0));
    w.Steps(100);
    EXPECT_TRUE(Messages2D().empty());
}

TEST(Physics2DContacts, BodyMadeKinematicWhileTouchingKeepsItsContact)
{
    World2D w;
    GameObject* lower = w.Make("Lower", kBodyBox, 0, 0);
    Rigidbody2D* lowerBody = Get<Rigidbody2D>(lower);
    // Without this both boxes would fall at the same rate, the gap of 0.5 between them would never
    // close and no contact would start.
    lowerBody->SetGravityScale(0);
    GameObject* upper = w.Make("Upper", kBodyBox, 0, 1.5f);
    Get<Rigidbody2D>(upper)->SetSleepingMode(0); // never sleeps, so stays keep coming
    w.Steps(40);
    ASSERT_EQ(Count("Upper", "OnCollisionEnter2D"), 1);
    // Counting from before + 1 leaves out what was logged up to the switch. A contact that was
    // destroyed and made again would show as an exit and a new enter in that range.
    const int before = g_Step2D;
    lowerBody->SetIsKinematic(true);
    w.Steps(20);
    EXPECT_EQ(Count("Upper", "OnCollisionEnter2D", before + 1), 0);
    EXPECT_EQ(Count("Upper", "OnCollisionExit2D", before + 1), 0);
    EXPECT_EQ(Count("Lower", "OnCollisionExit2D", before + 1), 0);
    // Exactly one stay in each of the 20 steps also rules out a single step with the contact
    // missing.
    EXPECT_EQ(Count("Upper", "OnCollisionStay2D", before + 1), 20);
    EXPECT_EQ(Count("Lower", "OnCollisionStay2D", before + 1), 20);
}
TEST(Physics2DFilter, IgnoredPairCollidesAgainFromTheNextStep)
{
    World2D w;
    GameObject* ground = w.Make("Ground", kStaticBox, 0, 0);
    Get<BoxCollider2D>(ground)->SetSize(Vector2f(20, 1));
    // The box's lower edge is at 0.4 and the ground's top at 0.5, so the two overlap from the
    // start. Only the ignored pair keeps them from touching in the first step.
    GameObject* box = w.Make("Box", kBodyBox, 0, 0.9f);
    Collider2D* a = Get<BoxCollider2D>(ground);
    Collider2D* b = Get<BoxCollider2D>(box);
    Physics2DManager* manager = GetPhysics2DManager();
    manager->IgnoreCollision(a, b, true);
    EXPECT_TRUE(manager->IsCollisionIgnored(b, a));
    // Without gravity the box stays in the overlap, ready to collide once the pair is allowed
    // again.
    Get<Rigidbody2D>(box)->SetGravityScale(0);
    w.Steps(5);
    EXPECT_TRUE(Messages2D().empty());
    // The pair was added as (a, b) and is removed as (b, a), so the order of the two colliders
    // must not matter.
    manager->IgnoreCollision(b, a, false);
    EXPECT_EQ(manager->GetIgnoredPairCount(), 0u);
    w.Steps(1);
    EXPECT_EQ(Count("Box", "OnCollisionEnter2D"), 1);
    EXPECT_EQ(Count("Ground", "OnCollisionEnter2D"), 1);

    // Same collider twice or a null collider: nothing.
    manager->IgnoreCollision(a, a, true);
    manager->IgnoreCollision(a, nullptr, true);
    EXPECT_EQ(manager->GetIgnoredPairCount(), 0u);
    // A deactivated collider loses its pairs.
    manager->IgnoreCollision(a, b, true);
    box->SetActive(false);
    EXPECT_EQ(manager->GetIgnoredPairCount(), 0u);
    box->SetActive(true);
}

TEST(Physics2DFilter, LayerMatrixIsReadAsEntryAThenBitB)
{
    World2D w;
    w.settings->m_LayerCollisionMatrix.assign(3, 0xFFFFFFFFu);
    // Entry 1 becomes 0xFFFFFFFB while entry 2 keeps bit 1 set. Asking for (1, 2) thus finds the
    // pair ignored and asking for (2, 1) doesn't, so a one-sided matrix isn't mirrored by the
    // consistency check.
    w.settings->m_LayerCollisionMatrix[1] &= ~(1u << 2);
    w.settings->CheckConsistency(); // a short matrix is padded with every bit set
    ASSERT_EQ(w.settings->m_LayerCollisionMatrix.size(), 32u);
    EXPECT_EQ(w.settings->m_LayerCollisionMatrix[31], 0xFFFFFFFFu);
    EXPECT_TRUE(w.settings->GetIgnoreLayerCollision(1, 2));
    EXPECT_FALSE(w.settings->GetIgnoreLayerCollision(2, 1));
    LogCapture log;
    // A layer number past 31 gives false and one log line, instead of a read past the 32 entries.
    EXPECT_FALSE(w.settings->GetIgnoreLayerCollision(32, 0));
    EXPECT_EQ(log.Count("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"), 1u);

    w.settings->SetIgnoreLayerCollision(8, 9, true);
    GameObject* ground = w.Make("Ground", kStaticBox, 0, 0);
    ground->SetLayer(8);
    GameObject* box = w.Make("Box", kBodyBox, 0, 3);
    box->SetLayer(9);
    w.Steps(60);
    EXPECT_TRUE(Messages2D().empty());
    // An empty log could also mean that the box never got there. A height below 0 shows that it
    // fell through the ground.
    EXPECT_LT(Get<Rigidbody2D>(box)->GetPosition().y, 0.0f);
}
TEST(Physics2DContacts, StopRuleSkipsTheRestOfARecordAfterADisableOrDeactivate)
{
    // A destroy is refused during the dispatch, so the callbacks change the world by disabling the
    // trigger's collider or deactivating its game object.
    for (bool deactivate : {false, true})
        for (bool stop : {false, true})
        {
            SCOPED_TRACE(std::string(deactivate ? "deactivate" : "disable") +
                         (stop ? ", stop on" : ", stop off"));
            World2D w;
            w.settings->m_ChangeStopsCallbacks = stop;
            GameObject* gate = w.Make("Gate", kStaticBox, 0, 0);
            Get<BoxCollider2D>(gate)->SetIsTrigger(true);
            w.Make("Faller", kBodyBox, 0, 2);
            // The lambda captures nothing, so the gate and the mode reach it through statics. They
            // are set again in each pass because each pass makes a new gate.
            static GameObject* s_Gate;
            static bool s_Deactivate;
            s_Gate = gate;
            s_Deactivate = deactivate;
            Recorder2D::s_OnMessage = [](Recorder2D&, const char* message)
            {
                if (std::strcmp(message, "OnTriggerEnter2D") != 0)
                    return;
                if (s_Deactivate)
                    s_Gate->SetActive(false);
                else
                    s_Gate->QueryComponent<BoxCollider2D>()->SetEnabled(false);
            };
            w.Steps(60);
            // The callback is static and outlives this world, so it has to be cleared or it would
            // act on messages of later passes and tests.
            Recorder2D::s_OnMessage = nullptr;
            // One trigger record has two receivers. With the stop rule on, the change made by the
            // first skips the second, giving 1, otherwise both are called, giving 2. The sum is
            // tested so that the result doesn't depend on which side is called first.
            EXPECT_EQ(Count("Gate", "OnTriggerEnter2D") + Count("Faller", "OnTriggerEnter2D"), stop ? 1 : 2);
            // The record went with the collider: no exit follows.
            EXPECT_EQ(Count("Gate", "OnTriggerExit2D") + Count("Faller", "OnTriggerExit2D"), 0);
            gate->SetActive(true);
        }
}

TEST(Physics2DContacts, DisabledColliderDropsItsRecordWithoutExit)
{
    World2D w;
    GameObject* ground = w.Make("Ground", kStaticBox, 0, 0);
    Get<BoxCollider2D>(ground)->SetSize(Vector2f(20, 1));
    GameObject* box = w.Make("Box", kBodyBox, 0, 1.2f);
    w.Steps(20);
    ASSERT_EQ(Count("Box", "OnCollisionEnter2D"), 1);
    Get<BoxCollider2D>(box)->SetEnabled(false);
    w.Steps(5);
    EXPECT_EQ(Count("Box", "OnCollisionExit2D"), 0);
    // This pair is the only one in the world, so a count of 0 shows that its record is gone and
    // not just silent.
    EXPECT_EQ(GetPhysics2DWorld()->GetListener().GetRecordCount(), 0u);
}

TEST(Physics2DTriggers, NoTriggerStayWhileTheBodySleeps)
{
    World2D w;
    GameObject* ground = w.Make("Ground", kStaticBox, 0, 0);
    Get<BoxCollider2D>(ground)->SetSize(Vector2f(20, 1));
    GameObject* zone = w.Make("Zone", kStaticBox, 0, 1);
    // The zone spans y 0 to 2 and x -2 to 2. The box comes to rest at y 1.0, wholly inside it, so
    // there is one enter and no exit.
    Get<BoxCollider2D>(zone)->SetSize(Vector2f(4, 2));
    Get<BoxCollider2D>(zone)->SetIsTrigger(true);
    GameObject* box = w.Make("Box", kBodyBox, 0, 1.2f);
    w.Steps(200);
    ASSERT_TRUE(Get<Rigidbody2D>(box)->IsSleeping());
    const int stays = Count("Zone", "OnTriggerStay2D");
    EXPECT_GT(stays, 0);
    w.Steps(20);
    EXPECT_EQ(Count("Zone", "OnTriggerStay2D"), stays);
    EXPECT_EQ(Count("Zone", "OnTriggerEnter2D"), 1);
    EXPECT_EQ(Count("Zone", "OnTriggerExit2D"), 0);

    // Gravity (0, 0) leaves it asleep; another gravity wakes it.
    w.settings->SetGravity(Vector2f(0, 0));
    EXPECT_TRUE(Get<Rigidbody2D>(box)->IsSleeping());
    w.settings->SetGravity(Vector2f(0, -5));
    EXPECT_FALSE(Get<Rigidbody2D>(box)->IsSleeping());
}
