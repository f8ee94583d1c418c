/*
 * Turns the drawer's JSON text into checked records and holds the small sums the drawer needs for
 * colours, sprite names, swipes and pages. ReadContent walks style, items and assets in that
 * order; a bad member raises a ContentError, which ReadContent catches, so its caller gets a
 * result value and no half-read content after a failure.
 */
#include "game/services/CrossPromoContent.h"

#include <algorithm>
#include <cmath>

#include "game/services/PromoJson.h"
#include "platform/runtime/lib/Collections.h"

namespace promo
{
namespace
{
std::string Text(rt::Hashtable* table, const char* name)
{
    // A missing text and an empty one come out alike here; callers that must tell them apart use
    // Image instead.
    rt::String* s = TextOrNull(Member(table, name));
    return s != nullptr ? rt::StringToUtf8(s) : std::string();
}

float Float(rt::Hashtable* table, const char* name)
{
    return static_cast<float>(Real(Member(table, name), name));
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

StyleRecord ReadStyle(rt::Hashtable* t)
{
    StyleRecord s;
    s.columns = Int(Member(t, "columns"), "columns");
    s.rowGapFactor = Float(t, "rowGap");
    s.rows = Int(Member(t, "rows"), "rows");
    // Pages of no column or no row would divide by zero in every layout.
    if (s.columns <= 0 || s.rows <= 0)
        Fail("the grid needs at least one column and one row");
    s.slideDuration = Float(t, "slideTime");
    s.unused1 = Float(t, "bounce");
    if (!ParseColor(Text(t, "dim"), &s.dimColor))
        Fail("the dim colour is not valid");
    s.panelHeightFraction = Float(t, "panelHeight");
    s.verticalPlacement = Float(t, "placement");
    s.backgroundSprite = Text(t, "background");
    s.decorationPrefix = Text(t, "decoration");
    s.tabSprite = Text(t, "tab");
    s.badgeSprite = Text(t, "badge");
    s.notInstalledOverlaySprite = Text(t, "newOverlay");
    s.outdatedOverlaySprite = Text(t, "oldOverlay");
    s.unusedSprite = Text(t, "frame");
    s.dotSprite = Text(t, "dot");
    s.activeDotSprite = Text(t, "activeDot");
    s.dotSpacingFactor = Float(t, "dotSpacing");
    s.scrollEase = Float(t, "scrollEase");
    s.unused2 = Float(t, "lag");
    return s;
}

std::string Image(rt::Hashtable* item, const char* name)
{
    rt::String* s = TextOrNull(Member(item, name));
    // Fail has to leave by an exception, since the next line uses the text unchecked.
    if (s == nullptr)
        Fail(std::string(name) + " is not a text");
    return rt::StringToUtf8(s);
}

std::vector<AssetEntry> ReadEntries(rt::Hashtable* assets, const char* list, const char* first)
{
    std::vector<AssetEntry> entries;
    rt::ArrayList* array = List(Member(assets, list), list);
    for (int32_t i = 0; i < array->get_Count(); ++i)
    {
        rt::Hashtable* entry = Table(array->get_Item(i), list);
        rt::String* url = TextOrNull(Member(entry, first));
        rt::String* image = TextOrNull(Member(entry, "image"));
        if (url == nullptr || image == nullptr)
            Fail(std::string(list) + " entry without its addresses");
        entries.push_back(AssetEntry{rt::StringToUtf8(url), rt::StringToUtf8(image)});
    }
    return entries;
}
} // namespace

bool ParseColor(const std::string& text, Colour* colour)
{
    *colour = Colour{};
    // Wrong length or no leading "#" leaves the white set above and still counts as valid; only a
    // bad digit in a well-shaped text is an error.
    if (text.size() != 9 || text[0] != '#')
        return true;
    float parts[4];
    for (int i = 0; i < 4; ++i)
    {
        const int hi = HexDigit(text[1 + 2 * i]);
        const int lo = HexDigit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0)
            return false;
        // "#FF8000FF" gives 1, 128 / 255 = 0.502, 0 and 1. The result is written after the loop,
        // so a bad digit leaves the colour white.
        parts[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    *colour = Colour{parts[0], parts[1], parts[2], parts[3]};
    return true;
}

std::string MakeUniqueSpriteName(std::map<std::string, int32_t>& uses, const std::string& imageName)
{
    auto found = uses.find(imageName);
    if (found == uses.end())
    {
        uses[imageName] = 1;
        return imageName;
    }
    // The stored count is the next suffix: "a" is returned plain and stores 1, the second use
    // gives "a#1" and stores 2, the third "a#2".
    const int32_t n = found->second++;
    return imageName + kSpriteSeparator + std::to_string(n);
}

ContentRead ReadContent(rt::String* text, ContentRecord* content, std::string* error)
{
    *content = ContentRecord{};
    try
    {
        rt::Hashtable* root = Root(text);
        content->style = ReadStyle(Table(Member(root, "style"), "style"));
        rt::Object* items = Member(root, "items");
        // A missing member and one of another type both end as a null list, which is reported
        // without an error text; the style read so far stays in the record.
        auto* list = items != nullptr ? rt::As<rt::ArrayList>(items) : nullptr;
        if (list == nullptr)
            return ContentRead::ItemsNotAnArray;
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            rt::Hashtable* item = Table(list->get_Item(i), "an item");
            ItemRecord r;
            r.name = Text(item, "name");
            const std::string installed = Image(item, "installedImage");
            const std::string outdated = Image(item, "outdatedImage");
            const std::string notInstalled = Image(item, "notInstalledImage");
            r.installedImage = MakeUniqueSpriteName(content->imageUses, installed);
            // An outdated image equal to the installed one shares its sprite and adds no use. With
            // "a" for all three images the names are "a", "a" and "a#1", and the use count is 2.
            r.outdatedImage =
                outdated == installed ? r.installedImage : MakeUniqueSpriteName(content->imageUses, outdated);
            r.notInstalledImage = MakeUniqueSpriteName(content->imageUses, notInstalled);
            r.urlScheme = Text(item, "scheme");
            r.schemeSuffix = Text(item, "schemeSuffix");
            r.storeId = Text(item, "storeId");
            r.linkId = Text(item, "linkId");
            content->items.push_back(std::move(r));
        }
        rt::Hashtable* assets = Table(Member(root, "assets"), "assets");
        content->atlases = ReadEntries(assets, "atlases", "json");
        content->fonts = ReadEntries(assets, "fonts", "font");
        return ContentRead::Read;
    }
    catch (const ContentError& e)
    {
        *content = ContentRecord{};
        *error = e.what;
        return ContentRead::Failed;
    }
}

float SwipeSpeed(const std::vector<TouchSample>& s)
{
    if (s.size() < 2)
        return 0.0f;
    const TouchSample& newest = s.front();
    const TouchSample& oldest = s.back();
    // Both differences run against time, so the span is negative for ordinary samples and the sign
    // of the result flips with it.
    const float span = (oldest.time - newest.time) * 1000.0f;
    // One sample, or samples of one instant (a paused clock): no swipe rather than an infinite one.
    if (span == 0.0f || !std::isfinite(span))
        return 0.0f;
    // From x 200 at 1.0 s to x 100 at 1.1 s: -100 / -100 * 1500 = 1500, which is 1.5 times the
    // real 1000 units a second, positive for a move to the left.
    const float v = (newest.x - oldest.x) / span * 1500.0f;
    return std::isfinite(v) ? v : 0.0f;
}

int32_t CurrentPage(float scroll, float openPosition, int32_t maxPage)
{
    if (openPosition == 0.0f || maxPage <= 0)
        return 0;
    // Both values are negative once the strip has moved: scroll -960 with an open position of -600
    // gives 1.6, so page 1 first, then page 2 because the rest of 0.6 is past half. At exactly 1.5
    // it stays on page 1.
    const float r = scroll / openPosition;
    int32_t p = std::isfinite(r) ? static_cast<int32_t>(std::clamp(r, 0.0f, static_cast<float>(maxPage))) : 0;
    if (r - static_cast<float>(p) > 0.5f)
        p = std::min(maxPage, p + 1);
    return p;
}
} // namespace promo
