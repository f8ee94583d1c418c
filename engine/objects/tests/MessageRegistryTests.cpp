#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/objects/DependentList.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/tests/ObjectsTestSupport.h"

using namespace objects_test;

TEST(MessageRegistry, IdsFollowTheByteOrderOfTheNames)
{
    struct Case
    {
        const EngineMessage* message;
        int32_t id;
    };
    // The expected IDs, as the message table lists them.
    const Case cases[] = {
        {&kOnTriggerEnter, 64},
        {&kOnTriggerExit, 66},
        {&kOnTriggerStay, 68},
        {&kOnCollisionEnter, 17},
        {&kOnCollisionExit, 19},
        {&kOnCollisionStay, 21},
        {&kOnCollisionEnter2D, 18},
        {&kOnCollisionExit2D, 20},
        {&kOnCollisionStay2D, 22},
        {&kOnTriggerEnter2D, 65},
        {&kOnTriggerExit2D, 67},
        {&kOnTriggerStay2D, 69},
        {&kOnJointBreak2D, 44},
        {&kOnJointBreak, 43},
        {&kOnTransformChanged, 61},
        {&kOnBeforeTransformParentChanged, 9},
        {&kOnTransformParentChanged, 63},
        {&kOnTransformChildrenChanged, 62},
        {&kOnParticleCollision, 49},
        {&kOnParticleTrigger, 50},
        {&kOnDidModifyMeshValidity, 35},
        {&kOnDidModifyMeshDelete, 34},
        {&kOnDidModifyMeshBounds, 33},
        {&kOnDidModifyMesh, 32},
        {&kOnLayersChanged, 45},
        {&kOnDestroyedComponent, -1},
        {&kOnDidAddComponent, 25},
        {&kOnDidRemoveComponent, 37},
        {&kOnBecameVisible, 8},
        {&kOnBecameInvisible, 7},
        {&kOnWillRenderObject, 70},
        {&kOnPreCull, 54},
        {&kOnPostRender, 53},
        {&kOnPreRender, 55},
        {&kOnControllerColliderHit, 24},
        {&kOnAnimatorMove, 2},
        {&kOnAnimatorMoveBuiltin, 3},
        {&kOnAnimatorIK, 1},
        {&kForceRecreateCollider, 0},
        {&kOnServerInitialized, 58},
        {&kOnPlayerConnected, 51},
        {&kOnConnectedToServer, 23},
        {&kOnPlayerDisconnected, 52},
        {&kOnDisconnectedFromServer, 40},
        {&kOnFailedToConnect, 41},
        {&kOnFailedToConnectToMasterServer, 42},
        {&kOnDisconnectedFromMasterServer, 39},
        {&kOnMasterServerEvent, 47},
        {&kOnLevelWasLoaded, 46},
        {&kOnApplicationPause, 5},
        {&kOnApplicationFocus, 4},
        {&kOnApplicationQuit, 6},
        {&kOnTerrainChanged, 60},
        {&kOnDidModifyAnimatorController, 28},
        {&kOnDidModifyMotion, 36},
        {&kOnDidDeleteMotion, 27},
        {&kOnDidVelocityChange, 38},
        {&kOnDidModifyAvatar, 30},
        {&kOnRectTransformRemoved, 57},
        {&kOnDidModifyAudioMixer, 29},
        {&kOnChangeAudioMixerFloat, 14},
        {&kOnChangeAudioMixerMute, 15},
        {&kOnChangeAudioMixerSolo, 16},
        {&kOnChangeAudioMixerBypassGroupEffects, 12},
        {&kOnChangeAudioMixerBypassSingleEffect, 13},
        {&kOnRectTransformDimensionsChange, 56},
        {&kOnMovieEvent, 48},
        {&kOnCanvasGroupChanged, 10},
        {&kOnCanvasHierarchyChanged, 11},
        {&kOnDidDeleteBillboard, 26},
        {&kOnDidModifyBillboardBounds, 31},
        {&kOnSetPolygon2D, 59},
    };
    size_t declared = 0;
    for (EngineMessage* m = GetFirstDeclaredMessage(); m != nullptr; m = m->next)
        ++declared;
    EXPECT_EQ(declared, sizeof(cases) / sizeof(cases[0]));

    const MessageRegistry* registry = GetMessageRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->GetMessageCount(), 71);
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.message->messageID, c.id) << c.message->name;
        if (c.id >= 0)
        {
            EXPECT_STREQ(registry->GetMessageName(c.id), c.message->name);
            EXPECT_EQ(registry->FindMessageID(c.message->name), c.id);
            EXPECT_EQ(registry->GetParameterCode(c.id), c.message->parameterCode);
        }
    }
    EXPECT_EQ(registry->FindMessageID("OnDestroyedComponent"), -1);
    EXPECT_EQ(registry->GetMessage(71), nullptr);
}

