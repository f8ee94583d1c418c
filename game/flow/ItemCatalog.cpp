/*
 * Loads a JSON catalog of items and answers questions about them by id or by numeric code. Awake
 * starts the loader, whose callback OnDataLoaded decodes the text, builds the entries and then
 * raises the loaded event. The queries read the dictionary filled there, and those taking a code
 * first turn it into an id through KeyOfCode and the screen host. Before the data arrives they
 * give their not-found results. A separate reader at the end decodes enciphered files with the
 * same pass phrase.
 */
#include "game/flow/ItemCatalog.h"

#include <string>
#include <utility>
#include <vector>

#include "game/core/GameConstants.h"
#include "game/core/JsonParser.h"
#include "game/core/SaveCipher.h"
#include "game/flow/FlowConstants.h"
#include "game/level/ScreenHost.h"
#include "game/ui/StreamingDataLoader.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Files.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace
{
using Contents = rt::Dictionary<rt::String*, rt::Object*>;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}
// Null becomes empty text, so callers can compare and join without a test of their own.
std::string U(rt::String* text)
{
    return text ? rt::StringToUtf8(text) : std::string();
}
// A member that must be there: KeyNotFoundException otherwise.
rt::Object* Member(rt::Hashtable* json, const char* name)
{
    rt::String* key = S(name);
    // Asked first because a member that is present with a null value is accepted and returned as
    // null; an absent one raises.
    if (!json->ContainsKey(key))
        rt::RaiseKeyNotFoundException("The catalog entry has no member \"%s\".", name);
    return json->get_Item(key);
}
// The class must match exactly, so an object of a derived class is refused too. Null passes
// through, which leaves the null test to the caller.
template <class T> T* CastTo(rt::Object* value)
{
    if (value != nullptr && rt::ObjectGetClass(value) != rt::ClassOf<T>())
        rt::RaiseInvalidCastException(rt::ObjectGetClass(value), rt::ClassOf<T>());
    return static_cast<T*>(value);
}
// Convert.ToInt32 of a JSON value: numbers round, texts parse, booleans give 0 or 1.
int32_t ToInt(rt::Object* value)
{
    if (value == nullptr)
        return 0;
    rt::Class* k = rt::ObjectGetClass(value);
    if (k == rt::ClassOf<double>())
        return rt::ConvertToInt32(rt::UnboxValue<double>(value));
    if (k == rt::ClassOf<int32_t>())
        return rt::UnboxValue<int32_t>(value);
    if (k == rt::ClassOf<bool>())
        return rt::UnboxValue<bool>(value) ? 1 : 0;
    if (k == rt::ClassOf<rt::String>())
        return rt::Int32Parse(static_cast<rt::String*>(value));
    rt::RaiseInvalidCastException(k, rt::ClassOf<int32_t>());
}
// The comparison is exact, including case. The position in the table is the number the rest of the
// catalog works with, so reordering a name table changes the meaning of those numbers.
int32_t IndexOfName(const char* const* names, int32_t count, const std::string& name)
{
    for (int32_t i = 0; i < count; ++i)
        if (name == names[i])
            return i;
    return -1;
}
// Copies a decoded JSON object into a dictionary with text keys. The values stay as the parser
// made them and are converted when read, so a malformed amount does not stop the entry from
// loading.
Contents* ToContents(rt::Object* value)
{
    rt::Hashtable* table = CastTo<rt::Hashtable>(value);
    if (table == nullptr)
        return nullptr;
    auto* out = rt::NewObject<Contents>();
    rt::ArrayList* keys = table->get_Keys();
    for (int32_t i = 0; i < keys->get_Count(); ++i)
        out->set_Item(CastTo<rt::String>(keys->get_Item(i)), table->get_Item(keys->get_Item(i)));
    return out;
}
} // namespace

// --- entries -------------------------------------------------------------------------------------

void ItemCatalogEntry::Ctor(rt::String* id, rt::String* name, int32_t category, int32_t value,
                            Contents* contents)
{
    m_id = id;
    m_name = name;
    m_category = category;
    m_value = value;
    m_contents = contents;
}

