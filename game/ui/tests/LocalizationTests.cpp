// The game's texts: the device language mapped to the game's codes, the language table read into the
// current and default tables (fallbacks, duplicates, malformed tables), the reload on resume with another
// device language that text meshes follow, and the text helpers (word and character wrapping with icon
// tags, breaks every n characters, per-language text records, the formatted label) and the object swap
// that follows Chinese in and out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/LocalizedFormatText.h"
#include "game/ui/TextMeshHelper.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Xml.h"

namespace localization_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// Managed string from UTF-8 text. It goes through c_str, so the text ends at the first zero byte.
rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}
// A null string becomes "(null)", which keeps it apart from an empty one in comparisons and avoids
// converting a null.
std::string U(rt::String* s)
{
    return s != nullptr ? rt::StringToUtf8(s) : std::string("(null)");
}
// UTF-16 copy of the text, made by way of a managed string. The length comes from m_length, so
// nothing relies on a terminator.
std::u16string W(const std::string& s)
{
    rt::String* m = S(s);
    return std::u16string(rt::StringChars(m), static_cast<size_t>(m->m_length));
}
// The way back from UTF-16, so wrapped text can be compared with plain literals.
std::string N(const std::u16string& s)
{
    return rt::StringToUtf8(rt::StringNewUtf16(s.data(), static_cast<int32_t>(s.size())));
}

// State of one text mesh as the replaced accessors see it. Size and spacing start at 1, so a mesh
// met for the first time through the map has neutral scales.
struct MeshState
{
    std::string text;
    float size = 1.0f;
    float spacing = 1.0f;
};
// Keyed by the native object of the text mesh component, not of its game object.
std::map<gametest::NativeObject*, MeshState> g_meshes;
std::string g_table;           // the language table's text; empty: no table resource
int32_t g_systemLanguage = 10; // the device's language (engine value)
// Counts language changes heard by the probe, so a test can tell a reload from a resume that
// changed nothing.
int g_languageEvents = 0;
// Code carried by the latest event; the tests look at it after checking the count.
std::string g_lastLanguage;

// Listens on the event bus like a game object would. It is a managed object with a registered
// method because the bus handler is made from a target and a method.
struct LanguageProbe : rt::Object
{
    void OnLanguage(LanguageChangedEvent e)
    {
        ++g_languageEvents;
        g_lastLanguage = U(e.language);
    }
};

// Each entry covers one lookup rule: "title" appears twice so the first must win, its Japanese
// text gives a size but no spacing, "only-en" lacks the other languages, and "empty" has the
// elements without any text.
const char* kTable = R"(<?xml version="1.0" encoding="utf-8"?>
<localization>
  <languages>
    <en><font>none</font></en>
    <fr><font>none</font></fr>
    <ja><font>none</font></ja>
  </languages>
  <entry><key>title</key><en>Notice</en><fr size="1.5" spacing="0.5">Avis</fr><ja size="0.8">お知らせ</ja></entry>
  <entry><key>only-en</key><en size="2">English only</en></entry>
  <entry><key>empty</key><en></en><fr></fr></entry>
  <entry><key>title</key><en>Second</en><fr>Deuxième</fr></entry>
</localization>)";

