// The pack screen's unlockable level button: prices by level group from the configuration (the maximum
// int32 outside the price map), a locked level bought once through the shared dialog with the balance,
// the shop's page and the dialog again when the balance is short, an unlocked level's stars and its
// open action, and the two special levels.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/ConfigData.h"
#include "game/flow/PressButton.h"
#include "game/level/MethodReference.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/UnlockableLevelButton.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/menus/LevelPackData.h"
#include "game/ui/menus/LevelPackScreen.h"
#include "game/ui/menus/PackSelectScreen.h"
#include "game/ui/shop/PurchaseDialog.h"

namespace unlockable_level_button_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

std::map<const void*, std::string> g_texts;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

std::string U(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : "(null)";
}

class UnlockableLevelButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        UnlockableLevelButton::ResetShared();
        GameConfiguration::s_sections = nullptr;
        g_texts.clear();
        gametest::RecordTexts(g_texts, gametest::TextKey::Mesh, "-");
        gametest::ReplaceBody<Id::GameObject_SendMessage>(
            [](TE::GameObject*, rt::String*, rt::Object*, TE::SendMessageOptions) {});
        gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                        { gametest::NativeOf(g)->active = on; });
        m_screen = gametest::Create<LevelPackScreen>();
        gametest::Place(m_screen, "Pack Screen", nullptr);
        auto* packs =
            rt::As<LevelReferenceCopy>(gametest::AddSibling(m_screen, rt::ClassOf<LevelReferenceCopy>()));
        packs->m_entries->Add(LevelPackEntry::Make("roll", 8, "Packs/Roll_Pack.asset"));
        packs->m_entries->Add(LevelPackEntry::Make("cakerace", 5, "Packs/Cakerace_Pack.asset"));
        m_screen->m_levelPacks = packs;
        m_row = gametest::Create<PressButton>();
        gametest::Place(m_row, "Tiles", m_screen);
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        UnlockableLevelButton::ResetShared();
        GameConfiguration::s_sections = nullptr;
        GameConfiguration::s_isReady = false;
        Singleton<GameConfiguration>::s_instance = nullptr;
        Singleton<ShopManager>::s_instance = nullptr;
        gametest::PutBackBodies();
    }
    void Configure(int32_t a, int32_t b, int32_t special)
    {
        Singleton<GameConfiguration>::s_instance = gametest::Create<GameConfiguration>();
        auto* prices = rt::NewObject<ConfigData>(S(UnlockableLevelButton::kPriceSection),
                                                 static_cast<rt::Hashtable*>(nullptr));
        prices->Add(S(UnlockableLevelButton::kPriceKeys[0]), S(std::to_string(a).c_str()));
        prices->Add(S(UnlockableLevelButton::kPriceKeys[1]), S(std::to_string(b).c_str()));
        prices->Add(S(UnlockableLevelButton::kPriceKeys[2]), S(std::to_string(special).c_str()));
        GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
        GameConfiguration::s_sections->set_Item(S(UnlockableLevelButton::kPriceSection), prices);
        GameConfiguration::s_isReady = true;
    }
    TE::GameObject* Object(const char* name, TE::Component* parent)
    {
        auto* holder = gametest::Create<PressButton>();
        gametest::Place(holder, name, parent);
        return holder->get_gameObject();
    }
    // A button of the level in the screen's tile row, with its looks and count label, started.
    UnlockableLevelButton* Button(const char* level)
    {
        auto* button = gametest::Create<UnlockableLevelButton>();
        gametest::Place(button, "Level Button", m_row);
        gametest::AddSibling(button, rt::ClassOf<PressButton>());
        button->m_levelName = S(level);
        m_count = gametest::Create<TE::TextMesh>();
        gametest::Place(m_count, "Count", button);
        button->m_countLabel = m_count;
        m_unlockedLook = Object("Unlocked Look", button);
        m_lockedLook = Object("Locked Look", button);
        button->m_unlockedObjects = rt::NewArray<TE::GameObject*>(1);
        (*button->m_unlockedObjects)[0] = m_unlockedLook;
        button->m_lockedObjects = rt::NewArray<TE::GameObject*>(1);
        (*button->m_lockedObjects)[0] = m_lockedLook;
        button->Start();
        return button;
    }
    static MethodReference* Target(UnlockableLevelButton* button)
    {
        return button->get_gameObject()->GetComponent<PressButton>()->get_Target();
    }
    static bool Active(TE::GameObject* object) { return object->get_activeSelf(); }

    LevelPackScreen* m_screen = nullptr;
    PressButton* m_row = nullptr;
    TE::TextMesh* m_count = nullptr;
    TE::GameObject* m_unlockedLook = nullptr;
    TE::GameObject* m_lockedLook = nullptr;
};

