// The game's dictionary pair helpers: a dictionary as an array of two-element key/value arrays (a form
// serialisers and script-side storage hold), filled back from such an array, and a key renamed in place.
#pragma once

#include "platform/runtime/lib/Collections.h"

using PairDictionary = rt::Dictionary<rt::Object*, rt::Object*>;
using ObjectPair = rt::Array<rt::Object*>;
using ObjectPairs = rt::Array<ObjectPair*>;

struct DictionaryPairs : rt::Object
{
    // One new {key, value} array per entry, in the dictionary's enumeration order. Null raises a
    // null-reference error.
    static ObjectPairs* ToPairs(PairDictionary* dictionary);
    // Clears the dictionary, then adds the pairs in order; null pairs, pairs of another length and pairs
    // with a null key or value are skipped, and so is a key already added (the first value stays).
    static void FromPairs(PairDictionary* dictionary, ObjectPairs* pairs);
    // Moves the value of `oldKey` to `newKey`. Answers false and changes nothing when the old key is
    // absent or the new key is taken already (the old entry keeps its value); renaming a key to itself
    // answers true.
    static bool RenameKey(PairDictionary* dictionary, rt::Object* oldKey, rt::Object* newKey);

    static void RegisterClass(rt::Image* image);
};