// Builds an entry from one decoded item. All five members must be present, or Member raises. A
// category name that is not in the table becomes category 0, so it can't be told apart afterwards
// from the first category.
ItemCatalogEntry* ItemCatalogEntry::FromJson(rt::Hashtable* json)
{
    rt::String* id = CastTo<rt::String>(Member(json, game::kCatalogIdMember));
    rt::String* name = CastTo<rt::String>(Member(json, game::kCatalogNameMember));
    const int32_t value = ToInt(Member(json, game::kCatalogValueMember));
    Contents* contents = ToContents(Member(json, game::kCatalogContentsMember));
    rt::String* category = CastTo<rt::String>(Member(json, game::kCatalogCategoryMember));
    const int32_t index = IndexOfName(game::kCatalogCategoryNames, game::kCatalogCategoryCount, U(category));
    return rt::NewObject<ItemCatalogEntry>(id, name, index < 0 ? 0 : index, value, contents);
}

rt::Hashtable* ItemCatalogEntry::ToTable()
{
    auto* table = rt::NewObject<rt::Hashtable>();
    table->set_Item(S(game::kCatalogIdMember), m_id);
    table->set_Item(S(game::kCatalogNameMember), m_name);
    // Guards the name table: a category outside it is written as its number instead of being used
    // as an index.
    const bool known = m_category >= 0 && m_category < game::kCatalogCategoryCount;
    table->set_Item(S(game::kCatalogCategoryMember),
                    known ? S(game::kCatalogCategoryNames[m_category]) : rt::Int32ToString(m_category));
    // Written as text, which ToInt parses again: a value of 25 becomes "25" here and 25 in
    // FromJson.
    table->set_Item(S(game::kCatalogValueMember), rt::Int32ToString(m_value));
    // The table gets the entry's own dictionary, not a copy, so a change made through one shows in
    // the other.
    table->set_Item(S(game::kCatalogContentsMember), reinterpret_cast<rt::Object*>(m_contents));
    return table;
}

rt::String* ItemCatalogEntry::ToString()
{
    const bool known = m_category >= 0 && m_category < game::kCatalogCategoryCount;
    const std::string category = known ? game::kCatalogCategoryNames[m_category] : std::to_string(m_category);
    const std::string sep = game::kCatalogTextSeparator;
    return S((game::kCatalogTextPrefix + U(m_id) + sep + U(m_name) + sep + category + sep +
              std::to_string(m_value))
                 .c_str());
}

// --- the catalog ---------------------------------------------------------------------------------

void ItemCatalog::Ctor()
{
    Singleton<ItemCatalog>::Ctor();
    // An empty catalog from the start lets the queries run before the data arrives without meeting
    // a null dictionary.
    m_catalog = rt::NewObject<rt::Dictionary<rt::String*, ItemCatalogEntry*>>();
}

void ItemCatalog::Awake()
{
    SetAsPersistentInstance();
    // Cleared before the loader starts, so a callback that arrives during Start is not
    // overwritten.
    m_isLoaded = false;
    m_loader = rt::NewObject<StreamingDataLoader>(S(game::kCatalogFileName), PassPhrase());
    m_loader->Start(rt::NewDelegate<StreamingTextCallback, &ItemCatalog::OnDataLoaded>(this),
                    rt::NewDelegate<StreamingFailureCallback, &ItemCatalog::OnDataFailed>(this));
}

// The static override wins over the built-in phrase. Awake and the reader's constructor each ask
// once, so an override has to be set before them; a later one does not reach the objects already
// made.
rt::String* ItemCatalog::PassPhrase()
{
    return s_passPhrase ? s_passPhrase : S(game::kCatalogPassPhrase);
}

