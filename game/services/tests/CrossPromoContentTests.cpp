// The drawer's content document read into its records (style, items with their unique sprite names,
// the atlas and font entries; damaged documents and grids without columns or rows), its colours, and
// the swipe speed and current page with their degenerate inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/services/CrossPromoContent.h"

namespace
{
// A bare member without outer braces, so that Document can join it with the others. The damaged
// cases search it for exact pieces such as "columns":3, so a change of spelling or spacing here
// must be made there too.
const std::string kStyle = R"("style":{"columns":3,"rowGap":1.5,"rows":2,"slideTime":0.25,"bounce":0,)"
                           R"("dim":"#00000080","panelHeight":0.8,"placement":1,"background":"panel",)"
                           R"("decoration":"deco","tab":"tab","badge":"badge","newOverlay":"new",)"
                           R"("oldOverlay":"old","frame":null,"dot":"dot","activeDot":"dotOn",)"
                           R"("dotSpacing":2,"scrollEase":8,"lag":0})";
const std::string kAssets = R"("assets":{"atlases":[{"json":"http://h/a.json","image":"http://h/a.png"}],)"
                            R"("fonts":[{"font":"http://h/f.bin","image":"http://h/f.png"}]})";

// Builds one item whose scheme, store id and link id derive from the name, so a value read into
// the wrong item or field shows up: B gives appB, 1B and LB. The arguments are pasted in
// unescaped, so they must hold no quotes or backslashes.
std::string Item(const std::string& name, const std::string& installed, const std::string& outdated,
                 const std::string& missing)
{
    return R"({"name":")" + name + R"(","installedImage":")" + installed + R"(","outdatedImage":")" +
           outdated + R"(","notInstalledImage":")" + missing + R"(","scheme":"app)" + name +
           R"(","schemeSuffix":"v2","storeId":"1)" + name + R"(","linkId":"L)" + name + R"("})";
}

// Each argument is a whole member with its key, not just the value; that lets a case pass items as
// an object or leave a list out of the assets.
std::string Document(const std::string& style, const std::string& items, const std::string& assets = kAssets)
{
    return "{" + style + "," + items + "," + assets + "}";
}

promo::ContentRead Read(const std::string& text, promo::ContentRecord* content, std::string* error)
{
    return promo::ReadContent(rt::StringNew(text.c_str()), content, error);
}

TEST(CrossPromoContent, ADocumentReadsIntoItsRecordsWithOneSpritePerImageUse)
{
    const std::string items = R"("items":[)" + Item("A", "icon", "icon", "grey") + "," +
                              Item("B", "icon", "old", "grey") + "," + Item("C", "icon", "old", "grey") + "]";
    promo::ContentRecord c;
    std::string error;
    ASSERT_EQ(Read(Document(kStyle, items), &c, &error), promo::ContentRead::Read) << error;
    EXPECT_EQ(c.style.columns, 3);
    EXPECT_EQ(c.style.rows, 2);
    EXPECT_FLOAT_EQ(c.style.rowGapFactor, 1.5f);
    // The colour's last two digits are its alpha: hexadecimal 80 is 128 of 255.
    EXPECT_FLOAT_EQ(c.style.dimColor.a, 128.0f / 255.0f);
    EXPECT_EQ(c.style.backgroundSprite, "panel");
    EXPECT_EQ(c.style.unusedSprite, "") << "a text member that is null reads as none";
    EXPECT_FLOAT_EQ(c.style.scrollEase, 8.0f);
    ASSERT_EQ(c.items.size(), 3u);
    // icon is used three times, grey three times, old twice; an item's outdated image equal to its
    // installed one shares that sprite.
    const std::vector<std::vector<std::string>> names = {
        {"icon", "icon", "grey"}, {"icon#1", "old", "grey#1"}, {"icon#2", "old#1", "grey#2"}};
    for (size_t i = 0; i < 3; ++i)
    {
        // The first use of an image keeps the plain name and each later use gets a number, counted
        // per image across all items. For B, icon has been used once before and gives icon#1,
        // while old is new and stays old.
        const promo::ItemRecord& it = c.items[i];
        EXPECT_EQ(std::vector<std::string>({it.installedImage, it.outdatedImage, it.notInstalledImage}),
                  names[i])
            << i;
    }
    EXPECT_EQ(c.items[1].urlScheme, "appB");
    EXPECT_EQ(c.items[1].schemeSuffix, "v2");
    EXPECT_EQ(c.items[1].storeId, "1B");
    EXPECT_EQ(c.items[1].linkId, "LB");
    // Four fields name icon, but item A's outdated image shares the sprite of its installed one
    // and is not counted again, which leaves 3.
    EXPECT_EQ(c.imageUses.at("icon"), 3);
    EXPECT_EQ(c.imageUses.at("old"), 2);
    ASSERT_EQ(c.atlases.size(), 1u);
    // The json member of an atlas and the font member of a font both land in descriptionUrl.
    EXPECT_EQ(c.atlases[0].descriptionUrl, "http://h/a.json");
    EXPECT_EQ(c.atlases[0].imageUrl, "http://h/a.png");
    ASSERT_EQ(c.fonts.size(), 1u);
    EXPECT_EQ(c.fonts[0].descriptionUrl, "http://h/f.bin");
}

