// The event described in the scene: its class found by name, its parameter list kept in step with the
// class's constructor by position, the arguments built from the typed entries, and the fresh event each
// send delivers on the bus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/EventDescription.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
// Follows an EventDescription from a type name and stored entries to an event arriving on the
// EventManager. A test calls Set, then has GetParameters align the entries, BuildArguments box
// their values, or Send deliver the event. EventProbe listens for three event classes and turns
// what arrives into text in this list. The list, the kept event pointers and the log lines outlive
// a test, so SetUp clears them before adding the listeners, and TearDown takes the listeners off
// again.
std::vector<std::string> g_received;
// Kept to compare addresses, which shows whether two sends delivered the same object.
std::vector<rt::Object*> g_events;

struct EventProbe : rt::Object
{
    // All four numbers go into one text in constructor order, so an argument landing in the wrong
    // position changes the string.
    void OnProgress(RankProgressEvent* e)
    {
        g_events.push_back(e);
        g_received.push_back("progress " + std::to_string(e->rank) + " " + std::to_string(e->points) + " " +
                             std::to_string(e->pointsNeeded) + " " + std::to_string(e->overflow));
    }
    void OnAdState(AdStateEvent* e)
    {
        // A null id is written as "null" instead of being converted, so an unset text would show
        // up as a readable mismatch.
        g_received.push_back("ad " +
                             (e->placementId ? rt::StringToUtf8(e->placementId) : std::string("null")) + " " +
                             std::to_string(e->state));
    }
    void OnExploded(PartExplodedEvent* e)
    {
        g_events.push_back(e);
        g_received.push_back("exploded");
    }
};

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

class EventDescriptionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // The initialiser of a static local runs once per process, so the probe class is
        // registered on the first SetUp and before any probe is created.
        static const bool registered = []
        {
            rt::ClassBuilder<EventProbe>(rt::ImageGetOrCreate("EventDescriptionTests.dll"),
                                         "EventDescriptionTests", "EventProbe")
                .TORVO_RT_METHOD(EventProbe, OnProgress)
                .TORVO_RT_METHOD(EventProbe, OnAdState)
                .TORVO_RT_METHOD(EventProbe, OnExploded);
            return true;
        }();
        (void)registered;
        g_received.clear();
        g_events.clear();
        gametest::LogLines().clear();
        m_probe = rt::NewObject<EventProbe>();
        EventManager::AddListener<RankProgressEvent>(
            EventManager::Handler<RankProgressEvent, &EventProbe::OnProgress>(m_probe));
        EventManager::AddListener<AdStateEvent>(
            EventManager::Handler<AdStateEvent, &EventProbe::OnAdState>(m_probe));
        EventManager::AddListener<PartExplodedEvent>(
            EventManager::Handler<PartExplodedEvent, &EventProbe::OnExploded>(m_probe));
        m_description = rt::NewObject<EventDescription>();
        m_description->Ctor();
    }
    void TearDown() override
    {
        // Asks Handler again for the same method and probe rather than keeping what was added, so
        // the probe must still be the one from SetUp when this runs.
        EventManager::RemoveListener<RankProgressEvent>(
            EventManager::Handler<RankProgressEvent, &EventProbe::OnProgress>(m_probe));
        EventManager::RemoveListener<AdStateEvent>(
            EventManager::Handler<AdStateEvent, &EventProbe::OnAdState>(m_probe));
        EventManager::RemoveListener<PartExplodedEvent>(
            EventManager::Handler<PartExplodedEvent, &EventProbe::OnExploded>(m_probe));
        gametest::ResetEngine();
    }
    // The entries as "name:type" (type "-" for an entry without one) and their three values.
    std::string Entries(rt::List<EventParameter*>* list)
    {
        std::string text;
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            EventParameter* p = list->get_Item(i);
            // m_typeText is read only when the entry has a declared type. An untouched integer
            // entry reads "rank:Int32=/0/false": empty text, 0, false.
            text += (i ? " " : "") + rt::StringToUtf8(p->m_parameterText) + ":" +
                    (p->m_declaredType ? rt::StringToUtf8(p->m_typeText) : std::string("-")) + "=" +
                    rt::StringToUtf8(p->m_textValue) + "/" + std::to_string(p->m_intValue) + "/" +
                    (p->m_boolValue ? "true" : "false");
        }
        return text;
    }
    // Makes an entry as if stored earlier, with a name and a number but no type; GetParameters has
    // to supply the type.
    static EventParameter* Entry(const char* name, int32_t value)
    {
        auto* p = rt::NewObject<EventParameter>();
        p->Ctor();
        p->m_parameterText = S(name);
        p->m_intValue = value;
        return p;
    }

    EventProbe* m_probe = nullptr;
    EventDescription* m_description = nullptr;
};

