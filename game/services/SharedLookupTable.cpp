/*
 * Parses tab-separated atlas text into a dictionary of sprite entries and answers lookups from it.
 * The dictionary is built lazily: TryGet and get_Count call Build while m_entries is null, Build
 * picks the texts (those given through SetTables, otherwise the resources) and ReadTables parses
 * them. Sprite lines create the entries and UV lines then fill in their rectangles, so the sprite
 * text has to be read first. SetTables drops the dictionary, which makes the next lookup parse
 * again.
 */
#include "game/services/SharedLookupTable.h"

#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "game/core/GameConstants.h"
#include "game/sprites/SpriteAtlasData.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
using Table = rt::Dictionary<rt::String*, SpriteAtlasData*>;

// Wraps one character in an array because the split function takes a set of separators.
rt::Array<char16_t>* Separators(char16_t c)
{
    auto* separators = rt::NewArray<char16_t>(1);
    separators->Data()[0] = c;
    return separators;
}

void LogSkipped(const char* table, int32_t lineNumber, const char* why)
{
    const std::string message =
        std::string("Atlas ") + table + " table line " + std::to_string(lineNumber) + " skipped: " + why;
    TE::Debug::LogWarning(rt::StringNew(message.c_str()));
}

// Gives null after one warning when the asset is missing; ReadTables treats a null text as a table
// with no lines.
rt::String* LoadText(const char* path)
{
    auto* asset = TE::Resources::Load<TE::TextAsset>(rt::StringNew(path));
    if (!TE::Object::op_Implicit(asset))
    {
        TE::Debug::LogWarning(rt::StringNew((std::string("Atlas table text missing: ") + path).c_str()));
        return nullptr;
    }
    return asset->get_text();
}

// One sprite line of 14 or 15 fields; null (after one log line) when it does not read.
SpriteAtlasData* ReadSpriteLine(rt::Array<rt::String*>* fields, int32_t lineNumber)
{
    // The first and last characters of the name field are cut off below, so it needs at least two:
    // a field of 5 characters keeps the middle 3, one of exactly 2 gives an empty name.
    rt::String* name = fields->Data()[1];
    if (rt::StringLength(name) < 2)
    {
        LogSkipped("sprite", lineNumber, "name field shorter than 2 characters");
        return nullptr;
    }
    // Three text fields come before the numbers, so 14 fields give 11 numbers and 15 give 12. The
    // array holds the larger case, and the caller's check on the field count is what keeps the
    // loop inside it.
    int32_t numbers[12] = {};
    const int32_t count = fields->Length() - 3;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!rt::Int32TryParse(fields->Data()[3 + i], &numbers[i]))
        {
            LogSkipped("sprite", lineNumber, "a number field does not parse");
            return nullptr;
        }
    }
    // The last number is optional and becomes 0 on a 14-field line. The UV rectangle is not set
    // here; it comes from the UV table.
    return rt::NewObject<SpriteAtlasData>(
        fields->Data()[0], rt::StringSubstring(name, 1, rt::StringLength(name) - 2), fields->Data()[2],
        static_cast<TE::Object*>(nullptr), numbers[0], numbers[1], numbers[2], numbers[3], numbers[4],
        numbers[5], numbers[6], numbers[7], numbers[8], numbers[9], numbers[10],
        count == 12 ? numbers[11] : 0, rt::StringNew(""));
}
} // namespace

void SharedLookupTable::Ctor()
{
    Singleton::Ctor();
}

// Giving null for both texts sends the next lookup back to the resources.
void SharedLookupTable::SetTables(rt::String* spriteText, rt::String* uvText)
{
    m_spriteText = spriteText;
    m_uvText = uvText;
    m_entries = nullptr;
}