TEST_F(UnlockableLevelButtonTest, PricesComeFromTheLevelsGroupAndTheMaximumOutsideThePriceMap)
{
    EXPECT_EQ(UnlockableLevelButton::GetPrice(S("roll")), INT32_MAX); // no configuration service
    Configure(120, 300, 900);
    const std::pair<const char*, int32_t> cases[] = {
        {"dash", 120},     {"roll", 120},          {"workshop", 300}, {"mirror", 300},
        {"cakerace", 900}, {"sandbox", INT32_MAX}, {"", INT32_MAX},   {"Roll", INT32_MAX},
    };
    for (const auto& [level, price] : cases)
        EXPECT_EQ(UnlockableLevelButton::GetPrice(S(level)), price) << level;
    EXPECT_EQ(UnlockableLevelButton::GetPrice(nullptr), INT32_MAX);
    // A configuration not arrived yet, or one without the group's key, would read 0 and give the level
    // away: the maximum.
    GameConfiguration::s_isReady = false;
    EXPECT_EQ(UnlockableLevelButton::GetPrice(S("dash")), INT32_MAX);
    GameConfiguration::s_isReady = true;
    GameConfiguration::s_sections->set_Item(S(UnlockableLevelButton::kPriceSection),
                                            rt::NewObject<ConfigData>(S(UnlockableLevelButton::kPriceSection),
                                                                      static_cast<rt::Hashtable*>(nullptr)));
    EXPECT_EQ(UnlockableLevelButton::GetPrice(S("dash")), INT32_MAX);
}

TEST_F(UnlockableLevelButtonTest, ALockedLevelIsBoughtOnceThroughTheSharedDialogWithTheBalance)
{
    Configure(120, 300, 900);
    auto* dialog = gametest::Create<PurchaseDialog>();
    UnlockableLevelButton::s_sharedDialog = dialog;
    UnlockableLevelButton* button = Button("roll");
    EXPECT_FALSE(button->get_IsShownUnlocked());
    EXPECT_EQ(U(m_count->get_text()), "0/8");
    EXPECT_FALSE(Active(m_unlockedLook));
    EXPECT_TRUE(Active(m_lockedLook));
    EXPECT_EQ(U(Target(button)->m_methodName), "OnUnlockPressed");

    // The press hands the dialog this level's price and opens it; nothing is spent before the confirm.
    GameProgress::SetBalance(100);
    button->OnUnlockPressed();
    EXPECT_EQ(dialog->get_Price(), 120);
    EXPECT_EQ(U(dialog->get_ItemText()), "roll");
    EXPECT_TRUE(dialog->m_isOpen);
    EXPECT_EQ(GameProgress::GetBalance(), 100);
    // Short of the price without a shop: the dialog closes, nothing changes.
    LevelUnlockPurchase* purchase = button->get_Purchase();
    ASSERT_NE(purchase, nullptr);
    EXPECT_FALSE(purchase->Run());
    EXPECT_FALSE(dialog->m_isOpen);
    EXPECT_EQ(GameProgress::GetBalance(), 100);
    EXPECT_FALSE(GameProgress::GetPrefixedFlag(S("roll")));

    GameProgress::SetBalance(200);
    PackProgress::SetAnnouncedValue(S("roll"), 3);
    EXPECT_TRUE(purchase->Run());
    EXPECT_EQ(GameProgress::GetBalance(), 80);
    EXPECT_TRUE(GameProgress::GetPrefixedFlag(S("roll")));
    EXPECT_EQ(PackProgress::GetAnnouncedValue(S("roll")), 0);
    // The level is bought: a second confirm spends nothing.
    EXPECT_FALSE(purchase->Run());
    EXPECT_EQ(GameProgress::GetBalance(), 80);
}

