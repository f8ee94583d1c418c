/*
 * Keeps a configuration section as two parallel lists and reads typed values out of a dictionary
 * of such sections. The instance methods find a key's index in m_keys and use the same index in
 * m_values, so each change in length must touch both lists. The ConfigValue specialisations share
 * one path: ConfigText finds the text without raising, then the type's own parser converts it, and
 * a failure at either step gives the type's default.
 */
#include "game/flow/ConfigData.h"

#include "game/core/GameConstants.h"
#include "game/flow/FlowConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

#include <string>

namespace
{
// Null passes through unchanged; only a live object of another type raises.
rt::String* AsText(rt::Object* value)
{
    if (value != nullptr && rt::ObjectGetClass(value) != rt::ClassOf<rt::String>())
        rt::RaiseInvalidCastException(rt::ObjectGetClass(value), rt::ClassOf<rt::String>());
    return static_cast<rt::String*>(value);
}
// The caller gets a new array, so replacing its elements does not alter the section; the strings
// themselves are shared.
rt::Array<rt::String*>* Copy(rt::List<rt::String*>* list)
{
    auto* out = rt::NewArray<rt::String*>(list->get_Count());
    for (int32_t i = 0; i < list->get_Count(); ++i)
        out->Data()[i] = list->get_Item(i);
    return out;
}
} // namespace

void ConfigData::Ctor(rt::String* name, rt::Hashtable* entries)
{
    m_name = name;
    m_keys = rt::NewObject<rt::List<rt::String*>>();
    m_values = rt::NewObject<rt::List<rt::String*>>();
    // The lists already exist at this point, so a section built without entries can still be
    // queried and added to.
    if (entries == nullptr)
        return;
    rt::ArrayList* keys = entries->get_Keys();
    for (int32_t i = 0; i < keys->get_Count(); ++i)
    {
        rt::Object* key = keys->get_Item(i);
        m_keys->Add(AsText(key));
        // The lookup uses the key object exactly as the table returned it. Key and value are added
        // in the same pass, which gives both the same index, in the order get_Keys lists them.
        m_values->Add(AsText(entries->get_Item(key)));
    }
}

rt::Array<rt::String*>* ConfigData::GetKeys()
{
    return Copy(m_keys);
}
rt::Array<rt::String*>* ConfigData::GetValues()
{
    return Copy(m_values);
}
rt::String* ConfigData::GetValue(rt::String* key)
{
    // IndexOf needs a key that is present, so the test comes first. Callers that cannot be sure of
    // the key should ask HasKey or read through ConfigValue, which does not raise.
    if (!HasKey(key))
        rt::RaiseKeyNotFoundException("%s", game::kConfigKeyMissing);
    return m_values->get_Item(m_keys->IndexOf(key));
}
void ConfigData::SetValue(rt::String* key, rt::String* value)
{
    if (!HasKey(key))
        rt::RaiseKeyNotFoundException("%s", game::kConfigKeyMissing);
    m_values->set_Item(m_keys->IndexOf(key), value);
}
bool ConfigData::HasKey(rt::String* key)
{
    return m_keys->Contains(key);
}
void ConfigData::Add(rt::String* key, rt::String* value)
{
    // Tested before either list changes, so a refused key leaves the section as it was.
    if (HasKey(key))
        rt::RaiseArgumentException(nullptr, "%s", game::kConfigKeyExists);
    m_keys->Add(key);
    m_values->Add(value);
}
void ConfigData::Remove(rt::String* key)
{
    if (!HasKey(key))
        rt::RaiseKeyNotFoundException("%s", game::kConfigKeyMissing);
    // The index is taken once, before the first removal, because the key can no longer be found
    // afterwards. Later entries move down together: removing b from a, b, c leaves c at index 1 in
    // both lists.
    const int32_t i = m_keys->IndexOf(key);
    m_keys->RemoveAt(i);
    m_values->RemoveAt(i);
}
void ConfigData::RenameKey(rt::String* oldKey, rt::String* newKey)
{
    // Only the key text is replaced, so the entry keeps its position and value. A missing old key
    // is ignored here, whereas SetValue and Remove raise.
    if (HasKey(oldKey))
        m_keys->set_Item(m_keys->IndexOf(oldKey), newKey);
}
rt::Hashtable* ConfigData::ToTable()
{
    auto* table = rt::NewObject<rt::Hashtable>();
    for (int32_t i = 0; i < get_Count(); ++i)
        table->set_Item(m_keys->get_Item(i), m_values->get_Item(i));
    return table;
}