namespace
{
// A declaration list of its own for a registry made in the test.
struct Declarations
{
    std::vector<EngineMessage> messages;
    EngineMessage* Link()
    {
        for (size_t i = 0; i + 1 < messages.size(); ++i)
            messages[i].next = &messages[i + 1];
        messages.back().next = nullptr;
        return &messages[0];
    }
};

void RecordingHandler(Object* receiver, int32_t messageID, MessageData&)
{
    CallLog().push_back(
        CallRecord{receiver != nullptr ? receiver->GetInstanceID() : 0, 0, "Local", messageID});
}
} // namespace

TEST(MessageRegistry, ConflictingDeclarationsAreReportedAndTheFirstStays)
{
    Declarations d;
    d.messages = {
        {"Zeta", nullptr, -1, 0, 0, nullptr},
        {"Alpha", nullptr, -1, 100000, 1, nullptr},
        {"Alpha", nullptr, -1, 100001, 1, nullptr},         // other parameter
        {"Alpha", "NetworkPlayer", -1, 100000, 1, nullptr}, // other script type
        {"Alpha", nullptr, -1, 100000, 4, nullptr},         // other options
        {"Hidden", nullptr, -1, 0, 2, nullptr},
        {"AlphaBeta", nullptr, -1, 0, 0, nullptr},
    };
    LogCapture log;
    MessageRegistry registry;
    registry.Initialize(d.Link());
    EXPECT_EQ(
        log.Count("There are conflicting definitions of the message: Alpha. The parameter of one message has "
                  "to be the same across all definitions of that message."),
        2u);
    EXPECT_EQ(log.Count("There are conflicting options of the message: Alpha"), 1u);

    EXPECT_EQ(registry.GetMessageCount(), 3);
    // A prefix sorts first.
    EXPECT_EQ(registry.FindMessageID("Alpha"), 0);
    EXPECT_EQ(registry.FindMessageID("AlphaBeta"), 1);
    EXPECT_EQ(registry.FindMessageID("Zeta"), 2);
    EXPECT_EQ(registry.GetParameterCode(0), 100000);
    EXPECT_EQ(registry.GetMessage(0)->options, 1);
    // Every declaration of an indexed name gets its ID; the unindexed one keeps -1.
    EXPECT_EQ(d.messages[2].messageID, 0);
    EXPECT_EQ(d.messages[5].messageID, -1);
}

