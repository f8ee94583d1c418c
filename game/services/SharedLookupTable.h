// The atlas table: a persistent singleton component that reads the sprite table and the UV table (two
// tab-separated text assets) on first use and answers sprite entries by id. The same component sits on
// a prefab that edit-time code loads from resources.
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/lib/Collections.h"

struct SpriteAtlasData;

namespace services
{
// Resource paths of the two text assets.
inline constexpr const char* kSpriteTableResource = "GUI/AtlasSprites";
inline constexpr const char* kUVTableResource = "GUI/AtlasUVs";
// The interface atlas's two tables, read beside them when the bundle has both.
inline constexpr const char* kUiSpriteTableResource = "GUI/UiSprites";
inline constexpr const char* kUiUVTableResource = "GUI/UiUVs";
} // namespace services

struct SharedLookupTable : Singleton<SharedLookupTable>
{
    rt::Dictionary<rt::String*, SpriteAtlasData*>* m_entries; // built on first use
    rt::String* m_spriteText;                                 // given tables (null: the resources)
    rt::String* m_uvText;

    void Ctor();
    // The entry whose id equals `id`, or null.
    SpriteAtlasData* TryGet(rt::String* id);
    // Gives the two tables as text; the next lookup rebuilds the dictionary from them.
    void SetTables(rt::String* spriteText, rt::String* uvText);
    int32_t get_Count();

    // Reads both tables into a dictionary. A line that does not read (a field that is not a number, a
    // name field shorter than 2 characters, a repeated id) is left out with one log line naming it.
    static rt::Dictionary<rt::String*, SpriteAtlasData*>* ReadTables(rt::String* spriteText,
                                                                     rt::String* uvText);

    static void RegisterClass(rt::Image* image);

private:
    void Build();
};