TEST_F(EventDescriptionTest, TheTypeNameResolvesAmongTheGameEventsWithOrWithoutTheGameAssembly)
{
    struct Case
    {
        const char* name;
        bool valid;
    };
    // The bare name and the one with the game assembly find the same class, and a version after
    // the assembly does not hinder the match. An empty name is simply invalid and raises nothing.
    const Case cases[] = {
        {"RankProgressEvent", true},
        {"RankProgressEvent, Assembly-CSharp", true},
        {"RankProgressEvent, Assembly-CSharp, Version=1.0.0.0", true},
        {"RankProgressEvent, TorvoEngine", false}, // another assembly has no such event
        {"ObjectCodeEvent", true},                 // a value event is a game type too
        {"NoSuchEvent", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_description->Set(S(c.name), nullptr);
        EXPECT_EQ(m_description->IsValid(), c.valid);
    }
}

TEST_F(EventDescriptionTest, TheParametersFollowTheConstructorByPositionKeepingStoredValues)
{
    // A null list is accepted: GetParameters then makes one entry per constructor parameter, four
    // here, in the constructor's order.
    m_description->Set(S("RankProgressEvent"), nullptr);
    EXPECT_EQ(
        Entries(m_description->GetParameters()),
        "rank:Int32=/0/false points:Int32=/0/false pointsNeeded:Int32=/0/false overflow:Int32=/0/false");

    // The class lost parameters: the stored extras keep their values but lose their type, and the
    // arguments are one per typed entry.
    auto* stored = rt::NewObject<rt::List<EventParameter*>>();
    // Three entries meet a constructor with one parameter. Matching goes by position, not name, so
    // "old" becomes partType and keeps its 4, while the other two stay in the list untyped.
    stored->Add(Entry("old", 4));
    stored->Add(Entry("older", 5));
    stored->Add(Entry("oldest", 6));
    m_description->Set(S("SelectedPartTypeEvent"), stored);
    EXPECT_EQ(Entries(m_description->GetParameters()),
              "partType:Int32=/4/false older:-=/5/false oldest:-=/6/false");
    rt::Array<rt::Object*>* arguments = m_description->BuildArguments();
    // Sending the untyped extras along would give three arguments to a constructor that takes one.
    ASSERT_EQ(arguments->Length(), 1);
    EXPECT_EQ(rt::UnboxValue<int32_t>((*arguments)[0]), 4);

    // The class gained a parameter: the new entry comes with empty values.
    auto* shorter = rt::NewObject<rt::List<EventParameter*>>();
    shorter->Add(Entry("levelIndex", 9));
    m_description->Set(S("LevelIndexEvent"), shorter);
    EXPECT_EQ(Entries(m_description->GetParameters()),
              "levelIndex:Int32=/9/false episodeIndex:Int32=/0/false");
    EXPECT_EQ(m_description->BuildArguments()->Length(), 2);

    // A name that resolves to nothing answers an empty list and leaves the stored one alone.
    m_description->Set(S("NoSuchEvent"), shorter);
    EXPECT_EQ(m_description->GetParameters()->get_Count(), 0);
    // Two, not one: the earlier GetParameters call added episodeIndex to this very list, so the
    // stored list is updated in place.
    EXPECT_EQ(shorter->get_Count(), 2);
}

TEST_F(EventDescriptionTest, EachSendDeliversAFreshEventBuiltFromTheCurrentValues)
{
    m_description->Set(S("RankProgressEvent"), nullptr);
    rt::List<EventParameter*>* entries = m_description->GetParameters();
    // Gives the entries 10, 20, 30 and 40. They are the description's own objects, so editing them
    // changes what the next Send builds.
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        entries->get_Item(i)->m_intValue = 10 * (i + 1);
    m_description->Send();
    // Entry 3 is overflow. Changing it between the sends shows that the arguments are read anew
    // each time, not kept from the first.
    entries->get_Item(3)->m_intValue = -1;
    m_description->Send();
    EXPECT_EQ(g_received, (std::vector<std::string>{"progress 10 20 30 40", "progress 10 20 30 -1"}));
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_NE(g_events[0], g_events[1]);

    // Texts and an event without parameters.
    m_description->Set(S("AdStateEvent"), nullptr);
    // An entry has a text, an integer and a boolean field; the test fills the one that fits the
    // parameter, text for the placement id and integer for the state.
    m_description->GetParameters()->get_Item(0)->m_textValue = S("level_end");
    m_description->GetParameters()->get_Item(1)->m_intValue = 3;
    m_description->Send();
    m_description->Set(S("PartExplodedEvent, Assembly-CSharp"), nullptr);
    m_description->Send();
    EXPECT_EQ(g_received.back(), "exploded");
    // Index 2 because the two progress events came first.
    EXPECT_EQ(g_received[2], "ad level_end 3");
}

TEST_F(EventDescriptionTest, AnUnresolvedTypeSendsNothingAndSaysSoOnceAndAValueEventIsNoGameEvent)
{
    m_description->Set(S(""), nullptr);
    m_description->Send();
    // Preparing again for the same empty name does not bring the message back.
    m_description->Prepare();
    m_description->Send();
    m_description->Set(S("RankProgressEvnt"), nullptr);
    m_description->Send();
    m_description->Send();
    EXPECT_TRUE(g_received.empty());
    // Four failed sends leave two lines, one for each name that was set, so setting a new name
    // allows a new message.
    ASSERT_EQ(gametest::LogLines().size(), 2u);
    EXPECT_NE(gametest::LogLines()[0].find("no event class named ''"), std::string::npos);
    EXPECT_NE(gametest::LogLines()[1].find("'RankProgressEvnt'"), std::string::npos);

    // This name passes IsValid, as the first test shows, so the failure comes only when sending.
    // The rfind call with position 0 checks that the raised text starts with the exception's name.
    m_description->Set(S("ObjectCodeEvent"), nullptr);
    EXPECT_EQ(apitest::Raised([&] { m_description->Send(); }).rfind("InvalidCastException", 0), 0u);

    EXPECT_TRUE(g_received.empty());
}
} // namespace