void ItemCatalog::OnDataLoaded(rt::String* text)
{
    // The dictionary is replaced before the text is checked. A text that does not decode to a
    // table, or has no items member, therefore leaves an empty catalog and raises no event.
    m_catalog = rt::NewObject<rt::Dictionary<rt::String*, ItemCatalogEntry*>>();
    rt::Hashtable* root = JsonParser::DecodeTable(text);
    if (root == nullptr || !root->ContainsKey(S(game::kCatalogItemsMember)))
        return;
    rt::ArrayList* items = CastTo<rt::ArrayList>(root->get_Item(S(game::kCatalogItemsMember)));
    for (int32_t i = 0; items != nullptr && i < items->get_Count(); ++i)
    {
        rt::Hashtable* item = CastTo<rt::Hashtable>(items->get_Item(i));
        if (item == nullptr)
            rt::RaiseNullReferenceException();
        // An item without an id is passed over, but one that has an id and lacks another required
        // member raises in FromJson. That ends the loop before the loaded flag and the event are
        // reached.
        if (!item->ContainsKey(S(game::kCatalogIdMember)))
            continue;
        rt::String* id = CastTo<rt::String>(item->get_Item(S(game::kCatalogIdMember)));
        // The first item with an id wins: of two items "a" with values 5 and 9, the catalog keeps
        // 5.
        if (id == nullptr || m_catalog->ContainsKey(id))
            continue;
        m_catalog->set_Item(id, ItemCatalogEntry::FromJson(item));
    }
    // Set before the event, so a listener that asks IsLoaded or queries the catalog finds it
    // ready.
    m_isLoaded = true;
    if (s_loaded != nullptr)
        s_loaded->Invoke();
}

// Gives -1 for a null or unknown id. The null test comes first so that no null key reaches the
// dictionary.
int32_t ItemCatalog::GetEntryValue(rt::String* id)
{
    ItemCatalogEntry* e = nullptr;
    return id != nullptr && m_catalog->TryGetValue(id, &e) && e ? e->m_value : -1;
}

Contents* ItemCatalog::GetContents(rt::String* id)
{
    ItemCatalogEntry* e = nullptr;
    return id != nullptr && m_catalog->TryGetValue(id, &e) && e ? e->m_contents : nullptr;
}

// The amount has to be stored as text: "12" gives 12 and "x" gives -1, while a value of another
// class raises in CastTo. An unknown id or kind also gives -1.
int32_t ItemCatalog::GetContentAmount(rt::String* id, rt::String* kind)
{
    Contents* contents = GetContents(id);
    rt::Object* amount = nullptr;
    if (contents == nullptr || kind == nullptr || !contents->TryGetValue(kind, &amount))
        return -1;
    int32_t value = 0;
    return rt::Int32TryParse(CastTo<rt::String>(amount), &value) ? value : -1;
}

// Turns a code into a catalog id by asking the screen host for the item's name and dropping
// everything up to and including the first separator. A name made of a, separator, b, separator, c
// therefore gives b, separator, c. A name without a separator is used whole, and without a host
// the result is empty text.
rt::String* ItemCatalog::KeyOfCode(int32_t code)
{
    ScreenHost* host = Singleton<ScreenHost>::get_Instance();
    rt::String* text = TorvoEngine::Object::RtIsNull(host) ? S("") : host->GetItemName(code);
    const std::string t = U(text);
    const size_t at = t.find(game::kCatalogCodeSeparator);
    return at == std::string::npos
               ? text
               : S(t.substr(at + std::string(game::kCatalogCodeSeparator).size()).c_str());
}

int32_t ItemCatalog::GetValueByCode(int32_t code)
{
    rt::String* key = KeyOfCode(code);
    // A code with no name stops here and gives the same -1 as an id the catalog does not hold.
    return key == nullptr || key->m_length == 0 ? -1 : GetEntryValue(key);
}

rt::String* ItemCatalog::GetNameByCode(int32_t code)
{
    ItemCatalogEntry* e = nullptr;
    rt::String* key = KeyOfCode(code);
    // A missing entry and an entry with a null name both give empty text, so the result is not
    // null.
    return key != nullptr && m_catalog->TryGetValue(key, &e) && e && e->m_name ? e->m_name : S("");
}

Contents* ItemCatalog::GetContentsByCode(int32_t code)
{
    return GetContents(KeyOfCode(code));
}

