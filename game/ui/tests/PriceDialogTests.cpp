// The two-mode price dialog: the message of the mode's text and the two numbers, the price in both price
// texts, every opening refreshing them, a mode outside 0 and 1 giving an empty mode text; and the
// localized icon names.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Bounds.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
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
    gametest::RecordTexts(g_texts);
    gametest::ReplaceBody<Id::TextMesh_get_characterSize>([](TE::TextMesh*) -> float { return 1.0f; });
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
        dialog->set_Mode(c.mode);
        dialog->set_First(c.first);
        dialog->set_Second(c.second);
        dialog->set_Price(c.price);
        dialog->Open();
        EXPECT_EQ(Text((*dialog->m_messageTexts)[0]), c.message);
        EXPECT_EQ(Text((*dialog->m_messageTexts)[1]), c.message);
        EXPECT_EQ(Text(dialog->m_priceText), std::to_string(c.price));
        EXPECT_EQ(Text(dialog->m_priceTextShadow), std::to_string(c.price));
        for (TE::TextMesh* fitted : {(*dialog->m_messageTexts)[0], (*dialog->m_messageTexts)[1],
                                     dialog->m_priceText, dialog->m_priceTextShadow})
            EXPECT_TRUE(TE::Object::op_Implicit(fitted->get_gameObject()->GetComponent<TextFitter>()))
                << "every text is fitted";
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
// A fitted text keeps the scene's size while it fits its box and shrinks by the share it overruns it by,
// measured at whatever size it has now; it never grows past the scene's size.
TEST(TextFitter, TheTextShrinksToItsBoxAndBackNeverPastTheScenesSize)
{
    static float size = 1.0f;
    static float widthAtOne = 0.0f; // the rendered width at character size 1 (the height is the size)
    gametest::ResetEngine();
    gametest::ReplaceBody<Id::TextMesh_get_characterSize>([](TE::TextMesh*) -> float { return size; });
    gametest::ReplaceBody<Id::TextMesh_set_characterSize>([](TE::TextMesh*, float v) { size = v; });
    gametest::ReplaceBody<Id::Renderer_INTERNAL_get_bounds>(
        [](TE::Renderer*, TE::Bounds* out) {
            *out = TE::Bounds::Make(TE::Vector3{0, 0, 0}, TE::Vector3{widthAtOne * size, size, 0});
        });
    auto* text = static_cast<TE::TextMesh*>(
        gametest::AddSibling(gametest::Create<PriceDialog>(), rt::ClassOf<TE::TextMesh>()));
    gametest::AddSibling(text, rt::ClassOf<TE::Renderer>());
    size = 1.0f;
    TextFitter::Fit(text);
    auto* fitter = text->get_gameObject()->GetComponent<TextFitter>();
    ASSERT_TRUE(TE::Object::op_Implicit(fitter)) << "the first fit adds the fitting component";
    const struct
    {
        float maxWidth, maxHeight, widthAtOne, size;
    } cases[] = {
        {0.0f, 0.0f, 8.0f, 1.0f},   // no box
        {4.0f, 0.0f, 8.0f, 0.5f},   // twice too wide
        {4.0f, 0.0f, 8.0f, 0.5f},   // fitted again at its shrunk size
        {4.0f, 0.0f, 2.0f, 1.0f},   // a shorter text: back to the scene's size
        {10.0f, 0.0f, 8.0f, 1.0f},  // room to spare: no growing
        {4.0f, 0.25f, 2.0f, 0.25f}, // the height decides
    };
    for (const auto& c : cases)
    {
        fitter->m_maxWidth = c.maxWidth;
        fitter->m_maxHeight = c.maxHeight;
        widthAtOne = c.widthAtOne;
        TextFitter::Fit(text);
        EXPECT_FLOAT_EQ(size, c.size) << c.maxWidth << " x " << c.maxHeight << ", width " << c.widthAtOne;
    }
    gametest::PutBackBodies();
    gametest::ResetEngine();
}
} // namespace price_dialog_tests
