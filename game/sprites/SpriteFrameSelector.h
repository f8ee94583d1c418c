// Picks one of a set of named atlas frames for the sprite beside it: the frames are atlas ids listed in
// the scene, resolved through the atlas table on first use; selecting a frame by name shows it on the
// sprite (unless the selector is held) and tells the applied callback the frame's name.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

struct ScreenRelativeSprite;
struct SharedLookupTable;
struct SpriteAtlasData;

struct SpriteFrameApplied : rt::TypedDelegate<void(rt::String*)>
{
};

struct SpriteFrameSelector : TorvoEngine::MonoBehaviour
{
    // The frames' atlas ids in order; a frame's name is its id.
    rt::List<rt::String*>* m_frameIds;
    // The held selector records the selection but shows nothing.
    bool m_hold;
    rt::List<SpriteAtlasData*>* m_entries;
    SpriteAtlasData* m_current;
    ScreenRelativeSprite* m_sprite;
    SpriteFrameApplied* m_applied;
    bool m_initialised;

    void Ctor();
    // Resolves the frame ids in the table (ids it lacks are left out, one log line each) and takes the
    // sprite of the object.
    void Initialise(SharedLookupTable* table);
    // Makes the frame of that name (the first frame when none has it) the current one, shows it unless
    // held, tells the applied callback, and returns it; null when no frame resolved.
    SpriteAtlasData* FindSprite(rt::String* name);
    SpriteAtlasData* get_Current() { return m_current; }
    // The current frame's name, or null before any selection.
    rt::String* get_CurrentName();
    void set_Hold(bool hold) { m_hold = hold; }
    void set_Applied(SpriteFrameApplied* callback) { m_applied = callback; }

    static void RegisterClass(rt::Image* image);
};