Table* SharedLookupTable::ReadTables(rt::String* spriteText, rt::String* uvText)
{
    auto* table = rt::NewObject<Table>();
    rt::Array<char16_t>* lineFeed = Separators(u'\n');
    rt::Array<char16_t>* tab = Separators(u'\t');
    if (spriteText != nullptr)
    {
        rt::Array<rt::String*>* lines = rt::StringSplit(spriteText, lineFeed);
        for (int32_t i = 0; i < lines->Length(); ++i)
        {
            // Empty fields are dropped, so a blank line has no fields and is skipped, and two tabs
            // in a row count as one separator.
            rt::Array<rt::String*>* fields =
                rt::StringSplit(lines->Data()[i], tab, rt::StringSplitOptions::RemoveEmptyEntries);
            // Lines with another field count are passed over without a log line, which lets blank
            // or heading lines stand in the text.
            if (fields->Length() != 14 && fields->Length() != 15)
                continue;
            SpriteAtlasData* entry = ReadSpriteLine(fields, i + 1);
            if (entry == nullptr)
                continue;
            // The first entry with an id wins. Build relies on this when it appends the interface
            // atlas after the level atlas.
            if (table->ContainsKey(entry->m_id))
            {
                LogSkipped("sprite", i + 1, "the id is listed before");
                continue;
            }
            table->Add(entry->m_id, entry);
        }
    }
    if (uvText != nullptr)
    {
        rt::Array<rt::String*>* lines = rt::StringSplit(uvText, lineFeed);
        for (int32_t i = 0; i < lines->Length(); ++i)
        {
            rt::Array<rt::String*>* fields =
                rt::StringSplit(lines->Data()[i], tab, rt::StringSplitOptions::RemoveEmptyEntries);
            // A UV line is an id followed by four numbers. A different count is skipped silently.
            if (fields->Length() != 5)
                continue;
            float values[4];
            bool read = true;
            // Reading stops at the first bad number, and the values are used just when all four
            // were read.
            for (int32_t k = 0; k < 4 && read; ++k)
                read = rt::SingleTryParse(fields->Data()[1 + k], &values[k], true);
            if (!read)
            {
                LogSkipped("UV", i + 1, "a number field does not parse");
                continue;
            }
            SpriteAtlasData* entry = nullptr;
            // A rectangle for an id without a sprite entry is ignored without a log line. If an id
            // has several UV lines, the last one stays.
            if (table->TryGetValue(fields->Data()[0], &entry))
                entry->m_uvRect = TE::Rect{values[0], values[1], values[2], values[3]};
        }
    }
    return table;
}

void SharedLookupTable::Build()
{
    rt::String* sprites = m_spriteText;
    rt::String* uvs = m_uvText;
    // One given text is enough to keep the resources out; the other table is then simply empty.
    if (sprites == nullptr && uvs == nullptr)
    {
        sprites = LoadText(services::kSpriteTableResource);
        uvs = LoadText(services::kUVTableResource);
        // The interface atlas's tables join the level atlas's when the bundle has them (a renderer names
        // the atlas texture its sprite is in); an id both list keeps the level atlas's entry.
        auto* uiSprites = TE::Resources::Load<TE::TextAsset>(rt::StringNew(services::kUiSpriteTableResource));
        // These two are loaded without LoadText because their absence is normal and should not log
        // a warning. Both must be there, so that interface sprites do not join without their
        // rectangles.
        auto* uiUVs = TE::Resources::Load<TE::TextAsset>(rt::StringNew(services::kUiUVTableResource));
        if (TE::Object::op_Implicit(uiSprites) && TE::Object::op_Implicit(uiUVs))
        {
            // The line feed between the texts keeps the last line of one from running into the
            // first line of the next. Line numbers in the log count through the joined text: after
            // 100 level lines and no closing line feed, the first interface line is 101.
            rt::String* lineFeed = rt::StringNew("\n");
            sprites = sprites == nullptr
                          ? uiSprites->get_text()
                          : rt::StringConcat(rt::StringConcat(sprites, lineFeed), uiSprites->get_text());
            uvs = uvs == nullptr ? uiUVs->get_text()
                                 : rt::StringConcat(rt::StringConcat(uvs, lineFeed), uiUVs->get_text());
        }
    }
    // The result is never null, even with no text at all, so a failed load is not tried again
    // until SetTables clears the dictionary.
    m_entries = ReadTables(sprites, uvs);
}

SpriteAtlasData* SharedLookupTable::TryGet(rt::String* id)
{
    if (m_entries == nullptr)
        Build();
    SpriteAtlasData* entry = nullptr;
    // The null test comes before the dictionary is asked, so a null id is simply not found.
    if (id == nullptr || !m_entries->TryGetValue(id, &entry))
        return nullptr;
    return entry;
}

int32_t SharedLookupTable::get_Count()
{
    if (m_entries == nullptr)
        Build();
    return m_entries->get_Count();
}

void SharedLookupTable::RegisterClass(rt::Image* image)
{
    using T = SharedLookupTable;
    rt::ClassOf<Singleton<T>>();
    // The fields are marked as not serialized: they are working state, filled at run time by
    // SetTables and Build.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<T, Singleton<T>>(image, game::kGameNamespace, "SharedLookupTable", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_entries, H)
        .TORVO_RT_FIELD(T, m_spriteText, H)
        .TORVO_RT_FIELD(T, m_uvText, H)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, TryGet)
        .TORVO_RT_METHOD(T, SetTables)
        .TORVO_RT_METHOD(T, get_Count);
}