namespace game
{
namespace
{
// A float in every number style: the default float styles (white space, leading sign, decimal
// point, thousands separators, exponent) plus parentheses for a negative number, a trailing sign
// and a currency symbol before or after the number.
bool ParseAnyFloat(rt::String* text, float* out)
{
    if (text == nullptr)
        return false;
    // The edits below work on this copy, so the configuration's own string is not changed.
    std::u16string s(text->Chars(), text->m_length);
    const auto trim = [&s]()
    {
        const auto space = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
        while (!s.empty() && space(s.front()))
            s.erase(s.begin());
        while (!s.empty() && space(s.back()))
            s.pop_back();
    };
    const auto currency = [](char16_t c)
    { return c == u'$' || c == u'\u00A4' || c == u'\u20AC' || c == u'\u00A3'; };
    trim();
    bool negative = false;
    // Parentheses mean a negative number: "(1,234.5)" becomes "1,234.5" with the flag set, and the
    // result is -1234.5.
    if (s.size() >= 2 && s.front() == u'(' && s.back() == u')')
    {
        negative = true;
        s = s.substr(1, s.size() - 2);
        trim();
    }
    // At most one currency sign is removed, the front one first. The trim after it drops a space
    // left between sign and number, as in "$ 12".
    if (!s.empty() && currency(s.front()))
        s.erase(s.begin());
    else if (!s.empty() && currency(s.back()))
        s.pop_back();
    trim();
    // A trailing sign is moved to the front for the parser: "12-" becomes "-12". Text that already
    // has a leading sign is left alone, and so is a sign standing by itself.
    if (!s.empty() && (s.back() == u'-' || s.back() == u'+') && s.size() > 1 && s.front() != u'-' &&
        s.front() != u'+')
    {
        s.insert(s.begin(), s.back());
        s.pop_back();
    }
    float value = 0.0f;
    if (!rt::SingleTryParse(rt::StringNewUtf16(s.data(), static_cast<int32_t>(s.size())), &value))
        return false;
    *out = negative ? -value : value;
    return true;
}

rt::String* ConfigText(rt::Dictionary<rt::String*, ConfigData*>* sections, rt::String* section,
                       rt::String* key, bool* found)
{
    // The tests run from left to right, so data is dereferenced only after its section was found
    // and is not null. The found flag is separate from the result because a key that is present
    // may hold a null value.
    ConfigData* data = nullptr;
    *found = sections != nullptr && section != nullptr && sections->TryGetValue(section, &data) &&
             data != nullptr && data->HasKey(key);
    return *found ? data->GetValue(key) : nullptr;
}
} // namespace

template <>
int32_t ConfigValue<int32_t>(rt::Dictionary<rt::String*, ConfigData*>* s, rt::String* section,
                             rt::String* key)
{
    bool found = false;
    rt::String* text = ConfigText(s, section, key, &found);
    int32_t value = 0;
    // A result of 0 can mean a stored zero, a missing key or unreadable text; callers cannot tell
    // these apart.
    return found && rt::Int32TryParse(text, &value) ? value : 0;
}
template <>
float ConfigValue<float>(rt::Dictionary<rt::String*, ConfigData*>* s, rt::String* section, rt::String* key)
{
    bool found = false;
    rt::String* text = ConfigText(s, section, key, &found);
    float value = 0.0f;
    return found && ParseAnyFloat(text, &value) ? value : 0.0f;
}
template <>
bool ConfigValue<bool>(rt::Dictionary<rt::String*, ConfigData*>* s, rt::String* section, rt::String* key)
{
    bool found = false;
    rt::String* text = ConfigText(s, section, key, &found);
    // Null is ruled out before the lower-casing. The text is not trimmed, and since only this side
    // is lower-cased, the constant has to be lower case to match.
    return found && text != nullptr && rt::StringToUtf8(rt::StringToLower(text)) == kConfigTrueWord;
}
template <>
rt::String* ConfigValue<rt::String*>(rt::Dictionary<rt::String*, ConfigData*>* s, rt::String* section,
                                     rt::String* key)
{
    bool found = false;
    // A missing key and a stored null both come back as null.
    return ConfigText(s, section, key, &found);
}
} // namespace game

void ConfigData::RegisterClass(rt::Image* image)
{
    using C = ConfigData;
    constexpr uint32_t Pr = rt::FieldAttr::Private;
    rt::ClassBuilder<C>(image, game::kGameNamespace, "ConfigData", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_name, Pr)
        .TORVO_RT_FIELD(C, m_keys, Pr)
        .TORVO_RT_FIELD(C, m_values, Pr)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, get_Name)
        .TORVO_RT_METHOD(C, set_Name)
        .TORVO_RT_METHOD(C, get_Count)
        .TORVO_RT_METHOD(C, GetKeys)
        .TORVO_RT_METHOD(C, GetValues)
        .TORVO_RT_METHOD(C, GetValue)
        .TORVO_RT_METHOD(C, SetValue)
        .TORVO_RT_METHOD(C, HasKey)
        .TORVO_RT_METHOD(C, Add)
        .TORVO_RT_METHOD(C, Remove)
        .TORVO_RT_METHOD(C, RenameKey)
        .TORVO_RT_METHOD(C, ToTable);
}
