// One named section of the game's configuration: text keys in insertion order, each with one text
// value (the value of the key at index i is the value at index i). Keys compare ordinally.
#pragma once

#include "platform/runtime/List.h"

namespace rt
{
struct Hashtable;
template <class K, class V> struct Dictionary;
} // namespace rt

struct ConfigData : rt::Object
{
    rt::String* m_name;
    rt::List<rt::String*>* m_keys;
    rt::List<rt::String*>* m_values;

    // Entries: a table of text keys and text values (null: an empty section); a key or value of
    // another type raises InvalidCastException.
    void Ctor(rt::String* name, rt::Hashtable* entries);

    rt::String* get_Name() { return m_name; }
    void set_Name(rt::String* name) { m_name = name; }
    int32_t get_Count() { return m_keys->get_Count(); }
    rt::Array<rt::String*>* GetKeys();
    rt::Array<rt::String*>* GetValues();
    rt::String* GetValue(rt::String* key);
    void SetValue(rt::String* key, rt::String* value);
    bool HasKey(rt::String* key);
    void Add(rt::String* key, rt::String* value);
    void Remove(rt::String* key);
    void RenameKey(rt::String* oldKey, rt::String* newKey);
    rt::Hashtable* ToTable();

    static void RegisterClass(rt::Image* image);
};

namespace game
{
// The typed read of the configuration: the value of (section, key) as T (int32_t, float, bool or
// rt::String*); the type's default when the sections, the section or the key is missing or the
// text does not parse. Ints: decimal with optional sign and white space; floats: every number
// style (thousands separators, parentheses, exponent, currency); bools: the lower-case text equals
// the true word.
template <class T>
T ConfigValue(rt::Dictionary<rt::String*, ConfigData*>* sections, rt::String* section, rt::String* key);
} // namespace game
