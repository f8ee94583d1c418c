// The authored list of every cake-race track, found by indices, by level name or by identifier text.
// Every lookup gives the first match in list order, as a copy of the entry, or nothing.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/List.h"

struct CakeRaceInfo;

struct CakeRaceTable : TorvoEngine::ScriptableObject
{
    rt::List<CakeRaceInfo*>* m_races;

    bool FindByEpisode(int32_t episode, int32_t level, int32_t track, CakeRaceInfo** result);
    bool FindByName(rt::String* name, int32_t track, CakeRaceInfo** result);
    // "1-3_2" (episode 1, level 3, track 2; pieces after a second `_` are ignored) or "Name-2_1" (a named
    // race: the head does not read as two numbers). A text without both `_` and `-` is refused.
    bool FindByIdentifier(rt::String* text, CakeRaceInfo** result);
    int32_t CountEpisodeTracks(int32_t episode, int32_t level);
    int32_t CountNamedTracks(rt::String* name);

    // The table's check as it loads: a race that its own identifier does not find (a named race whose
    // name holds no `-`, for one) could never be raced; it is dropped with a log line. Returns how many.
    int32_t DropUnreachableRaces();
    void OnEnable();

    // A table of the tracks in a JSON document {"races":[{...}, ...]}, each race with the members
    // "episode", "level" (episode races) or "name" (named races), "track", "timeLimit", "cakes" and
    // "extras" (arrays of [x, y, z] positions), "allowances" (arrays of [part type, count]), "origin"
    // ([x, y, z]), "rows" (bit masks), "reference" (a record's JSON text) and "zooms". Every cake is an
    // instance of `cakePrefab`, every extra object of `extraPrefab`. A member of the wrong kind takes its
    // default; a race that is no object is skipped; a text that is no such document gives an empty table.
    // The table is checked as it loads (DropUnreachableRaces).
    static CakeRaceTable* FromJson(rt::String* text, TorvoEngine::Object* cakePrefab, TorvoEngine::Object* extraPrefab);

    static void RegisterClass(rt::Image* image);
};