TEST(MessageRegistry, BitTableFollowsHandlersDefaultHandlersAndParameterCodes)
{
    Declarations d;
    d.messages = {
        {"Engine", nullptr, -1, 0, 0, nullptr},       // 0: engine classes only
        {"Script", nullptr, -1, 0, 1, nullptr},       // 1: also for scripts
        {"WithInt", nullptr, -1, 100000, 1, nullptr}, // 2
    };
    MessageRegistry registry;
    registry.Initialize(d.Link());
    ASSERT_EQ(registry.FindMessageID("WithInt"), 2);

    dynamic_array<ClassMessageHandlers> table(kMemBaseObject);
    table.resize_initialized(4);
    table[1].SetHandler(0, &RecordingHandler, 0);
    table[1].SetHandler(2, &RecordingHandler, 100000);
    table[2].SetHandler(2, &RecordingHandler, 100001); // disagrees with the message
    table[3].SetDefaultHandler(&RecordingHandler, nullptr);

    LogCapture log;
    registry.BuildBitTable(table);
    EXPECT_EQ(
        log.Count("The message: WithInt in the class with classID: 2 uses a parameter type that is different "
                  "from the message's parameter type: 100001 != 100000."),
        1u);
    EXPECT_EQ(registry.GetClassCount(), 4);

    const bool expected[4][3] = {
        {false, false, false}, // class 0: nothing
        {true, false, true},   // class 1: its two handlers
        {false, false, false}, // class 2: lost the message
        {false, true, true},   // class 3: the default handler takes the script messages only
    };
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t m = 0; m < 3; ++m)
            EXPECT_EQ(registry.HasMessageBit(c, m), expected[c][m]) << c << "/" << m;
    EXPECT_FALSE(registry.HasMessageBit(4, 0));
    EXPECT_FALSE(registry.HasMessageBit(0, 3));

    CallLog().clear();
    MessageData data;
    registry.Deliver(nullptr, 3, 1, data);
    registry.Deliver(nullptr, 2, 2, data); // bit clear: not delivered
    ASSERT_EQ(CallLog().size(), 1u);
    EXPECT_EQ(CallLog()[0].value, 1);

    // A message switched off for one class is not delivered to it, the neighbours keep theirs, and
    // switching it back on restores the handler.
    registry.SetMessageEnabled(1, 2, false);
    EXPECT_FALSE(registry.HasMessageBit(1, 2));
    EXPECT_TRUE(registry.HasMessageBit(1, 0));
    EXPECT_TRUE(registry.HasMessageBit(3, 2));
    CallLog().clear();
    registry.Deliver(nullptr, 1, 2, data);
    EXPECT_TRUE(CallLog().empty());
    registry.SetMessageEnabled(1, 2, true);
    registry.Deliver(nullptr, 1, 2, data);
    EXPECT_EQ(CallLog().size(), 1u);
    registry.SetMessageEnabled(4, 0, true); // outside the table: ignored
    registry.SetMessageEnabled(0, 3, true);
    EXPECT_FALSE(registry.HasMessageBit(4, 0));
    EXPECT_FALSE(registry.HasMessageBit(0, 3));
}

TEST(MessageRegistry, WrongParameterCodeForARealMessageLosesIt)
{
    MessageRegistry registry;
    registry.Initialize(GetFirstDeclaredMessage());
    dynamic_array<ClassMessageHandlers> table(kMemBaseObject);
    table.resize_initialized(kTestComponentID + 1);
    table[kTestComponentID].SetHandler(kOnTriggerEnter.messageID, &RecordingHandler, kMessageParamCollision);
    LogCapture log;
    registry.BuildBitTable(table);
    EXPECT_EQ(
        log.Count("The message: OnTriggerEnter in the class with classID: 1001 uses a parameter type that is "
                  "different from the message's parameter type: 100004 != 56."),
        1u);
    EXPECT_FALSE(registry.HasMessageBit(kTestComponentID, kOnTriggerEnter.messageID));
}

TEST(MessageRegistry, EngineTablesInheritHandlersAndGiveScriptsTheirMessages)
{
    const MessageRegistry& registry = *GetMessageRegistry();
    const int32_t layers = kOnLayersChanged.messageID;
    EXPECT_TRUE(registry.HasMessageBit(kTestComponentID, layers));
    EXPECT_TRUE(registry.HasMessageBit(kDerivedTestComponentID, layers)); // inherited
    EXPECT_FALSE(registry.HasMessageBit(kSilentComponentID, layers));
    EXPECT_FALSE(registry.HasMessageBit(kClassComponent, layers));

    // The script class's default handler: every message with option 0x1, none without.
    for (int32_t m = 0; m < registry.GetMessageCount(); ++m)
        EXPECT_EQ(registry.HasMessageBit(114, m), registry.GetMessage(m)->HasOption(kSendToScripts))
            << registry.GetMessageName(m);

    TestScriptBehaviour* script = CreateObjectOfClass<TestScriptBehaviour>();
    script->m_HandlesMessages = false;
    EXPECT_FALSE(registry.WillHandleMessage(script, 114, kOnApplicationQuit.messageID));
    script->m_HandlesMessages = true;
    EXPECT_TRUE(registry.WillHandleMessage(script, 114, kOnApplicationQuit.messageID));
    EXPECT_FALSE(registry.WillHandleMessage(script, 114, layers));

    CallLog().clear();
    MessageData data;
    SendMessageToObject(script, kOnApplicationQuit, data);
    SendMessageToObject(script, kOnLayersChanged, data);
    ASSERT_EQ(CallLog().size(), 1u);
    EXPECT_EQ(CallLog()[0].what, "Default");
    EXPECT_EQ(CallLog()[0].value, kOnApplicationQuit.messageID);
    Object::DeleteInstance(script);
}

