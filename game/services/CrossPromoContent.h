// The cross-promotion drawer's content document as the ads service delivers it, read into plain
// records, and the drawer's arithmetic that does not need the engine: colours, unique sprite names, the
// swipe speed and the current page.
//
// The document: {"style": {...}, "items": [...], "assets": {"atlases": [...], "fonts": [...]}}. Style
// members: "columns" and "rows" (whole numbers above 0), "rowGap", "slideTime", "bounce" (not used),
// "dim" (a colour text), "panelHeight", "placement", the sprite names "background", "decoration",
// "tab", "badge", "newOverlay", "oldOverlay", "frame" (not used), "dot", "activeDot", then "dotSpacing",
// "scrollEase" and "lag" (not used). Item members: "name", "installedImage", "outdatedImage",
// "notInstalledImage", "scheme", "schemeSuffix", "storeId", "linkId". Atlas entries: "json" and "image";
// font entries: "font" and "image".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/runtime/Corlib.h"

namespace promo
{
inline constexpr const char* kPlacement = "CrossPromoDrawer";
inline constexpr const char* kContentFileName = "content.json";
inline constexpr const char* kSpriteSeparator = "#";
// The platform store's page of an app ("itms-apps" and the path "/app/id"), followed by its store id.
inline constexpr const char* kStorePagePrefix = "itms-apps:///app/id";

struct Colour
{
    float r = 1, g = 1, b = 1, a = 1;
};

struct StyleRecord
{
    int32_t columns = 0;
    float rowGapFactor = 0;
    int32_t rows = 0;
    float slideDuration = 0;
    float unused1 = 0;
    Colour dimColor;
    float panelHeightFraction = 0;
    float verticalPlacement = 0;
    // A member that is not a text reads as none (`has...` false), as the drawer's texts may be null.
    std::string backgroundSprite, decorationPrefix, tabSprite, badgeSprite, notInstalledOverlaySprite,
        outdatedOverlaySprite, unusedSprite, dotSprite, activeDotSprite;
    float dotSpacingFactor = 0;
    float scrollEase = 0;
    float unused2 = 0;
};

struct ItemRecord
{
    std::string name;
    std::string installedImage, outdatedImage, notInstalledImage; // unique sprite names
    std::string urlScheme, storeId, linkId, schemeSuffix;
};

struct AssetEntry
{
    std::string descriptionUrl; // the atlas description or the font file
    std::string imageUrl;
};

struct ContentRecord
{
    StyleRecord style;
    std::vector<ItemRecord> items;
    std::vector<AssetEntry> atlases;
    std::vector<AssetEntry> fonts;
    // How many sprites each image name needs (the drawer's image-use table).
    std::map<std::string, int32_t> imageUses;
};

enum class ContentRead
{
    Read,
    // Items present but not an array: the drawer unloads without counting a failure.
    ItemsNotAnArray,
    Failed,
};

// Reads the document. Failed, with the reason in `error`, when it is not a JSON object, a member is
// missing or of the wrong kind, a colour is not valid, or the grid has no column or no row.
ContentRead ReadContent(rt::String* text, ContentRecord* content, std::string* error);

// "#RRGGBBAA" as hexadecimal bytes / 255; any other text (empty too) is white. False for a 9-character
// "#" text with a group that is not hexadecimal.
bool ParseColor(const std::string& text, Colour* colour);

// The name itself for its first use, then the name + separator + the use number.
std::string MakeUniqueSpriteName(std::map<std::string, int32_t>& uses, const std::string& imageName);

struct TouchSample
{
    float x, y;
    float time;
};
// Pixels of drawer units per second, scaled: positive when the finger moved left. Samples newest first;
// fewer than two samples or no time between the oldest and the newest (a time scale of 0) give 0.
float SwipeSpeed(const std::vector<TouchSample>& newestFirst);
// The page the strip shows most of: scroll / W truncated and held to [0, maxPage], rounded up past half.
int32_t CurrentPage(float scroll, float openPosition, int32_t maxPage);
} // namespace promo