// Each test gets the table above, an English device and empty mesh states. The replaced bodies
// read the globals when called, so a test can change the table or the device language halfway and
// have the next load see it.
class Localization : public testing::Test
{
protected:
    void SetUp() override
    {
        g_meshes.clear();
        g_table = kTable;
        g_systemLanguage = 10;
        g_languageEvents = 0;
        gametest::ReplaceBody<Id::Application_get_systemLanguage>(
            []() -> TE::SystemLanguage { return static_cast<TE::SystemLanguage>(g_systemLanguage); });
        gametest::ReplaceBody<Id::Resources_Load>(
            [](rt::String* path, rt::Object*) -> TE::Object*
            {
                // Any other path, or an empty table text, answers null like a resource that does
                // not exist.
                if (U(path) != game::kLanguageTablePath || g_table.empty())
                    return nullptr;
                // The asset itself holds nothing; its text comes from the body replaced next.
                return gametest::CreateComponent(rt::ClassOf<TE::TextAsset>());
            });
        gametest::ReplaceBody<Id::TextAsset_get_text>([](TE::TextAsset*) -> rt::String*
                                                      { return S(g_table); });
        // Text, size and spacing go to and from g_meshes, so a value written by a helper is what
        // it reads back later.
        gametest::ReplaceBody<Id::TextMesh_get_text>([](TE::TextMesh* m) -> rt::String*
                                                     { return S(g_meshes[gametest::NativeOf(m)].text); });
        gametest::ReplaceBody<Id::TextMesh_set_text>([](TE::TextMesh* m, rt::String* t)
                                                     { g_meshes[gametest::NativeOf(m)].text = U(t); });
        gametest::ReplaceBody<Id::TextMesh_get_characterSize>(
            [](TE::TextMesh* m) -> float { return g_meshes[gametest::NativeOf(m)].size; });
        gametest::ReplaceBody<Id::TextMesh_set_characterSize>([](TE::TextMesh* m, float v)
                                                              { g_meshes[gametest::NativeOf(m)].size = v; });
        gametest::ReplaceBody<Id::TextMesh_get_lineSpacing>(
            [](TE::TextMesh* m) -> float { return g_meshes[gametest::NativeOf(m)].spacing; });
        gametest::ReplaceBody<Id::TextMesh_set_lineSpacing>([](TE::TextMesh* m, float v)
                                                            { g_meshes[gametest::NativeOf(m)].spacing = v; });
        // Swallows messages sent up the hierarchy; these tests have no receivers for them.
        gametest::ReplaceBody<Id::GameObject_SendMessageUpwards>(
            [](TE::GameObject*, rt::String*, rt::Object*, TE::SendMessageOptions) {});
        // SetUp runs for every test, but the static initialiser runs once per process, so the
        // class is registered a single time.
        static const bool registered = []
        {
            rt::ClassBuilder<LanguageProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                            "LanguageProbe")
                .TORVO_RT_METHOD(LanguageProbe, OnLanguage);
            return true;
        }();
        (void)registered;
        // Text meshes of earlier suites that were never destroyed stop listening.
        EventManager::ListenerHolder<LanguageChangedEvent>::m_handler = nullptr;
        // A new probe for each test; it is kept in the fixture because TearDown needs the same
        // target to unregister it.
        m_probe = rt::NewObject<LanguageProbe>();
        EventManager::AddListener<LanguageChangedEvent>(
            EventManager::Handler<LanguageChangedEvent, &LanguageProbe::OnLanguage>(m_probe));
    }
    void TearDown() override
    {
        // The handler is built anew, not stored, so removal depends on delegates matching by
        // target and method.
        EventManager::RemoveListener<LanguageChangedEvent>(
            EventManager::Handler<LanguageChangedEvent, &LanguageProbe::OnLanguage>(m_probe));
        LocalizationManager::s_instance = nullptr;
        gametest::ResetEngine();
    }
    // Creates and wakes a manager. The device language and the supported codes must be in place
    // before Awake, which does the first load; with an empty list the manager's own
    // m_supportedLanguages is left as it is.
    LocalizationManager* Start(int32_t systemLanguage, std::vector<const char*> supported = {})
    {
        g_systemLanguage = systemLanguage;
        auto* manager = gametest::Create<LocalizationManager>();
        if (!supported.empty())
        {
            manager->m_supportedLanguages = rt::NewArray<rt::String*>(static_cast<int32_t>(supported.size()));
            for (size_t i = 0; i < supported.size(); ++i)
                (*manager->m_supportedLanguages)[static_cast<int32_t>(i)] = S(supported[i]);
        }
        manager->Awake();
        return manager;
    }
    // A text mesh with a helper beside it. The text is the key to look up, and the state is stored
    // before the helper is added, so the helper finds the base size as soon as it reads it.
    TE::TextMesh* Mesh(const char* text, float size = 0.1f)
    {
        auto* mesh = gametest::Create<TE::TextMesh>();
        g_meshes[gametest::NativeOf(mesh)] = MeshState{text, size, 1.0f};
        gametest::AddSibling(mesh, rt::ClassOf<TextMeshHelper>());
        return mesh;
    }
    // Returns a reference into the map, so repeated calls see later changes.
    static MeshState& Of(TE::TextMesh* mesh) { return g_meshes[gametest::NativeOf(mesh)]; }
    LanguageProbe* m_probe = nullptr;
};

// Three engine values lead to the one code "zh". A language without a code falls back to "en", and
// so does French when the supported list lacks it; adding "fr" to the list brings it back.
TEST_F(Localization, TheDeviceLanguageMapsToTheGamesCodesAndTheBuildsOffer)
{
    const struct
    {
        int32_t system;
        std::vector<const char*> supported;
        const char* code;
    } cases[] = {
        {6, {}, "zh"},
        {40, {}, "zh"},
        {41, {}, "zh"},
        {10, {}, "en"},
        {9, {}, "en"} /* Dutch */,
        {14, {}, "fr"},
        {22, {}, "ja"},
        {1, {}, "ar"},
        {34, {}, "es"},
        {42, {}, "en"} /* unknown */,
        {14, {"en"}, "en"},
        {14, {"en", "fr"}, "fr"},
    };
    for (const auto& c : cases)
    {
        // A manager from the previous round still exists, so the instance check also shows that
        // the newest one to wake takes over.
        LocalizationManager* manager = Start(c.system, c.supported);
        EXPECT_EQ(U(manager->GetSystemLanguageCode()), c.code) << "system language " << c.system;
        EXPECT_EQ(U(manager->get_CurrentLanguage()), c.code) << "system language " << c.system;
        EXPECT_TRUE(manager->m_initialised);
        EXPECT_EQ(LocalizationManager::s_instance, manager);
    }
    EXPECT_EQ(g_languageEvents, 0) << "the first load sends no event";
}

