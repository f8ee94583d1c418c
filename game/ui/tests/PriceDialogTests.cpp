// The two-mode price dialog: the message of the mode's text and the two numbers, the price in both price
// texts, every opening refreshing them, a mode outside 0 and 1 giving an empty mode text; and the
// localized icon names.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/PriceDialog.h"

namespace price_dialog_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

std::map<gametest::NativeObject*, std::string> g_texts;

std::string Text(TE::TextMesh* mesh)
{
    return g_texts[gametest::NativeOf(mesh)];
}

TEST(PriceDialog, TheMessageAndThePriceFollowTheModeAndNumbersAtEveryOpening)
{
    gametest::ResetEngine();
    g_texts.clear();
    gametest::ReplaceBody<Id::TextMesh_set_text>([](TE::TextMesh* m, rt::String* t)
                                                 { g_texts[gametest::NativeOf(m)] = rt::StringToUtf8(t); });
    auto* dialog = gametest::Create<PriceDialog>();
    dialog->Ctor();
    auto text = [&]()
    {
        return static_cast<TE::TextMesh*>(
            gametest::AddSibling(gametest::Create<PriceDialog>(), rt::ClassOf<TE::TextMesh>()));
    };
    dialog->m_priceText = text();
    dialog->m_priceTextShadow = text();
    dialog->m_messageTexts = rt::NewArray<TE::TextMesh*>(2);
    (*dialog->m_messageTexts)[0] = text();
    (*dialog->m_messageTexts)[1] = text();
    const struct
    {
        int32_t mode, first, second, price;
        const char* message;
    } cases[] = {{0, 3, 5, 120, "Unlock 3 / 5"}, {1, 0, 10, 45, "Refill 0 / 10"}, {7, 2, 2, 9, " 2 / 2"}};
    for (const auto& c : cases)
    {
        const int32_t fits = TextFitter::s_fits;
        dialog->set_Mode(c.mode);
        dialog->set_First(c.first);
        dialog->set_Second(c.second);
        dialog->set_Price(c.price);
        dialog->Open();
        EXPECT_EQ(Text((*dialog->m_messageTexts)[0]), c.message);
        EXPECT_EQ(Text((*dialog->m_messageTexts)[1]), c.message);
        EXPECT_EQ(Text(dialog->m_priceText), std::to_string(c.price));
        EXPECT_EQ(Text(dialog->m_priceTextShadow), std::to_string(c.price));
        EXPECT_EQ(TextFitter::s_fits - fits, 4) << "each text fitted at every opening";
        dialog->Close();
    }
    gametest::PutBackBodies();
    gametest::ResetEngine();
}

TEST(PriceDialog, ALocalizedNameGivesTheLanguagesEntryElseItsDefault)
{
    auto* name = rt::NewObject<LocalizedName>();
    name->Ctor();
    name->m_default = rt::StringNew("icon_coin");
    name->m_entries = rt::NewObject<rt::List<LanguageEntry*>>();
    name->m_entries->Add(rt::NewObject<LanguageEntry>(rt::StringNew("de"), rt::StringNew("icon_coin_de")));
    name->m_entries->Add(rt::NewObject<LanguageEntry>(rt::StringNew("fr"), rt::StringNew("")));
    EXPECT_EQ(rt::StringToUtf8(name->Resolve(rt::StringNew("de"))), "icon_coin_de");
    EXPECT_EQ(rt::StringToUtf8(name->Resolve(rt::StringNew("fr"))), "icon_coin") << "an empty entry";
    EXPECT_EQ(rt::StringToUtf8(name->Resolve(rt::StringNew("ja"))), "icon_coin");
    EXPECT_EQ(rt::StringToUtf8(name->Resolve(nullptr)), "icon_coin");
}
} // namespace price_dialog_tests