// Counts the entries as stored, including kinds and amounts that GetContentsListByCode leaves out,
// so it can be larger than that list's length.
int32_t ItemCatalog::CountContentsByCode(int32_t code)
{
    Contents* contents = GetContentsByCode(code);
    return contents ? contents->get_Count() : 0;
}

rt::Array<rt::KeyValuePair<int32_t, int32_t>>* ItemCatalog::GetContentsListByCode(int32_t code)
{
    // Collected here first because the array's length is known only after filtering. Three
    // contents, one of an unknown kind and one with amount "x", give an array of one pair.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    Contents* contents = GetContentsByCode(code);
    // Walks the dictionary's storage slots up to m_used directly. A slot with a negative hash is
    // skipped as unoccupied, so the index is not a count of entries.
    for (int32_t i = 0; contents != nullptr && i < contents->m_used; ++i)
    {
        if (contents->m_hashes->Data()[i] < 0)
            continue;
        const int32_t kind = IndexOfName(game::kCatalogContentNames, game::kCatalogContentCount,
                                         U(contents->m_keys->Data()[i]));
        // Amounts are outside input: one that is no whole number is left out like an unknown kind.
        if (kind < 0)
            continue;
        try
        {
            // ToInt gives 0 for a null amount, so such a pair is kept with amount 0; a text that
            // does not parse raises and is dropped by the catch below.
            pairs.push_back({kind, ToInt(contents->m_values->Data()[i])});
        }
        catch (const rt::ManagedException&)
        {
        }
    }
    auto* out = rt::NewArray<rt::KeyValuePair<int32_t, int32_t>>(static_cast<int32_t>(pairs.size()));
    for (size_t i = 0; i < pairs.size(); ++i)
        out->Data()[i] = {pairs[i].first, pairs[i].second};
    return out;
}

// Appends a readable outline of decoded JSON, three spaces deeper for each level. A table holding
// "a" with the list ["x"] prints "a:" and then "x" indented by three. It recurses into nested
// tables and lists, so the tree must not contain itself.
void ItemCatalog::DumpTree(rt::Object* node, int32_t depth, rt::StringBuilder* builder)
{
    const auto indent = [&](int32_t d) { builder->AppendCharRepeat(u' ', 3 * d); };
    if (node != nullptr && rt::ObjectGetClass(node) == rt::ClassOf<rt::Hashtable>())
    {
        auto* table = static_cast<rt::Hashtable*>(node);
        rt::ArrayList* keys = table->get_Keys();
        for (int32_t i = 0; i < keys->get_Count(); ++i)
        {
            rt::Object* value = table->get_Item(keys->get_Item(i));
            indent(depth);
            builder->AppendObject(keys->get_Item(i));
            rt::Class* k = value ? rt::ObjectGetClass(value) : nullptr;
            // A nested container starts on a line of its own below the key; a plain value stays on
            // the key's line.
            if (k == rt::ClassOf<rt::Hashtable>() || k == rt::ClassOf<rt::ArrayList>())
            {
                builder->AppendLine(S(":"));
                DumpTree(value, depth + 1, builder);
            }
            else
            {
                builder->Append(S(": "));
                builder->AppendLine(value ? rt::ObjectToString(value) : S("null"));
            }
        }
    }
    else if (node != nullptr && rt::ObjectGetClass(node) == rt::ClassOf<rt::ArrayList>())
    {
        auto* list = static_cast<rt::ArrayList*>(node);
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            rt::Object* value = list->get_Item(i);
            rt::Class* k = value ? rt::ObjectGetClass(value) : nullptr;
            if (k == rt::ClassOf<rt::Hashtable>() || k == rt::ClassOf<rt::ArrayList>())
            {
                // The dash marks where a nested element begins; without it, the contents of two
                // neighbouring tables would run together.
                indent(depth);
                builder->AppendLine(S("-"));
                DumpTree(value, depth + 1, builder);
            }
            else
            {
                indent(depth);
                builder->AppendLine(value ? rt::ObjectToString(value) : S("null"));
            }
        }
    }
    else
    {
        indent(depth);
        builder->AppendLine(node ? rt::ObjectToString(node) : S("null"));
    }
}

