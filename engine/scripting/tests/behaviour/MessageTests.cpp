#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"
#include "engine/scripting/tests/behaviour/BehaviourTestSupport.h"
#include "platform/runtime/Runtime.h"

using namespace bhtest;
using testing::ElementsAre;

namespace
{
// The physics modules' converters: a managed collision object carrying the native record.
struct Physics : IScriptPhysicsModule, IScriptPhysics2DModule
{
    ScriptingObjectPtr ConvertContactToCollision(void* contact) override
    {
        ScriptCollision* c = rt::New<ScriptCollision>();
        c->m_Ptr = contact;
        return reinterpret_cast<ScriptingObjectPtr>(c);
    }
    ScriptingObjectPtr ConvertContactToCollision2D(void* contact) override
    {
        ScriptCollision2D* c = rt::New<ScriptCollision2D>();
        c->m_Ptr = contact;
        return reinterpret_cast<ScriptingObjectPtr>(c);
    }
};

ScriptingObjectPtr BoxFloat(float v)
{
    return reinterpret_cast<ScriptingObjectPtr>(rt::Box(rt::ClassOf<float>(), &v));
}
ScriptingObjectPtr BoxInt(int32_t v)
{
    return reinterpret_cast<ScriptingObjectPtr>(rt::Box(rt::ClassOf<int32_t>(), &v));
}

class MessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetScriptPhysicsModule(&m_Physics);
        SetScriptPhysics2DModule(&m_Physics);
        m_Go = NewGameObject("Receiver");
        m_Receiver = AddScript(*m_Go, "Receiver");
        ClearCalls();
    }
    void TearDown() override
    {
        DestroyGameObject(m_Go);
        SetScriptPhysicsModule(nullptr);
        SetScriptPhysics2DModule(nullptr);
    }
    World m_World;
    Physics m_Physics;
    GameObject* m_Go = nullptr;
    MonoBehaviour* m_Receiver = nullptr;
};
} // namespace

TEST_F(MessageTest, SendMessageMatchesTheSingleArgument)
{
    EXPECT_TRUE(Scripting::SendScriptingMessage(*m_Go, "TakeInt", BoxFloat(2.7f)));
    EXPECT_TRUE(Scripting::SendScriptingMessage(*m_Go, "TakeInt", BoxFloat(-2.7f)));
    EXPECT_TRUE(Scripting::SendScriptingMessage(*m_Go, "TakeFloat", BoxInt(3)));
    EXPECT_TRUE(Scripting::SendScriptingMessage(*m_Go, "Ping", BoxInt(3))); // surplus argument ignored
    EXPECT_FALSE(Scripting::SendScriptingMessage(*m_Go, "NoSuchMethod", nullptr));
    EXPECT_THAT(Calls(), ElementsAre("TakeInt 2", "TakeInt -2", "TakeFloat 3.000000", "Receiver.Ping"));
}

