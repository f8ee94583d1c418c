/*
 * Drives repeating invokes on a script component by advancing a simulated world frame by frame and
 * counting the recorded calls of its Ping method. Each test schedules through InvokeRepeating,
 * steps time with World::Frame, and then compares the call count with what the IsInvoking queries
 * report. The fixture supplies a fresh object, behaviour and empty call record per test, so counts
 * start from zero.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/objects/GameObject.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/RepeatingInvoke.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"
#include "engine/scripting/tests/behaviour/BehaviourTestSupport.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Runtime.h"

using namespace bhtest;

namespace
{
class RepeatingInvokeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Go = NewGameObject("Invoker");
        m_Behaviour = AddScript(*m_Go, "Receiver");
        // Cleared last, so calls recorded while the script was being added do not count.
        ClearCalls();
    }
    void TearDown() override { DestroyGameObject(m_Go); }
    size_t Pings() const { return CallsWith("Receiver.Ping").size(); }
    // As a member it outlives TearDown, so the object is destroyed while the world still exists.
    World m_World;
    GameObject* m_Go = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
};
} // namespace

TEST_F(RepeatingInvokeTest, RateZeroCallsOnceAfterTheDelay)
{
    InvokeRepeating(*m_Behaviour, "Ping", 0.15f, 0.0f);
    EXPECT_TRUE(IsInvokingByName(*m_Behaviour, "Ping"));
    EXPECT_TRUE(IsInvokingAny(*m_Behaviour));
    m_World.Frame(0.1f);
    EXPECT_EQ(Pings(), 0u);
    // Time reaches about 0.2, past the 0.15 delay; the first frame stopped at 0.1.
    m_World.Frame(0.1f);
    EXPECT_EQ(Pings(), 1u);
    for (int i = 0; i < 5; ++i)
        m_World.Frame(0.1f);
    EXPECT_EQ(Pings(), 1u);
    EXPECT_FALSE(IsInvokingAny(*m_Behaviour));
}

TEST_F(RepeatingInvokeTest, RepeatsUntilCancelledByExactName)
{
    InvokeRepeating(*m_Behaviour, "Ping", 0.0f, 0.5f);
    for (int i = 0; i < 10; ++i)
        m_World.Frame(0.1f);
    const size_t after = Pings();
    // Ten frames cover about one second at a 0.5 interval; a lower bound avoids depending on how
    // float sums fall at the boundary.
    EXPECT_GE(after, 2u);
    CancelInvokeByName(*m_Behaviour, "ping"); // letter case differs: nothing cancelled
    EXPECT_TRUE(IsInvokingByName(*m_Behaviour, "Ping"));
    EXPECT_FALSE(IsInvokingByName(*m_Behaviour, "ping"));
    CancelInvokeByName(*m_Behaviour, "Ping");
    EXPECT_FALSE(IsInvokingAny(*m_Behaviour));
    for (int i = 0; i < 10; ++i)
        m_World.Frame(0.1f);
    EXPECT_EQ(Pings(), after);
}

TEST_F(RepeatingInvokeTest, CancelAllAndMissingMethods)
{
    InvokeRepeating(*m_Behaviour, "Ping", 0.0f, 0.2f);
    InvokeRepeating(*m_Behaviour, "NoSuchMethod", 0.0f, 0.0f);
    m_World.Frame(0.1f);
    CancelAllInvokes(*m_Behaviour);
    EXPECT_FALSE(IsInvokingAny(*m_Behaviour));
    // A method that takes parameters is not called.
    InvokeRepeating(*m_Behaviour, "TakeInt", 0.0f, 0.0f);
    m_World.Frame(0.1f);
    EXPECT_TRUE(CallsWith("TakeInt").empty());
}

TEST_F(RepeatingInvokeTest, TooSmallRateRaisesAndSchedulesNothing)
{
    // The limit itself, 0.00001, is rejected too, while exactly zero is valid and means a single
    // call.
    const float rates[] = {0.000001f, 0.00001f, -1.0f};
    for (float rate : rates)
    {
        try
        {
            InvokeRepeating(*m_Behaviour, "Ping", 0.0f, rate);
            // Non-fatal, so the remaining rates are still tried.
            ADD_FAILURE() << "no exception for rate " << rate;
        }
        catch (const rt::ManagedException& e)
        {
            EXPECT_EQ(e.Message(), "Invoke repeat rate has to be larger than 0.00001F)");
            EXPECT_STREQ(rt::ClassGetName(e.GetClass()), "TorvoException");
            // The result code of the engine exception's constructors (E_POINTER).
            EXPECT_EQ(static_cast<rt::Exception*>(e.Get())->m_hresult, static_cast<int32_t>(0x80004003u));
        }
    }
    EXPECT_FALSE(IsInvokingAny(*m_Behaviour));
}