TEST_F(UnlockableLevelButtonTest, OutsideThePriceMapTheShopsPageOpensAndTheDialogComesBackAfterIt)
{
    Configure(120, 300, 900);
    Singleton<ShopManager>::s_instance = gametest::Create<ShopManager>();
    auto* dialog = gametest::Create<PurchaseDialog>();
    UnlockableLevelButton::s_sharedDialog = dialog;
    UnlockableLevelButton* button = Button("nowhere");
    EXPECT_EQ(button->get_Purchase()->m_price, INT32_MAX);
    GameProgress::SetBalance(1000000);
    button->OnUnlockPressed();
    // The shop has no page on show here, so it is done at once and the dialog opens again.
    EXPECT_FALSE(button->get_Purchase()->Run());
    EXPECT_TRUE(dialog->m_isOpen);
    EXPECT_EQ(GameProgress::GetBalance(), 1000000);
    EXPECT_FALSE(GameProgress::GetPrefixedFlag(S("nowhere")));
}

TEST_F(UnlockableLevelButtonTest, AnUnlockedLevelShowsItsStarsOfTheTotalAndOpensThroughThePackScreen)
{
    GameProgress::SetPrefixedFlag(S("roll"), true);
    GameProgress::SetInt(S("Roll_stars"), 2, GameProgress::kLocal);
    UnlockableLevelButton* button = Button("roll");
    EXPECT_TRUE(button->get_IsShownUnlocked());
    EXPECT_EQ(button->m_progressSource, m_screen); // found on the grandparent
    EXPECT_EQ(U(m_count->get_text()), "2/8");
    EXPECT_FALSE(Active(m_lockedLook));
    EXPECT_EQ(U(Target(button)->m_methodName), UnlockableLevelButton::kOpenMethod);
    EXPECT_EQ(U(Target(button)->GetArgument<rt::String*>(0)), "roll");
    // Unlocked and not played since: the new-level marker.
    EXPECT_TRUE(TE::Object::op_Implicit(button->get_gameObject()->GetComponent<NewLevelMarker>()));

    // Played since (its visit value moved on): no marker. A level without a table entry shows no counts.
    GameProgress::SetPrefixedFlag(S("lift"), true);
    PackProgress::SetAnnouncedValue(S("lift"), 1);
    UnlockableLevelButton* lift = Button("lift");
    EXPECT_FALSE(TE::Object::op_Implicit(lift->get_gameObject()->GetComponent<NewLevelMarker>()));
    EXPECT_EQ(U(m_count->get_text()), "-");
}

TEST_F(UnlockableLevelButtonTest, TheSpecialLevelsOpenInTheSpecialBuildAndTheSecondSendsToTheShop)
{
    // Locked, the second special level's button only opens the shop's page, hiding the scene's preview.
    TE::GameObject* preview = Object(UnlockableLevelButton::kSpecialTargetName, m_screen);
    UnlockableLevelButton* sandbox = Button("sandbox");
    EXPECT_FALSE(sandbox->get_IsShownUnlocked());
    EXPECT_EQ(U(Target(sandbox)->m_methodName), "OnSpecialPressed");
    EXPECT_FALSE(sandbox->get_gameObject()->GetComponent<PressButton>()->m_buttonEnabled);
    sandbox->OnSpecialPressed(); // no shop: nothing happens
    EXPECT_TRUE(Active(preview));
    Singleton<ShopManager>::s_instance = gametest::Create<ShopManager>();
    sandbox->OnSpecialPressed(); // the page is done at once here: the preview comes back
    EXPECT_TRUE(Active(preview));

    // The first special level locked: an error line, and its price child's labels emptied.
    gametest::LogLines().clear();
    auto* first = gametest::Create<UnlockableLevelButton>();
    gametest::Place(first, "First Special", m_row);
    first->m_levelName = S(UnlockableLevelButton::kFirstSpecialLevel);
    auto* price = gametest::Create<TE::TextMesh>();
    gametest::Place(price, "Label", Object(UnlockableLevelButton::kPriceChildName, first)->get_transform());
    price->set_text(S("old"));
    first->Start();
    EXPECT_FALSE(first->get_IsShownUnlocked());
    EXPECT_EQ(U(price->get_text()), "");
    EXPECT_EQ(gametest::LogLines().size(), 1u);

    // The special build shows both special levels unlocked.
    gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","text3":"demo"})");
    ASSERT_TRUE(BuildConfig::get_Instance()->IsText3Matching());
    EXPECT_TRUE(Button("sandbox")->get_IsShownUnlocked());
    EXPECT_TRUE(Button("cakerace")->get_IsShownUnlocked());
    EXPECT_FALSE(Button("roll")->get_IsShownUnlocked());
}
} // namespace unlockable_level_button_tests