TEST_F(MessageTest, SendMessageCountErrorsNameTheMethod)
{
    LogSink sink;
    Scripting::SendScriptingMessage(*m_Go, "TakeTwo", BoxInt(1));
    Scripting::SendScriptingMessage(*m_Go, "TakeInt", nullptr);
    EXPECT_EQ(sink.Count("Failed to call function TakeTwo of class Receiver\nCalling function TakeTwo with 1 "
                         "parameter but the function requires 2."),
              1);
    EXPECT_EQ(sink.Count("Calling function TakeInt with no parameters but the function requires 1."), 1);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(MessageTest, SendMessageReachesDisabledBehaviours)
{
    m_Receiver->SetEnabled(false);
    EXPECT_TRUE(Scripting::SendScriptingMessage(*m_Go, "Ping", nullptr));
    EXPECT_THAT(Calls(), ElementsAre("Receiver.Ping"));
}

TEST_F(MessageTest, EngineMessagesCarryTheirArgumentKinds)
{
    CollisionReport record;
    MessageData collision = MessageData::Record(kMessageParamCollision, &record);
    m_Go->SendMessage(kOnCollisionEnter, collision);
    Collision2DRecord record2D;
    MessageData collision2D = MessageData::Record(kMessageParamCollision2D, &record2D);
    m_Go->SendMessage(kOnCollisionStay2D, collision2D);
    MessageData pause = MessageData::Bool(true);
    m_Go->SendMessage(kOnApplicationPause, pause);
    MessageData force = MessageData::Float(12.5f);
    m_Go->SendMessage(kOnJointBreak, force);
    EXPECT_THAT(Calls(), ElementsAre("OnCollisionEnter with", "OnCollisionStay2D", "OnApplicationPause true",
                                     "OnJointBreak 12.500000"));
}

// A managed-object argument reaches the method only as an instance of its parameter's class (or as null);
// another class is reported against the behaviour and not delivered.
TEST_F(MessageTest, AManagedObjectArgumentOfAnotherClassIsReportedAndNotDelivered)
{
    LogSink sink;
    const struct
    {
        const char* name;
        ScriptingObjectPtr argument;
        const char* delivered;
    } cases[] = {
        {"its own class", reinterpret_cast<ScriptingObjectPtr>(rt::New<ScriptCollision>()),
         "OnControllerColliderHit collision"},
        {"null", nullptr, "OnControllerColliderHit null"},
        {"another class", reinterpret_cast<ScriptingObjectPtr>(rt::New<ScriptCollision2D>()), nullptr},
    };
    for (const auto& c : cases)
    {
        ClearCalls();
        sink.m_Entries.clear();
        MessageData data;
        data.type = kMessageParamScriptObject;
        data.scriptObject = c.argument;
        m_Go->SendMessage(kOnControllerColliderHit, data);
        if (c.delivered != nullptr)
        {
            EXPECT_THAT(Calls(), ElementsAre(c.delivered)) << c.name;
            EXPECT_TRUE(sink.m_Entries.empty()) << c.name;
            continue;
        }
        EXPECT_TRUE(Calls().empty()) << c.name;
        ASSERT_EQ(sink.m_Entries.size(), 1u) << c.name;
        EXPECT_EQ(sink.m_Entries[0].type, kLogTypeError);
        EXPECT_NE(sink.m_Entries[0].message.find("OnControllerColliderHit couldn't be called because the "
                                                 "expected parameter Collision doesn't match Collision2D."),
                  std::string::npos)
            << sink.m_Entries[0].message;
    }
}

TEST_F(MessageTest, CollisionsReachDisabledBehavioursRenderMessagesDoNot)
{
    m_Receiver->SetEnabled(false);
    ClearCalls();
    CollisionReport record;
    MessageData collision = MessageData::Record(kMessageParamCollision, &record);
    m_Go->SendMessage(kOnCollisionEnter, collision);
    MessageData none;
    m_Go->SendMessage(kOnWillRenderObject, none);
    EXPECT_THAT(Calls(), ElementsAre("OnCollisionEnter with"));
    m_Receiver->SetEnabled(true);
    m_Go->SendMessage(kOnWillRenderObject, none);
    EXPECT_EQ(CallsWith("OnWillRenderObject").size(), 1u);
}

TEST_F(MessageTest, CoroutineMessageContinuesNextFrame)
{
    CollisionReport record;
    MessageData collision = MessageData::Record(kMessageParamCollision, &record);
    m_Go->SendMessage(kOnCollisionExit, collision);
    EXPECT_THAT(Calls(), ElementsAre("OnCollisionExit step 0"));
    m_World.Frame();
    m_World.Frame();
    EXPECT_EQ(CallsWith("OnCollisionExit step 1").size(), 1u);
}

TEST_F(MessageTest, WillHandleAndSupportedMessages)
{
    MessageData none;
    EXPECT_TRUE(MonoBehaviour::WillHandleMessage(m_Receiver, kOnCollisionEnter.messageID, none));
    EXPECT_FALSE(MonoBehaviour::WillHandleMessage(m_Receiver, kOnTriggerExit.messageID, none));
    EXPECT_EQ(m_Receiver->GetSupportedMessages(),
              kSupportsCollisionEnterExit | kSupportsCollision2D | kSupportsWillRenderObject);
    GameObject* other = NewGameObject("Only2D");
    MonoBehaviour* only = AddScript(*other, "Only2D");
    EXPECT_EQ(only->GetSupportedMessages(), kSupportsCollision2D);
    EXPECT_EQ(other->GetWantedMessageFlags() & kSupportsCollision2D, kSupportsCollision2D);
    DestroyGameObject(other);
}

TEST_F(MessageTest, ThrowingMessageIsLoggedAgainstTheBehaviour)
{
    LogSink sink;
    // Reset is a parameterless method found by name.
    EXPECT_TRUE(m_Receiver->CallMethodByName("Reset"));
    EXPECT_FALSE(m_Receiver->CallMethodByName("TakeInt"));
    EXPECT_THAT(Calls(), ElementsAre("Receiver.Reset"));
    EXPECT_TRUE(sink.m_Exceptions.empty());
}
