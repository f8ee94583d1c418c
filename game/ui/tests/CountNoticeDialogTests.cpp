// The count notice: the message with the number in place of its placeholder (or unchanged without one)
// and the number in decimal in the count texts.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/text/Text.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/ui/CountNoticeDialog.h"
#include "game/ui/LocalizationManager.h"

namespace count_notice_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

std::map<TE::TextMesh*, std::string> g_texts;

class CountNoticeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        Singleton<LocalizationManager>::s_instance = nullptr;
        g_texts.clear();
        gametest::RecordTexts(g_texts, gametest::TextKey::Mesh, "");
        m_dialog = gametest::Create<CountNoticeDialog>();
        m_dialog->m_countTexts = Meshes();
        m_dialog->m_messageTexts = Meshes();
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    static rt::Array<TE::TextMesh*>* Meshes()
    {
        auto* meshes = rt::NewArray<TE::TextMesh*>(2);
        for (int32_t i = 0; i < 2; ++i)
            meshes->Data()[i] = gametest::Create<TE::TextMesh>();
        return meshes;
    }
    static std::string Text(rt::Array<TE::TextMesh*>* meshes, int32_t i) { return g_texts[meshes->Data()[i]]; }

    CountNoticeDialog* m_dialog = nullptr;
};

TEST_F(CountNoticeTest, TheNumberGoesIntoThePlaceholderAndIntoTheCountTexts)
{
    const struct
    {
        const char* message;
        int32_t value;
        const char* shown;
        const char* count;
    } cases[] = {{"{0} coins", 12, "12 coins", "12"},
                 {"No number here", 5, "No number here", "5"},
                 {"{0} left", 0, "0 left", "0"},
                 {"{0} left", -3, "-3 left", "-3"}};
    for (const auto& c : cases)
    {
        // Without its entry the key shows itself, as the localisation's lookups do.
        m_dialog->m_messageKey = rt::StringNew(c.message);
        m_dialog->SetCount(c.value);
        for (int32_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(Text(m_dialog->m_messageTexts, i), c.shown) << c.message;
            EXPECT_EQ(Text(m_dialog->m_countTexts, i), c.count) << c.value;
        }
    }
}
// The message is wrapped at 16 characters (the game's wrap breaks at the first space past the length).
TEST_F(CountNoticeTest, ALongMessageIsWrappedAtSixteenCharacters)
{
    m_dialog->m_messageKey = rt::StringNew("You found {0} hidden coins on this island");
    m_dialog->SetCount(7);
    EXPECT_EQ(Text(m_dialog->m_messageTexts, 0), "You found 7 hidden\ncoins on this\nisland");
    EXPECT_EQ(Text(m_dialog->m_countTexts, 1), "7");
}
} // namespace count_notice_tests