// With French current, a null language reads the current table and "en" the default one. Size and
// spacing come from the element that supplied the text: "only-en" therefore has the English size
// 2, and its spacing, not given, is 1.
TEST_F(Localization, LookupsFallBackToTheDefaultLanguageAndToTheKeyItself)
{
    LocalizationManager* manager = Start(14);
    gametest::LogLines().clear();
    const struct
    {
        const char* key;
        const char* language;
        const char* text;
        float size, spacing;
    } cases[] = {
        {"title", nullptr, "Avis", 1.5f, 0.5f},           // the first of two entries with the key
        {"title", "en", "Notice", 1.0f, 1.0f},            // the default table on request
        {"title", "fr", "Avis", 1.5f, 0.5f},              // another code reads the current table
        {"only-en", nullptr, "English only", 2.0f, 1.0f}, // no French child: the default's text and scales
        {"empty", nullptr, "empty", 1.0f, 1.0f},          // an empty text shows the key
        {"absent", nullptr, "absent", 1.0f, 1.0f},        // a missing key shows itself
        {"absent", "en", "absent", 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        // A null language must be passed as a null string, not as an empty one, to ask for the
        // current table.
        LocalizationEntry* entry =
            manager->GetEntry(S(c.key), c.language != nullptr ? S(c.language) : nullptr);
        EXPECT_EQ(U(entry->m_text), c.text) << c.key << " / " << (c.language ? c.language : "none");
        EXPECT_EQ(entry->m_sizeFactor, c.size) << c.key;
        EXPECT_EQ(entry->m_spacingFactor, c.spacing) << c.key;
    }
    // The pointers are compared, not the contents: both lookups hand out the same object, so
    // changing a returned entry would change it for every later caller.
    EXPECT_EQ(manager->GetEntry(S("title"), nullptr), manager->GetEntry(S("title"), nullptr))
        << "a stored entry is shared";
}

// Entries are stored one by one as they are read. In the first two tables "a" is already in when
// the second entry fails, so one is kept; in the third the only entry has the bad scale and must
// fail before it is stored.
TEST_F(Localization, AMalformedTableStopsTheLoadKeepingTheEntriesBeforeIt)
{
    const struct
    {
        const char* what;
        const char* table;
        int kept;
    } cases[] = {
        {"no key",
         "<localization><entry><key>a</key><en>A</en></entry><entry><en>B</en></entry></localization>", 1},
        {"no default text",
         "<localization><entry><key>a</key><en>A</en></entry><entry><key>b</key><fr>B</fr></entry></"
         "localization>",
         1},
        {"a scale that is no number",
         "<localization><entry><key>a</key><en size=\"1,5x\">A</en></entry></localization>", 0},
        {"not XML", "<localization><entry>", 0},
        {"another root", "<texts/>", 0},
    };
    for (const auto& c : cases)
    {
        g_table = c.table;
        // Created without the Start helper, because Awake itself is the call that has to throw.
        auto* manager = gametest::Create<LocalizationManager>();
        EXPECT_THROW(manager->Awake(), rt::ManagedException) << c.what;
        EXPECT_EQ(manager->m_currentEntries->get_Count(), c.kept) << c.what;
    }
    // An empty text makes the resource lookup return null, which must be reported like a broken
    // table and not pass as a table without entries.
    g_table.clear();
    auto* manager = gametest::Create<LocalizationManager>();
    EXPECT_THROW(manager->Awake(), rt::ManagedException) << "a missing table";
}

// The helper is applied several times with different scales, so each result has to be computed
// from the base size of 0.2 and the base spacing of 1, not from what the previous language left.
TEST_F(Localization, ResumingWithAnotherDeviceLanguageReloadsAndTextMeshesFollow)
{
    LocalizationManager* manager = Start(10);
    TE::TextMesh* mesh = Mesh("title", 0.2f);
    auto* helper = mesh->GetComponent<TextMeshHelper>();
    // Awake comes before Start, as in the engine; the text has changed from the key to the entry
    // once both have run.
    ASSERT_EQ(apitest::Raised([&] { helper->Awake(); }), "no exception");
    ASSERT_EQ(apitest::Raised([&] { helper->Start(); }), "no exception");
    EXPECT_EQ(Of(mesh).text, "Notice");

    manager->OnApplicationPause(true);
    manager->OnApplicationPause(false);
    EXPECT_EQ(g_languageEvents, 0) << "an unchanged language does not reload";

    // The new device language is noticed when the game resumes, not at the moment it changes.
    g_systemLanguage = 14;
    manager->OnApplicationPause(true);
    EXPECT_EQ(g_languageEvents, 0) << "nothing happens while paused";
    manager->OnApplicationPause(false);
    EXPECT_EQ(g_languageEvents, 1);
    EXPECT_EQ(g_lastLanguage, "fr");
    EXPECT_EQ(Of(mesh).text, "Avis");
    // Base size 0.2 times the French factor 1.5; the spacing below is 1.0 times 0.5.
    EXPECT_FLOAT_EQ(Of(mesh).size, 0.3f);
    EXPECT_FLOAT_EQ(Of(mesh).spacing, 0.5f);
    EXPECT_EQ(U(manager->GetEntry(S("title"), S("en"))->m_text), "Notice") << "the default table stays";

    // Applying again does not compound the scales; a suffix follows the entry's text.
    helper->Apply(nullptr);
    // Compounding would have given 0.3 * 1.5 = 0.45.
    EXPECT_FLOAT_EQ(Of(mesh).size, 0.3f);
    // The suffix is kept by the helper: it is still there after another language is applied and
    // after the next reload.
    helper->SetSuffix(S("!"));
    EXPECT_EQ(Of(mesh).text, "Avis!");
    helper->Apply(S("en"));
    EXPECT_EQ(Of(mesh).text, "Notice!");
    // The English entry has no size attribute, so its factor of 1 brings back the base size.
    EXPECT_FLOAT_EQ(Of(mesh).size, 0.2f);

    g_systemLanguage = 22;
    // No pause call comes first here: the resume alone triggers the comparison with the device
    // language.
    manager->OnApplicationPause(false);
    EXPECT_EQ(U(manager->get_CurrentLanguage()), "ja");
    EXPECT_EQ(Of(mesh).text, "お知らせ!");
    EXPECT_TRUE(TextLocalization::IsCurrentLanguageSpecial());
}

// A language chosen by button lasts until the next resume, because resuming compares the current
// code with the device's and not with the last choice.
TEST_F(Localization, ALanguageButtonSwitchesToItsCodeOnceAndTheDeviceLanguageComesBackOnResume)
{
    LocalizationManager* manager = Start(10);
    TE::TextMesh* mesh = Mesh("title", 0.2f);
    auto* helper = mesh->GetComponent<TextMeshHelper>();
    ASSERT_EQ(apitest::Raised([&] { helper->Awake(); }), "no exception");
    ASSERT_EQ(apitest::Raised([&] { helper->Start(); }), "no exception");

    // Loads the table for the new code and sends one event, which the helper follows without being
    // called.
    manager->SwitchLanguage(S("ja"));
    EXPECT_EQ(g_languageEvents, 1);
    EXPECT_EQ(g_lastLanguage, "ja");
    EXPECT_EQ(Of(mesh).text, "お知らせ");
    // 0.2 * 0.8.
    EXPECT_FLOAT_EQ(Of(mesh).size, 0.16f);
    EXPECT_EQ(U(manager->GetEntry(S("only-en"), S("ja"))->m_text), "English only")
        << "a key the chosen language lacks shows the default language's text";

    // The current code, a null and an empty code change nothing.
    for (rt::String* code : {S("ja"), static_cast<rt::String*>(nullptr), S("")})
        manager->SwitchLanguage(code);
    // Still the one event of the first switch: none of the three calls reloaded or notified.
    EXPECT_EQ(g_languageEvents, 1);
    EXPECT_EQ(U(manager->get_CurrentLanguage()), "ja");

    manager->SwitchLanguage(S("fr"));
    EXPECT_EQ(Of(mesh).text, "Avis");
    // 0.2 * 1.5; starting from the Japanese 0.16 would have given 0.24.
    EXPECT_FLOAT_EQ(Of(mesh).size, 0.3f) << "the scales apply to the base size, not compounded";

    // The device has stayed English throughout, so this resume is a change from French and sends
    // the third event after "ja" and "fr".
    manager->OnApplicationPause(false);
    EXPECT_EQ(g_languageEvents, 3);
    EXPECT_EQ(U(manager->get_CurrentLanguage()), "en");
    EXPECT_EQ(Of(mesh).text, "Notice");
}

// Wrapping has two modes. The word mode first turns existing line breaks into spaces and then
// breaks between words; the character mode drops existing breaks and cuts after the given number
// of visible characters.
TEST(TextWrapping, WordsAndCharactersWrapWithIconTagsCountingAsOne)
{
    // The tag has spaces and dozens of characters inside, so counting or splitting it as plain
    // text would show at once.
    const std::string icon = "<quad material=1 size=30 x=0.25 y=0.5 width=0.125 height=0.125>";
    const struct
    {
        const char* what;
        std::string text;
        // Visible characters per line; 0 turns wrapping off.
        int32_t length;
        // With hyphen set, a hyphen becomes a word boundary and is replaced by a space; with
        // characters set, the cut ignores words.
        bool hyphen, characters;
        std::string wrapped;
    } cases[] = {
        {"by characters", "abcdefg", 3, false, true, "abc\ndef\ng"},
        {"markup adds no count", "ab<b>cd</b>efg", 3, false, true, "ab<b>c\nd</b>ef\ng"},
        {"three words of four", "aaaa bbbb cccc", 10, false, false, "aaaa bbbb\ncccc"},
        {"the first word never breaks", "abcdefghijkl xy", 5, false, false, "abcdefghijkl\nxy"},
        {"hyphens split words", "well-known fact", 20, true, false, "well known fact"},
        {"hyphens kept without the flag", "well-known fact", 20, false, false, "well-known fact"},
        {"earlier breaks go", "aaaa\nbbbb", 20, false, false, "aaaa bbbb"},
        {"no length", "aaaa bbbb", 0, false, false, "aaaa bbbb"},
        {"an icon counts as one and breaks after it", "aa bb " + icon + " cc", 5, false, false,
         "aa bb " + icon + "\ncc "},
        {"an icon fits", "aa " + icon + " bb", 10, false, false, "aa " + icon + " bb "},
        {"two icons side by side", "aa bb " + icon + icon + " cc", 5, false, false,
         "aa bb " + icon.substr(0, icon.size() - 1) + ">\n<quad" + icon.substr(5) + " cc "},
        {"a carriage return and break is one space", "aaaa\r\nbbbb cccc", 10, false, false, "aaaa bbbb\ncccc"},
        {"a break between two icons goes", "aa bb " + icon + "\n" + icon + " cc", 5, false, false,
         "aa bb " + icon + "\n" + icon + " cc "},
        {"angle brackets without an icon are plain text", "a<b x>c dd ee", 6, false, false, "a<b\nx>c dd\nee"},
        {"breaks go in a character wrap", "ab\r\ncd\nef", 3, false, true, "abc\ndef"},
    };
    // Examples: "aaaa bbbb" takes 9 of 10, so "cccc" moves to the next line. In "ab<b>c" the tag
    // costs nothing and the break falls after c. Text with an icon ends in an extra space. For two
    // icons side by side the expected string is just icon, break, icon, since substr(5) cuts off
    // the "<quad" written before it.
    for (const auto& c : cases)
        EXPECT_EQ(N(TextLocalization::Wrap(W(c.text), c.length, c.hyphen, c.characters)), c.wrapped)
            << c.what;
}

// Zero leaves the text alone and -1 acts like 1. A break is set only when more text follows, so
// "abcd" does not end in one.
TEST(TextWrapping, BreaksEveryNCharacters)
{
    const std::string icon = "<quad material=1 size=30 x=0 y=0 width=1 height=1>";
    const struct
    {
        std::string text;
        int32_t n;
        std::string result;
    } cases[] = {
        {"abcdefg", 0, "abcdefg"},
        {"abcdefg", 3, "abc\ndef\ng"},
        {"abcd", -1, "a\nb\nc\nd"},
        {"a" + icon + "bcd", 3, "a" + icon + "b\ncd"},
        {"", 3, ""},
    };
    // The icon counts as one character: a, icon and b fill the line of 3, and "cd" goes to the
    // next.
    for (const auto& c : cases)
        EXPECT_EQ(N(TextLocalization::WithBreaks(W(c.text), c.n)), c.result) << c.text << " / " << c.n;
}

// The order of the records matters only for the last fallback; the wanted language and then the
// default are searched for in the whole array.
TEST(LanguageTexts, TheLanguageThenTheDefaultThenTheFirstRecord)
{
    // Builds the managed array from language and text pairs, keeping their order.
    auto make = [](std::vector<std::pair<const char*, const char*>> rows)
    {
        auto* texts = rt::NewArray<LanguageText*>(static_cast<int32_t>(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i)
        {
            auto* t = rt::New<LanguageText>();
            t->m_language = S(rows[i].first);
            t->m_text = S(rows[i].second);
            (*texts)[static_cast<int32_t>(i)] = t;
        }
        return texts;
    };
    // Without records the result is a real empty string; a null would show up here as "(null)".
    EXPECT_EQ(U(LanguageText::GetText(make({}), S("fr"))), "");
    EXPECT_EQ(U(LanguageText::GetText(make({{"en", "Hi"}, {"fr", "Salut"}}), S("fr"))), "Salut");
    // The default is found although it stands second, so it ranks above the first record.
    EXPECT_EQ(U(LanguageText::GetText(make({{"fr", "Salut"}, {"en", "Hi"}}), S("ja"))), "Hi");
    // Neither "ja" nor the default is present, so the first record is used.
    EXPECT_EQ(U(LanguageText::GetText(make({{"fr", "Salut"}, {"de", "Hallo"}}), S("ja"))), "Salut");
}

// A curve needs two points: with one or none the result is 0, even at the single point's own x.
// Halfway between (2, 3) and (4, -1) the value is 3 + 0.5 * (-4) = 1.
TEST(LinearCurves, InterpolatesBetweenNeighboursAndHoldsTheEnds)
{
    const struct
    {
        std::vector<TE::Vector2> points;
        float x, y;
    } cases[] = {
        {{{0, 0}, {10, 100}}, -5, 0},
        {{{0, 0}, {10, 100}}, 5, 50},
        {{{0, 0}, {10, 100}}, 10, 100},
        {{{0, 0}, {10, 100}}, 20, 100},
        {{{0, 1}, {2, 3}, {4, -1}}, 3, 1},
        {{{3, 7}}, 3, 0},
        {{}, 1, 0},
        {{{1, 4}, {1, 9}}, 1, 4} /* equal x: the first y */,
        {{{0, 0}, {5, 10}, {2, 4}}, 4, 4} /* past the last point's x: its y */,
    };
    // Two points with equal x must not lead to a division by their distance of 0. In the unsorted
    // case the last point has x = 2, so 4 lies beyond it and its y is taken before any neighbours
    // are searched; points are neither sorted nor checked on adding.
    for (const auto& c : cases)
    {
        auto* curve = rt::NewObject<LinearCurve>();
        for (TE::Vector2 p : c.points)
            curve->AddPoint(p.x, p.y);
        EXPECT_FLOAT_EQ(curve->Evaluate(c.x), c.y) << c.points.size() << " points at " << c.x;
    }
}

TEST(IntFlagPairs, TravelTheBusUnchangedAndReadBackFromTheNativeForm)
{
    // Static because a member function of a local class cannot use the automatic variables of the
    // function around it.
    static std::vector<std::pair<int32_t, bool>> received;
    struct Probe : rt::Object
    {
        void On(IntFlagPair p) { received.push_back({p.m_value, p.m_flag}); }
    };
    static const bool registered = []
    {
        rt::ClassBuilder<Probe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "IntFlagProbe")
            .TORVO_RT_METHOD(Probe, On);
        return true;
    }();
    (void)registered;
    // Needed when the test is repeated in one process, since the static list keeps its contents.
    received.clear();
    auto* probe = rt::NewObject<Probe>();
    EventManager::AddListener<IntFlagPair>(EventManager::Handler<IntFlagPair, &Probe::On>(probe));
    EventManager::Send<IntFlagPair>(IntFlagPair{31, false});
    // Unregistered before the assertion, which returns from the test on failure and would leave
    // the probe listening.
    EventManager::RemoveListener<IntFlagPair>(EventManager::Handler<IntFlagPair, &Probe::On>(probe));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (std::pair<int32_t, bool>{31, false}));
    // The native flag is an integer: 2 reads as true, so any non-zero value has to count and not
    // just 1. Going the other way true is written as 1.
    const IntFlagPair back = game::FromNative(game::NativeIntFlagPair{5, 2});
    EXPECT_EQ(back.m_value, 5);
    EXPECT_TRUE(back.m_flag);
    EXPECT_EQ(game::ToNative(IntFlagPair{7, true}).flag, 1);
}