// --- the enciphered text reader ------------------------------------------------------------------

void EncryptedTextReader::Ctor()
{
    m_cipher = rt::NewObject<SaveCipher>(ItemCatalog::PassPhrase());
}

// The bytes are a 20-byte digest followed by the enciphered text. The digest is taken over the
// enciphered part, so it can be compared before anything is decrypted: of 100 bytes, bytes 0 to 19
// are checked against the hash of the 80 that follow. Input that is null, too short or does not
// match gives empty text.
rt::String* EncryptedTextReader::DecodeBytes(SaveCipher* cipher, rt::Array<uint8_t>* bytes)
{
    if (bytes == nullptr || bytes->Length() < 20)
        return S("");
    rt::Array<uint8_t>* digest = SaveCipher::ComputeHashRange(bytes, 20, bytes->Length() - 20);
    for (int32_t i = 0; i < 20; ++i)
        if (digest->Data()[i] != bytes->Data()[i])
            return S("");
    rt::Array<uint8_t>* plain = cipher->Decrypt(bytes, 20);
    return rt::Encoding::get_UTF8()->GetString(plain);
}

// A missing file gives the same empty text as one whose digest does not match, so the caller can't
// tell the two apart from the result.
rt::String* EncryptedTextReader::ReadAllText(rt::String* path)
{
    if (!rt::File::Exists(path))
        return S("");
    return DecodeBytes(m_cipher, rt::File::ReadAllBytes(path));
}

// Also registers the loader, the screen panel, the screen host and the reader, so one call covers
// the catalog and the classes it works with.
void ItemCatalog::RegisterClass(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    StreamingDataLoader::RegisterClass(image);
    ScreenPanel::RegisterClass(image);
    ScreenHost::RegisterClass(image);
    rt::RegisterDelegate<ItemCatalogLoaded>(image, ns, "ItemCatalogLoaded");
    using E = ItemCatalogEntry;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<E>(image, ns, "ItemCatalogEntry", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(E, m_id, P)
        .TORVO_RT_FIELD(E, m_name, P)
        .TORVO_RT_FIELD(E, m_category, P)
        .TORVO_RT_FIELD(E, m_value, P)
        .TORVO_RT_FIELD(E, m_contents, P)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, ToTable)
        .TORVO_RT_METHOD(E, ToString);
    using C = ItemCatalog;
    // From here to the end of the function S is this attribute mask and hides the text helper S(),
    // which can't be called below this line.
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t Pr = rt::FieldAttr::Private;
    rt::ClassOf<Singleton<C>>();
    rt::ClassBuilder<C, Singleton<C>>(image, ns, "ItemCatalog", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_catalog, Pr)
        .TORVO_RT_FIELD(C, m_isLoaded, Pr)
        .TORVO_RT_FIELD(C, m_loader, Pr)
        .TORVO_RT_STATIC_FIELD(C, s_loaded, Pr)
        .TORVO_RT_STATIC_FIELD(C, s_passPhrase, rt::FieldAttr::Public)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, add_Loaded, S)
        .TORVO_RT_METHOD(C, remove_Loaded, S)
        .TORVO_RT_METHOD(C, Awake)
        .TORVO_RT_METHOD(C, IsLoaded)
        .TORVO_RT_METHOD(C, OnDataLoaded)
        .TORVO_RT_METHOD(C, OnDataFailed)
        .TORVO_RT_METHOD(C, GetEntryValue)
        .TORVO_RT_METHOD(C, GetContents)
        .TORVO_RT_METHOD(C, GetContentAmount)
        .TORVO_RT_METHOD(C, GetValueByCode)
        .TORVO_RT_METHOD(C, GetNameByCode)
        .TORVO_RT_METHOD(C, GetContentsByCode)
        .TORVO_RT_METHOD(C, CountContentsByCode)
        .TORVO_RT_METHOD(C, GetContentsListByCode);
    using R = EncryptedTextReader;
    rt::ClassBuilder<R>(image, ns, "EncryptedTextReader", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_cipher, Pr)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, ReadAllText);
}