TEST(MessageData, CarriesEachKindOfArgument)
{
    EXPECT_EQ(MessageData::Int(-7).GetInt(), -7);
    EXPECT_EQ(MessageData::Int(-7).type, kMessageParamInt);
    EXPECT_TRUE(MessageData::Bool(true).GetBool());
    EXPECT_FALSE(MessageData::Bool(false).GetBool());
    EXPECT_EQ(MessageData::Float(2.5f).GetFloat(), 2.5f);
    int record = 3;
    EXPECT_EQ(MessageData::Record(100005, &record).GetRecord(), &record);
}

TEST(DependentList, LinksListsAndRemovals)
{
    TestAsset* owner = CreateObjectOfClass<TestAsset>();
    TestAsset* a = CreateObjectOfClass<TestAsset>();
    TestAsset* b = CreateObjectOfClass<TestAsset>();
    DependentList list(owner);
    DependentLink linkA(a);
    DependentLink linkB(b);
    list.Add(linkA);
    list.Add(linkB);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(linkB.index, 1);

    // Removing the first moves the last into its place.
    linkA.Unlink();
    EXPECT_FALSE(linkA.IsLinked());
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(linkB.index, 0);
    EXPECT_EQ(list.GetPartnerOwner(0), b);

    // Adding an end that is linked elsewhere moves it.
    DependentList other(owner);
    other.Add(linkB);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(linkB.list, &other);

    // Two lists linked both ways; clearing one detaches the other's entry.
    DependentList x(a);
    DependentList y(b);
    DependentList::LinkBothWays(x, y);
    list.Add(linkA);
    DependentList::LinkBothWays(list, y);
    EXPECT_EQ(y.GetCount(), 2);
    EXPECT_EQ(y.GetPartnerOwner(0), a);
    EXPECT_EQ(y.GetPartnerOwner(1), owner);
    x.Clear();
    EXPECT_EQ(y.GetCount(), 1);
    EXPECT_EQ(y.GetPartnerOwner(0), owner);
    list.Clear();
    EXPECT_EQ(y.GetCount(), 0);
    EXPECT_FALSE(linkA.IsLinked());

    Object::DeleteInstance(owner);
    Object::DeleteInstance(a);
    Object::DeleteInstance(b);
}

TEST(DependentList, DependentsUnlinkingDuringDeliveryDoNotStopTheOthers)
{
    TestAsset* owner = CreateObjectOfClass<TestAsset>();
    std::vector<TestComponent*> dependents;
    std::vector<std::unique_ptr<DependentLink>> links;
    DependentList list(owner);
    for (int i = 0; i < 4; ++i)
    {
        dependents.push_back(CreateObjectOfClass<TestComponent>());
        links.push_back(std::make_unique<DependentLink>(dependents.back()));
        list.Add(*links.back());
    }
    // The third dependent unlinks itself when it is messaged.
    dependents[2]->m_OnVisible = [&](TestComponent&) { links[2]->Unlink(); };
    CallLog().clear();
    MessageData data;
    list.SendToAll(kOnBecameVisible, data);
    std::vector<int32_t> reached;
    for (const CallRecord& record : CallsOf("Message"))
        reached.push_back(record.instanceID);
    // From the last to the first, each once, although the last entry moved into the unlinked place.
    EXPECT_EQ(reached,
              (std::vector<int32_t>{dependents[3]->GetInstanceID(), dependents[2]->GetInstanceID(),
                                    dependents[1]->GetInstanceID(), dependents[0]->GetInstanceID()}));
    EXPECT_EQ(list.GetCount(), 3);
    links.clear();
    for (TestComponent* dependent : dependents)
        Object::DeleteInstance(dependent);
    Object::DeleteInstance(owner);
}