// Supplies the value for the format text. It has to be a registered managed class so that a
// delegate can be bound to its method.
struct ValueProbe : rt::Object
{
    rt::String* Value() { return rt::StringNew("42"); }
};

// The label takes its key and its base size from the mesh when it is created, then fills the
// localised format with the provider's value on each update.
TEST_F(Localization, AFormatTextFillsTheLocalisedFormatAndFollowsTheLanguage)
{
    // Replaced before Start, because the table is read when the manager wakes.
    g_table = R"(<localization><languages><en/><fr/></languages>
      <entry><key>score</key><en>{0} points</en><fr size="2">{0} pts</fr></entry></localization>)";
    static const bool registered = []
    {
        rt::ClassBuilder<ValueProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "ValueProbe")
            .TORVO_RT_METHOD(ValueProbe, Value);
        return true;
    }();
    (void)registered;
    LocalizationManager* manager = Start(10);
    TE::TextMesh* mesh = Mesh("score", 0.5f);
    auto* text = rt::NewObject<LocalizedFormatText>(mesh);
    EXPECT_EQ(Of(mesh).text, "score") << "no provider: the key stays";
    text->set_ValueProvider(
        rt::NewDelegate<FormatValueProvider, &ValueProbe::Value>(rt::NewObject<ValueProbe>()));
    EXPECT_EQ(Of(mesh).text, "score") << "setting the provider alone does not refresh";
    // Key "score" gives "{0} points", and the provider's "42" takes the place of {0}.
    text->UpdateText();
    EXPECT_EQ(Of(mesh).text, "42 points");
    g_systemLanguage = 14;
    // The text follows by listening to the language event; UpdateText is not called again.
    manager->OnApplicationPause(false);
    EXPECT_EQ(Of(mesh).text, "42 pts");
    // 0.5 at creation times the French factor 2.
    EXPECT_FLOAT_EQ(Of(mesh).size, 1.0f) << "the factor times the size at creation";
    // Disposing must take the label off the event bus; the resume after it does reload English,
    // yet the mesh keeps the French text.
    text->Dispose();
    g_systemLanguage = 10;
    manager->OnApplicationPause(false);
    EXPECT_EQ(Of(mesh).text, "42 pts") << "a disposed text follows no more";
}

