// The screen host's screen: the item offer on its labels, its own panels forwarded to, and a key that
// nothing shows, over a screen object with two panels and three labels.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/level/ScreenHost.h"
#include "platform/runtime/ClassBuilder.h"

namespace screen_host_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

std::map<gametest::NativeObject*, std::string> g_texts;
int g_told = 0;

struct DoneProbe : rt::Object
{
    void Told() { ++g_told; }
};

class ScreenHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::RecordTexts(g_texts, gametest::TextKey::GameObject);
        g_texts.clear();
        g_told = 0;
        static const bool registered = []
        {
            rt::ClassBuilder<DoneProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                        "ScreenHostDoneProbe")
                .TORVO_RT_METHOD(DoneProbe, Told);
            return true;
        }();
        (void)registered;
        m_host = gametest::Create<ScreenHost>();
        Singleton<ScreenHost>::s_instance = m_host;
        m_host->m_itemNames->set_Item(44, rt::StringNew("Glue"));
        m_screen = gametest::Create<ScreenPanel>();
        gametest::Place(m_screen, "Screen", nullptr);
        m_host->m_screen = m_screen->get_gameObject();
        for (const char* name : {ScreenHost::kTitleLabel, ScreenHost::kTextLabel, ScreenHost::kSecondLabel})
        {
            auto* label = rt::NewObject<TE::GameObject>(rt::StringNew(name));
            label->AddComponent<TE::TextMesh>();
            label->get_transform()->SetParent(m_screen->get_transform(), false);
            m_labels[name] = gametest::NativeOf(label);
        }
        for (const char* name : {"Info", "Other"})
        {
            auto* panel = gametest::Create<ScreenPanel>();
            gametest::Place(panel, name, m_screen);
            m_panels[name] = panel->get_gameObject();
        }
        m_screen->get_gameObject()->SetActive(false);
    }
    void TearDown() override
    {
        Singleton<ScreenHost>::s_instance = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    GameAction* Done() { return rt::NewDelegate<GameAction, &DoneProbe::Told>(rt::NewObject<DoneProbe>()); }
    bool Shown() { return m_screen->get_gameObject()->get_activeSelf(); }
    std::string Label(const char* name) { return g_texts[m_labels[name]]; }

    ScreenHost* m_host = nullptr;
    ScreenPanel* m_screen = nullptr;
    std::map<std::string, gametest::NativeObject*> m_labels;
    std::map<std::string, TE::GameObject*> m_panels;
};

// The offer shows on the screen with the item's name and its texts; the screen's close button hides it and
// tells the caller once.
TEST_F(ScreenHostTest, TheOfferShowsOnTheScreensLabelsUntilItsCloseButton)
{
    m_host->ShowItemOffer(rt::StringNew("44"), rt::StringNew("More glue?"), rt::StringNew("5 for 100"), true,
                          Done());
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Label(ScreenHost::kTitleLabel), "Glue");
    EXPECT_EQ(Label(ScreenHost::kTextLabel), "More glue?");
    EXPECT_EQ(Label(ScreenHost::kSecondLabel), "5 for 100");
    EXPECT_FALSE(m_panels["Info"]->get_activeSelf()) << "the offer shows none of the screen's panels";
    m_screen->Close();
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(m_host->get_IsOfferShown());
    m_screen->Close();
    EXPECT_EQ(g_told, 1);
}

// The scene's lists of codes and names fill the host's table when it wakes: a code without a name (an
// empty one, or past the end of the names) is left out, and a code given again keeps its first name.
TEST_F(ScreenHostTest, TheTableTakesTheScenesCodesAndNamesWhenTheHostWakes)
{
    auto* host = gametest::Create<ScreenHost>();
    host->m_itemCodes = rt::NewArray<int32_t>(5);
    host->m_itemNameKeys = rt::NewArray<rt::String*>(4);
    const int32_t codes[] = {44, 45, 44, 46, 47};
    const char* const names[] = {"glue", "", "boost", "motor"};
    for (int32_t i = 0; i < 5; ++i)
        (*host->m_itemCodes)[i] = codes[i];
    for (int32_t i = 0; i < 4; ++i)
        (*host->m_itemNameKeys)[i] = rt::StringNew(names[i]);
    host->Awake();
    const struct
    {
        int32_t code;
        const char* name;
    } table[] = {{44, "glue"}, {45, ""}, {46, "motor"}, {47, ""}, {43, ""}};
    for (const auto& c : table)
        EXPECT_EQ(rt::StringToUtf8(host->GetItemName(c.code)), c.name) << c.code;
    EXPECT_EQ(Singleton<ScreenHost>::s_instance, host) << "the waking host is the one the level asks";
}

// A key of one of the screen's panels shows that panel alone until the close button, which tells the caller;
// a key nothing here shows stays recorded, the screen hidden, until the panel is closed; without a host the
// caller is told at once.
TEST_F(ScreenHostTest, APanelKeyShowsTheScreensPanelOfThatNameOrStaysRecorded)
{
    struct Case
    {
        const char* key;
        bool shows;
    } const table[] = {{"Info", true}, {"Other", true}, {"Coins", false}};
    for (const Case& c : table)
    {
        g_told = 0;
        ScreenHost::ForwardToPanel(Done(), rt::StringNew(c.key));
        EXPECT_EQ(rt::StringToUtf8(m_host->get_PanelKey()), c.key);
        EXPECT_EQ(Shown(), c.shows) << c.key;
        for (const auto& [name, panel] : m_panels)
            EXPECT_EQ(panel->get_activeSelf(), c.shows && name == c.key) << c.key << " " << name;
        EXPECT_EQ(g_told, 0) << c.key;
        m_screen->Close();
        EXPECT_FALSE(Shown()) << c.key;
        EXPECT_EQ(m_host->get_PanelKey(), nullptr) << c.key;
        EXPECT_EQ(g_told, 1) << c.key;
    }
    Singleton<ScreenHost>::s_instance = nullptr;
    gametest::Destroy(m_host);
    g_told = 0;
    ScreenHost::ForwardToPanel(Done(), rt::StringNew("Info"));
    EXPECT_EQ(g_told, 1);
}
} // namespace screen_host_tests