// One part of an otherwise good document is damaged per case, so a wrong result points at that
// part. Items of the wrong type have a result of their own, whereas a document with no items
// member is an ordinary failure. Null is accepted for a style text such as frame, but not for an
// item's image, and a style text that is missing altogether fails.
TEST(CrossPromoContent, DamagedDocumentsAsCases)
{
    const std::string oneItem = R"("items":[)" + Item("A", "i", "i", "g") + "]";
    // Returns a changed copy of the style. The searched text must occur in it: otherwise find
    // gives npos and replace throws std::out_of_range. Only the first occurrence is replaced.
    auto styleWith = [](const std::string& from, const std::string& to)
    {
        std::string s = kStyle;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case
    {
        const char* what;
        std::string text;
        promo::ContentRead expected;
    } cases[] = {
        {"items that are not an array", Document(kStyle, R"("items":{})"),
         promo::ContentRead::ItemsNotAnArray},
        {"no columns", Document(styleWith(R"("columns":3)", R"("columns":0)"), oneItem),
         promo::ContentRead::Failed},
        {"negative rows", Document(styleWith(R"("rows":2)", R"("rows":-1)"), oneItem),
         promo::ContentRead::Failed},
        {"a real column count", Document(styleWith(R"("columns":3)", R"("columns":2.5)"), oneItem),
         promo::ContentRead::Failed},
        {"a colour that is not hexadecimal", Document(styleWith("#00000080", "#GG000000"), oneItem),
         promo::ContentRead::Failed},
        {"a seven-character colour is white, not an error",
         Document(styleWith("#00000080", "#FF0000"), oneItem), promo::ContentRead::Read},
        {"not JSON", "{style", promo::ContentRead::Failed},
        {"a root that is a text", R"("x")", promo::ContentRead::Failed},
        {"empty text", "", promo::ContentRead::Failed},
        {"no items member", "{" + kStyle + "," + kAssets + "}", promo::ContentRead::Failed},
        {"an image that is null",
         Document(kStyle, R"("items":[{"name":"A","installedImage":null,)"
                          R"("outdatedImage":"o","notInstalledImage":"n","scheme":"s",)"
                          R"("schemeSuffix":"","storeId":"1","linkId":"l"}])"),
         promo::ContentRead::Failed},
        {"an atlas entry without its image",
         Document(kStyle, oneItem, R"("assets":{"atlases":[{"json":"j"}],"fonts":[]})"),
         promo::ContentRead::Failed},
        {"no fonts list", Document(kStyle, oneItem, R"("assets":{"atlases":[]})"),
         promo::ContentRead::Failed},
        {"a style text member missing", Document(styleWith(R"("tab":"tab",)", ""), oneItem),
         promo::ContentRead::Failed},
    };
    for (const Case& c : cases)
    {
        promo::ContentRecord content;
        std::string error;
        EXPECT_EQ(Read(c.text, &content, &error), c.expected) << c.what;
        // An error text comes with Failed and with no other result; items that are not an array
        // leave it empty, so a caller has to look at the result and not only at the text.
        EXPECT_EQ(error.empty(), c.expected != promo::ContentRead::Failed) << c.what << ": " << error;
    }
}

// Only a text of nine characters starting with # is read as digits. Any other length, or nine
// characters without the #, counts as valid and gives white; a bad digit in a text of the right
// shape, even a trailing space, is invalid and leaves white as well.
TEST(CrossPromoContent, ColoursAsCases)
{
    struct Case
    {
        const char* text;
        bool valid;
        promo::Colour colour;
    } cases[] = {
        {"#FF000080", true, {1, 0, 0, 128.0f / 255.0f}},
        {"#00ff00FF", true, {0, 1, 0, 1}},
        {"#FF0000", true, {1, 1, 1, 1}},
        {"", true, {1, 1, 1, 1}},
        {"FF0000000", true, {1, 1, 1, 1}},
        {"#GG000000", false, {1, 1, 1, 1}},
        {"#0000000 ", false, {1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        promo::Colour got;
        EXPECT_EQ(promo::ParseColor(c.text, &got), c.valid) << c.text;
        // The channels are compared exactly, without a tolerance, and as one list so that a
        // failure prints all four.
        EXPECT_EQ(std::vector<float>({got.r, got.g, got.b, got.a}),
                  std::vector<float>({c.colour.r, c.colour.g, c.colour.b, c.colour.a}))
            << c.text;
    }
}

TEST(CrossPromoContent, SwipeSpeedAndCurrentPageAsCases)
{
    // Samples are x, y and time. From 200 to 50 in 0.1 s is 1500 units a second, and the expected
    // 2250 is 1.5 times that; moving left counts as positive. With fewer than two samples, or no
    // time between them, the speed is 0.
    struct Swipe
    {
        const char* what;
        std::vector<promo::TouchSample> samples; // newest first
        float speed;
    } swipes[] = {
        {"150 units left in 0.1 s", {{50, 0, 1.1f}, {120, 0, 1.05f}, {200, 0, 1.0f}}, 2250.0f},
        {"to the right is negative", {{200, 0, 1.1f}, {50, 0, 1.0f}}, -2250.0f},
        {"no samples", {}, 0.0f},
        {"one sample", {{10, 0, 1.0f}}, 0.0f},
        {"a paused clock: samples of one instant", {{10, 0, 2.0f}, {90, 0, 2.0f}}, 0.0f},
    };
    for (const Swipe& s : swipes)
    {
        const float v = promo::SwipeSpeed(s.samples);
        // Samples of one instant would divide by zero; this check names an infinite or NaN speed
        // directly.
        EXPECT_TRUE(std::isfinite(v)) << s.what;
        // The tolerance is needed because 1.1f minus 1.0f is not exactly 0.1.
        EXPECT_NEAR(v, s.speed, 0.5f) << s.what;
    }
    // Pages lie 100 units apart towards negative scroll, and the nearest one is current: -149 is
    // 1.49 pages and gives 1, -151 gives 2. The result is kept between 0 and maxPage, so 60 gives
    // 0 and -450 gives 2 rather than a page past the end.
    struct Page
    {
        float scroll;
        int32_t maxPage;
        int32_t page;
    } pages[] = {{0, 2, 0},    {-100, 2, 1}, {-149, 2, 1}, {-151, 2, 2},
                 {-450, 2, 2}, {60, 2, 0},   {-260, 2, 2}, {-40, 0, 0}};
    for (const Page& p : pages)
        EXPECT_EQ(promo::CurrentPage(p.scroll, -100.0f, p.maxPage), p.page) << p.scroll;
    // With no distance between pages there is nothing to divide by, so the answer is the first
    // page although three more exist.
    EXPECT_EQ(promo::CurrentPage(-50.0f, 0.0f, 3), 0) << "a panel of no width";
}
} // namespace