// Seeds of the language-table fuzz target, written by the class library's XML writer into
// TORVO_WRITE_GAME_LOCALIZATION_CORPUS when it names a folder (otherwise only read back here).
TEST_F(Localization, Corpus)
{
    // One entry of a table to be written, with its texts in the order in which they are to appear.
    struct Entry
    {
        const char* key;
        std::vector<std::pair<const char*, const char*>> texts; // language, text
        // Written on every language element of the entry; null leaves the attribute out.
        const char* size;
    };
    // Small tables that reach different parts of the reader: missing languages, an empty text, a
    // repeated key and size attributes.
    const std::vector<std::vector<Entry>> tables = {
        {{"title", {{"en", "Notice"}, {"fr", "Avis"}, {"ja", "お知らせ"}}, "1.5"},
         {"ok", {{"en", "OK"}}, nullptr}},
        {{"a", {{"en", "A"}, {"fr", ""}}, nullptr}, {"a", {{"en", "again"}}, "0.5"}},
        {{"icon", {{"en", "Pay 5 coin"}, {"fr", "Payer 5 coin"}}, "2"}},
    };
    const char* folder = std::getenv("TORVO_WRITE_GAME_LOCALIZATION_CORPUS");
    int index = 0;
    for (const auto& table : tables)
    {
        rt::XmlWriter* writer = rt::XmlWriter::Create();
        writer->WriteStartDocument();
        writer->WriteStartElement(S("localization"));
        writer->WriteStartElement(S("languages"));
        for (const char* code : {"en", "fr", "ja"})
        {
            // The languages block names all three codes even where an entry has texts for fewer,
            // so the reader also meets languages without a text.
            writer->WriteStartElement(S(code));
            writer->WriteElementString(S("font"), S("none"));
            writer->WriteEndElement();
        }
        writer->WriteEndElement();
        for (const Entry& entry : table)
        {
            writer->WriteStartElement(S("entry"));
            writer->WriteElementString(S("key"), S(entry.key));
            for (const auto& [language, text] : entry.texts)
            {
                writer->WriteStartElement(S(language));
                if (entry.size != nullptr)
                    writer->WriteAttributeString(S("size"), S(entry.size));
                writer->WriteString(S(text));
                writer->WriteEndElement();
            }
            writer->WriteEndElement();
        }
        // The root element is still open here; ending the document closes it.
        writer->WriteEndDocument();
        const std::string xml = U(writer->ToString());
        // The written text goes back through the normal load with French as the device language,
        // so a seed the reader rejects would fail here by its exception.
        g_table = xml;
        LocalizationManager* manager = Start(14);
        EXPECT_GT(manager->m_currentEntries->get_Count(), 0) << xml;
        // An empty value counts like an unset one. The index advances only when a file is written,
        // and binary mode keeps the line ends as the writer made them.
        if (folder != nullptr && *folder)
            std::ofstream(std::filesystem::path(folder) / ("table-" + std::to_string(index++) + ".xml"),
                          std::ios::binary)
                << xml;
    }
}
// The language object swap: in English the named object stays; a change to Chinese puts a copy of the
// Chinese prefab in its place (same name, parent, position and rotation, the old object gone), a second
// Chinese change makes a fresh copy, and a change back puts a copy of the other prefab; a change between
// two other languages swaps nothing.
std::vector<std::string> g_swapClones;

