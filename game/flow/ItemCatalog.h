// The item catalog: entries read from one JSON data file (identifier, display text, category,
// value, contents by kind), asked by identifier or by an item code that the screen host maps to an
// identifier; and the reader of the enciphered data-file format.
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/Delegate.h"

namespace rt
{
struct Hashtable;
struct StringBuilder;
template <class K, class V> struct Dictionary;
template <class K, class V> struct KeyValuePair;
} // namespace rt
struct SaveCipher;
struct StreamingDataLoader;

struct ItemCatalogLoaded : rt::TypedDelegate<void()>
{
};

struct ItemCatalogEntry : rt::Object
{
    rt::String* m_id;
    rt::String* m_name;
    int32_t m_category;
    int32_t m_value;
    rt::Dictionary<rt::String*, rt::Object*>* m_contents;

    void Ctor(rt::String* id, rt::String* name, int32_t category, int32_t value,
              rt::Dictionary<rt::String*, rt::Object*>* contents);
    // From one parsed JSON object; a missing member raises KeyNotFoundException, a member of the
    // wrong type InvalidCastException.
    static ItemCatalogEntry* FromJson(rt::Hashtable* json);
    rt::Hashtable* ToTable();
    // Plain concatenation: catalog texts may hold braces.
    rt::String* ToString();
};

struct ItemCatalog : Singleton<ItemCatalog>
{
    rt::Dictionary<rt::String*, ItemCatalogEntry*>* m_catalog;
    bool m_isLoaded;
    StreamingDataLoader* m_loader;

    static inline ItemCatalogLoaded* s_loaded = nullptr;
    // A setting: the pass phrase of the catalog's data file and of EncryptedTextReader (null: the
    // built-in default).
    static inline rt::String* s_passPhrase = nullptr;
    static rt::String* PassPhrase();
    static void add_Loaded(ItemCatalogLoaded* handler) { rt::EventAdd(s_loaded, handler); }
    static void remove_Loaded(ItemCatalogLoaded* handler) { rt::EventRemove(s_loaded, handler); }

    void Ctor();
    void Awake();
    bool IsLoaded() { return m_isLoaded; }
    void OnDataLoaded(rt::String* text);
    void OnDataFailed() {}
    int32_t GetEntryValue(rt::String* id);
    rt::Dictionary<rt::String*, rt::Object*>* GetContents(rt::String* id);
    int32_t GetContentAmount(rt::String* id, rt::String* kind);
    int32_t GetValueByCode(int32_t code);
    rt::String* GetNameByCode(int32_t code);
    rt::Dictionary<rt::String*, rt::Object*>* GetContentsByCode(int32_t code);
    int32_t CountContentsByCode(int32_t code);
    // (content kind, amount) for every content kind that names a value of the content enumeration.
    rt::Array<rt::KeyValuePair<int32_t, int32_t>>* GetContentsListByCode(int32_t code);
    // The identifier an item code stands for: the screen host's text after the first separator.
    static rt::String* KeyOfCode(int32_t code);
    static void DumpTree(rt::Object* node, int32_t depth, rt::StringBuilder* builder);

    static void RegisterClass(rt::Image* image);
};

// Reads the enciphered data-file format: a 20-byte SHA-1 digest of the cipher text, then the cipher
// text of UTF-8 text.
struct EncryptedTextReader : rt::Object
{
    SaveCipher* m_cipher;

    void Ctor();
    // The empty text when the file is missing, shorter than the digest or does not match it.
    rt::String* ReadAllText(rt::String* path);
    // The same format from bytes already read.
    static rt::String* DecodeBytes(SaveCipher* cipher, rt::Array<uint8_t>* bytes);
};