TEST_F(Localization, TheLanguageObjectSwapFollowsChineseInAndOut)
{
    Start(10);
    g_swapClones.clear();
    // Stands for the engine's instantiate: it notes the original's name and returns a new object
    // at the given place. It does not name or parent the copy, so both are left to the swap.
    gametest::ReplaceBody<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
        [](TE::Object* original, TE::Vector3* position, TE::Quaternion* rotation) -> TE::Object*
        {
            g_swapClones.push_back(U(original->get_name()));
            TE::GameObject* copy = gametest::Create<TE::TextMesh>()->get_gameObject();
            copy->get_transform()->set_position(*position);
            copy->get_transform()->set_rotation(*rotation);
            return copy;
        });
    // The test engine keeps each object's rotation; the swap reads it back.
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_rotation>(
        [](TE::Transform* t, TE::Quaternion* out)
        { *out = gametest::NativeOf(t->get_gameObject())->rotation; });
    // Makes a named object; the text mesh is there only because components are what the test
    // engine creates.
    auto object = [](const char* name)
    {
        TE::GameObject* made = gametest::Create<TE::TextMesh>()->get_gameObject();
        gametest::NativeOf(made)->name = name;
        return made;
    };
    TE::GameObject* holder = object("Holder");
    TE::GameObject* target = object(LanguageObjectSwap::kSwapObjectName);
    // Gives the target a parent, so the test can tell whether the copy is put under the same one.
    target->get_transform()->set_parent(holder->get_transform());
    const TE::Vector3 at{1.0f, 2.0f, 3.0f};
    const TE::Quaternion turn{0.0f, 0.0f, 0.258819f, 0.965926f}; // 30 degrees about z
    target->get_transform()->set_position(at);
    target->get_transform()->set_rotation(turn);

    auto* swap = gametest::Create<LanguageObjectSwap>();
    swap->m_chinesePrefab = object("ChineseLogo");
    swap->m_otherPrefab = object("PlainLogo");
    swap->Awake();
    // The start looks at the current language, which is English, so nothing may be copied yet.
    ASSERT_EQ(apitest::Raised([&] { swap->Start(); }), "no exception");
    EXPECT_TRUE(g_swapClones.empty()) << "English leaves the object alone";
    EXPECT_EQ(TE::GameObject::Find(S(LanguageObjectSwap::kSwapObjectName)), target);

    // Looks the object up by name each time, so it finds a copy only if the swap gave it the old
    // name.
    auto shown = [] { return TE::GameObject::Find(S(LanguageObjectSwap::kSwapObjectName)); };
    // Sends the event alone: the manager stays in English, so the swap has to go by the code in
    // the event.
    auto toLanguage = [](const char* code)
    { EventManager::Send<LanguageChangedEvent>(LanguageChangedEvent{S(code)}); };
    ASSERT_EQ(apitest::Raised([&] { toLanguage(game::kLanguageChinese); }), "no exception");
    TE::GameObject* chinese = shown();
    ASSERT_NE(chinese, nullptr);
    EXPECT_NE(chinese, target);
    // The pointer still refers to the managed object, so the engine's own test for a live object
    // is used and not a comparison with null.
    EXPECT_FALSE(TE::Object::op_Implicit(target)) << "the old object is destroyed";
    EXPECT_EQ(chinese->get_transform()->get_parent(), holder->get_transform());
    const TE::Vector3 placed = chinese->get_transform()->get_position();
    EXPECT_FLOAT_EQ(placed.x, at.x);
    EXPECT_FLOAT_EQ(placed.z, at.z);
    EXPECT_FLOAT_EQ(gametest::NativeOf(chinese)->rotation.z, turn.z);
    // Remembers that the Chinese copy is in place; this is what makes the next change to another
    // language swap back.
    EXPECT_TRUE(swap->m_swapped);

    toLanguage(game::kLanguageChinese);
    EXPECT_NE(shown(), chinese) << "a repeated Chinese change replaces the copy by a fresh one";
    // Leaving Chinese puts in the other prefab and clears the flag, so the change to French that
    // follows finds nothing to undo.
    toLanguage(game::kLanguageDefault);
    EXPECT_FALSE(swap->m_swapped);
    toLanguage("fr");
    EXPECT_EQ(g_swapClones, (std::vector<std::string>{"ChineseLogo", "ChineseLogo", "PlainLogo"}))
        << "out of Chinese once, then nothing between two other languages";
    EXPECT_NE(shown(), nullptr);
    // Called by hand so that the swap stops listening before the next test sends language events.
    swap->OnDestroy();
    gametest::PutBackBodies();
}
} // namespace localization_tests
