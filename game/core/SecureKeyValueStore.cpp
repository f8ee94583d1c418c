/*
 * Keeps boxed values in a dictionary and turns them into file bytes and back. Sets and deletes end
 * in ApplyChange, which marks the store dirty and draws a new version. Save has BuildFileContent
 * make the whole content before WriteFile touches the disk. Load goes the other way through
 * ReadFile, ReadContent and ParseDocument, trying up to three files in turn; ParsedCopy sends
 * bytes down the same path into a separate store. A store made by Ctor starts empty and reads no
 * file until Load or ReadFile is called.
 */
#include "game/core/SecureKeyValueStore.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/core/PersistenceConstants.h"
#include "game/core/SaveCipher.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Files.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"
#include "platform/runtime/lib/Xml.h"

namespace
{
using Entries = rt::Dictionary<rt::String*, rt::Object*>;

rt::String* Suffixed(rt::String* path, const char* suffix)
{
    return rt::StringConcat(path, rt::StringNew(suffix));
}

// The class must match exactly, with no conversion between number types: a boxed int is not a
// float here. Null matches no class.
bool Is(rt::Object* value, rt::Class* klass)
{
    return value != nullptr && rt::ObjectGetClass(value) == klass;
}

// Unboxes only after the exact class check, as UnboxValue<T> takes the bytes for a T. Null gets
// its own message because it has no class to name in the other one.
template <class T> T Strict(rt::Object* value)
{
    if (!Is(value, rt::ClassOf<T>()))
    {
        if (value == nullptr)
            rt::RaiseInvalidCastException("A null value is not a %s.", rt::ClassGetName(rt::ClassOf<T>()));
        rt::RaiseInvalidCastException(rt::ObjectGetClass(value), rt::ClassOf<T>());
    }
    return rt::UnboxValue<T>(value);
}

// Compares the UTF-8 bytes, so case matters; a null name equals nothing.
bool NameIs(rt::String* name, const char* expected)
{
    return name != nullptr && rt::StringToUtf8(name) == expected;
}

std::string Reason(const rt::ManagedException& e)
{
    return std::string(rt::ClassGetName(e.GetClass())) + ": " + e.Message();
}

// Whether XML 1.0 can carry the text (surrogates must pair up).
bool IsXmlText(rt::String* text)
{
    // Null passes because BuildFileContent writes a null text as an empty attribute.
    if (text == nullptr)
        return true;
    const char16_t* s = text->Chars();
    const int32_t n = text->m_length;
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t c = s[i];
        // A high surrogate followed by a low one is one character and both units are stepped over:
        // D83D DE00 passes, while D83D alone, or at the end of the text, falls through to the test
        // below and fails.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
        {
            ++i;
            continue;
        }
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE ||
            c == 0xFFFF)
            return false;
    }
    return true;
}

void LogWarning(const std::string& text)
{
    TorvoEngine::Debug::LogWarning(rt::StringNew(text.c_str()));
}

void LogError(const std::string& text)
{
    TorvoEngine::Debug::LogError(rt::StringNew(text.c_str()));
}
} // namespace

namespace
{
// The stores' versions: one count for the run, so that no two states of any stores share one.
uint64_t NextVersion()
{
    // Atomic, so that stores changed on different threads still draw different numbers. The first
    // version given out is 1, which leaves 0 as a number no store gets.
    static std::atomic<uint64_t> s_lastVersion{0};
    return ++s_lastVersion;
}
} // namespace

void SecureKeyValueStore::Ctor(rt::String* filePath, bool encrypted, rt::String* passPhrase)
{
    m_entries = rt::NewDictionary<rt::String*, rt::Object*>();
    m_filePath = filePath;
    m_encrypted = encrypted;
    // Made for plain stores too, though only an encrypted one uses it to read or write.
    m_cipher = rt::NewObject<SaveCipher>(passPhrase);
    m_version = NextVersion();
}

int32_t SecureKeyValueStore::get_Count()
{
    return m_entries->get_Count();
}

// Has to follow each change of m_entries: without the new version, a reader that kept a value by
// version would go on using the old one.
void SecureKeyValueStore::ApplyChange()
{
    m_dirty = true;
    m_version = NextVersion();
}

void SecureKeyValueStore::SetInt(rt::String* key, int32_t value)
{
    SetValue(key, rt::BoxValue<int32_t>(value));
}
void SecureKeyValueStore::SetFloat(rt::String* key, float value)
{
    SetValue(key, rt::BoxValue<float>(value));
}
void SecureKeyValueStore::SetBool(rt::String* key, bool value)
{
    SetValue(key, rt::BoxValue<bool>(value));
}
void SecureKeyValueStore::SetString(rt::String* key, rt::String* value)
{
    SetValue(key, value);
}
// The other setters, AddClamped and ParseDocument all store through here. A key already present
// takes the new value, whatever type the old one had. The entry is set first, so an exception from
// set_Item leaves the flag and version as they were.
void SecureKeyValueStore::SetValue(rt::String* key, rt::Object* value)
{
    m_entries->set_Item(key, value);
    ApplyChange();
}

// A missing key counts as 0, and a stored null or other type raises before anything changes. The
// result is stored and marked as a change even when it equals the old value.
int32_t SecureKeyValueStore::AddClamped(rt::String* key, int32_t delta, int32_t min, int32_t max)
{
    rt::Object* stored = nullptr;
    const int64_t current = m_entries->TryGetValue(key, &stored) ? Strict<int32_t>(stored) : 0;
    // Summed in 64 bits so that it cannot wrap: 2147483647 + 1 gives 2147483648, which is then cut
    // to max. std::clamp needs its bounds in order, so a max below min is raised to min: with min
    // 5 and max 3 the result is 5.
    const int64_t sum = std::clamp<int64_t>(current + delta, min, std::max(min, max));
    const int32_t result = static_cast<int32_t>(sum);
    SetValue(key, rt::BoxValue<int32_t>(result));
    return result;
}

// The default stands in for a missing key only; a key that holds null raises, since Strict refuses
// null. GetFloat and GetBool behave alike.
int32_t SecureKeyValueStore::GetInt(rt::String* key, int32_t defaultValue)
{
    rt::Object* v = nullptr;
    return m_entries->TryGetValue(key, &v) ? Strict<int32_t>(v) : defaultValue;
}
float SecureKeyValueStore::GetFloat(rt::String* key, float defaultValue)
{
    rt::Object* v = nullptr;
    return m_entries->TryGetValue(key, &v) ? Strict<float>(v) : defaultValue;
}
bool SecureKeyValueStore::GetBool(rt::String* key, bool defaultValue)
{
    rt::Object* v = nullptr;
    return m_entries->TryGetValue(key, &v) ? Strict<bool>(v) : defaultValue;
}
rt::String* SecureKeyValueStore::GetString(rt::String* key, rt::String* defaultValue)
{
    rt::Object* v = nullptr;
    if (!m_entries->TryGetValue(key, &v))
        return defaultValue;
    // A stored null comes back as null, not as the default, unlike in the number getters.
    if (v == nullptr)
        return nullptr;
    return static_cast<rt::String*>(rt::ObjectCastChecked(v, rt::ClassOf<rt::String>()));
}
bool SecureKeyValueStore::HasKey(rt::String* key)
{
    return m_entries->ContainsKey(key);
}
// Null can mean a missing key or a stored null; HasKey tells the two apart.
rt::Object* SecureKeyValueStore::GetRaw(rt::String* key)
{
    rt::Object* v = nullptr;
    m_entries->TryGetValue(key, &v);
    return v;
}

// Counts as a change even when the key was not there, so the version moves on either way.
void SecureKeyValueStore::DeleteKey(rt::String* key)
{
    m_entries->Remove(key);
    ApplyChange();
}
void SecureKeyValueStore::DeleteAll()
{
    m_entries->Clear();
    ApplyChange();
}

// --- Reading ----------------------------------------------------------------------------------

void SecureKeyValueStore::ParseDocument(rt::Array<uint8_t>* bytes)
{
    auto* doc = rt::NewObject<rt::XmlDocument>();
    doc->Load(bytes);
    // Cleared only once the XML has parsed, so malformed XML leaves the old entries in place. A
    // failure further down leaves the store empty or with the entries read so far.
    DeleteAll();
    rt::XmlElement* root = doc->get_DocumentElement();
    if (root == nullptr || !NameIs(root->get_Name(), game::kStoreRoot))
        rt::RaiseManagedException("System.Xml", "XmlException", "The store's root element is missing.");
    rt::String* keyName = rt::StringNew(game::kStoreKeyAttribute);
    rt::String* valueName = rt::StringNew(game::kStoreValueAttribute);
    rt::List<rt::XmlElement*>* children = root->get_ChildNodes();
    // A root without children is a valid empty store.
    const int32_t count = children ? children->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        rt::XmlElement* e = children->get_Item(i);
        const std::string name = rt::StringToUtf8(e->get_Name());
        const bool known = name == game::kStoreIntElement || name == game::kStoreFloatElement ||
                           name == game::kStoreBoolElement || name == game::kStoreStringElement;
        // Elements of other names are skipped, among them those BuildFileContent names after a
        // class outside the four stored types.
        if (!known)
            continue;
        // A missing attribute counts as damage and rejects the whole file, whereas a number or
        // bool that does not parse below drops just that entry. When a key occurs twice, the later
        // element wins.
        if (!e->HasAttribute(keyName) || !e->HasAttribute(valueName))
            rt::RaiseManagedException("System.Xml", "XmlException", "A store entry lacks its key or value.");
        rt::String* key = e->GetAttribute(keyName);
        rt::String* text = e->GetAttribute(valueName);
        if (name == game::kStoreIntElement)
        {
            int32_t v = 0;
            if (rt::Int32TryParse(text, &v))
                SetInt(key, v);
        }
        else if (name == game::kStoreFloatElement)
        {
            float v = 0;
            if (rt::SingleTryParse(text, &v))
                SetFloat(key, v);
        }
        else if (name == game::kStoreBoolElement)
        {
            bool v = false;
            if (rt::BooleanTryParse(text, &v))
                SetBool(key, v);
        }
        else
            SetValue(key, text);
    }
}

void SecureKeyValueStore::ReadFile(rt::String* path)
{
    ReadContent(rt::File::ReadAllBytes(path));
}

// Sets the fields by hand instead of running Ctor, which would need the pass phrase to make a
// cipher; the copy shares this store's cipher object. If ReadContent raises, only the unfinished
// copy is lost.
SecureKeyValueStore* SecureKeyValueStore::ParsedCopy(rt::Array<uint8_t>* data)
{
    auto* copy = rt::New<SecureKeyValueStore>();
    copy->m_entries = rt::NewDictionary<rt::String*, rt::Object*>();
    copy->m_filePath = nullptr;
    copy->m_encrypted = m_encrypted;
    copy->m_cipher = m_cipher;
    copy->m_version = NextVersion();
    copy->ReadContent(data);
    return copy;
}

void SecureKeyValueStore::ReadContent(rt::Array<uint8_t>* data)
{
    if (m_encrypted)
    {
        // The first 20 bytes are the SHA-1 digest of all that follows. A file of 52 bytes has 20
        // of digest and 32 of cipher text. The length test comes first, as the count passed to
        // ComputeHashRange would otherwise be negative.
        if (data->Length() < 20)
            rt::RaiseManagedException("System.IO", "IOException", "%s", game::kStoreTooShort);
        rt::Array<uint8_t>* digest = SaveCipher::ComputeHashRange(data, 20, data->Length() - 20);
        for (int32_t i = 0; i < 20; ++i)
            if (digest->Data()[i] != data->Data()[i])
                rt::RaiseManagedException("System.IO", "IOException", "%s", game::kStoreHashMismatch);
        // Decrypted only after the digest matched, so damaged bytes are reported as a hash
        // mismatch rather than as a padding or XML error.
        data = m_cipher->Decrypt(data, 20);
    }
    ParseDocument(data);
}

void SecureKeyValueStore::Load()
{
    // Tried in this order, the main file first; the first one that reads without an exception ends
    // the loop.
    rt::String* names[3] = {m_filePath, Suffixed(m_filePath, game::kStorePreviousSuffix),
                            Suffixed(m_filePath, game::kStoreBackupSuffix)};
    std::string damage;
    bool mainDamaged = false;
    int loaded = -1;
    for (int i = 0; i < 3 && loaded < 0; ++i)
    {
        try
        {
            // A missing file is passed over without counting as damage. If none exists, the store
            // keeps the entries it had and nothing is logged.
            if (!rt::File::Exists(names[i]))
                continue;
            ReadFile(names[i]);
            loaded = i;
        }
        catch (const rt::ManagedException& e)
        {
            mainDamaged = mainDamaged || i == 0;
            damage += (damage.empty() ? "" : "; ") + rt::StringToUtf8(names[i]) + " is damaged (" + Reason(e) + ")";
        }
    }
    // Also ends here when the main file was merely missing and the previous copy loaded; that copy
    // is then not put under the main name.
    if (damage.empty())
        return;
    std::string line = "Progress store: " + damage + "; ";
    line += loaded >= 0 ? "loaded " + rt::StringToUtf8(names[loaded]) : std::string("no copy loaded");
    // The damaged main file is kept aside (one copy), so that the next save does not move it
    // over a good previous copy; the copy that loaded takes the main name.
    try
    {
        if (mainDamaged)
        {
            rt::String* aside = Suffixed(m_filePath, game::kStoreCorruptSuffix);
            rt::File::MoveDurable(m_filePath, aside);
            line += "; the damaged file is kept as " + rt::StringToUtf8(aside);
        }
        // Fills the main name only when it is vacant. With a damaged main file and a good previous
        // copy, loaded is 1, the move above frees the name and the previous copy is copied there.
        // If the move raises, this step is skipped and the damaged file stays where it is.
        if (loaded > 0 && !rt::File::Exists(m_filePath))
            rt::File::CopyDurable(names[loaded], m_filePath);
    }
    catch (const rt::ManagedException& e)
    {
        line += "; moving it aside failed (" + Reason(e) + ")";
    }
    // Logged once, at the end, so that one line tells which files were damaged, which copy loaded
    // and what became of the main file.
    LogWarning(line);
}

// --- Writing ----------------------------------------------------------------------------------

rt::Array<uint8_t>* SecureKeyValueStore::BuildFileContent()
{
    auto* settings = rt::NewObject<rt::XmlWriterSettings>();
    settings->m_indent = true;
    settings->m_indentChars = rt::StringNew("  ");
    settings->m_newLineChars = rt::StringNew(game::kStoreNewLine);
    rt::XmlWriter* w = rt::XmlWriter::Create(settings);
    w->WriteStartDocument();
    w->WriteStartElement(rt::StringNew(game::kStoreRoot));
    rt::String* keyName = rt::StringNew(game::kStoreKeyAttribute);
    rt::String* valueName = rt::StringNew(game::kStoreValueAttribute);
    // The element names of the four stored types, made once per save.
    rt::String* intElement = rt::StringNew(game::kStoreIntElement);
    rt::String* floatElement = rt::StringNew(game::kStoreFloatElement);
    rt::String* boolElement = rt::StringNew(game::kStoreBoolElement);
    rt::String* stringElement = rt::StringNew(game::kStoreStringElement);
    int32_t unwritable = 0;
    for (auto kv : *m_entries)
    {
        rt::Object* v = kv.Value;
        // A null has no type to write under; it stays in memory only.
        if (v == nullptr)
            continue;
        // The exact class picks the element name, which is what lets ParseDocument restore the
        // same type on reading.
        rt::Class* klass = rt::ObjectGetClass(v);
        rt::String* element;
        rt::String* text;
        if (klass == rt::ClassOf<int32_t>())
            element = intElement, text = rt::Int32ToString(rt::UnboxValue<int32_t>(v));
        else if (klass == rt::ClassOf<float>())
            element = floatElement, text = rt::SingleToString(rt::UnboxValue<float>(v));
        else if (klass == rt::ClassOf<bool>())
            element = boolElement, text = rt::BooleanToString(rt::UnboxValue<bool>(v));
        else if (klass == rt::ClassOf<rt::String>())
            element = stringElement, text = static_cast<rt::String*>(v);
        else
            element = rt::StringNew(rt::ClassGetName(klass)), text = rt::ObjectToString(v);
        // A key or value that XML cannot carry (control characters, lone surrogates) would make
        // every later save fail; the entry stays in memory only.
        if (!IsXmlText(kv.Key) || !IsXmlText(text))
        {
            // Counted here and reported in one warning after the loop, rather than one for each
            // entry.
            ++unwritable;
            continue;
        }
        w->WriteStartElement(element);
        w->WriteAttributeString(keyName, kv.Key);
        w->WriteAttributeString(valueName, text ? text : rt::StringNew(""));
        w->WriteEndElement();
    }
    // Also closes the root element, which has no WriteEndElement of its own.
    w->WriteEndDocument();
    if (unwritable > 0)
        LogWarning("Progress store: " + std::to_string(unwritable) + " entries of " + rt::StringToUtf8(m_filePath) +
                   " hold characters a store file cannot carry and are not saved");
    rt::Array<uint8_t>* xml = w->GetBytes();
    if (!m_encrypted)
        return xml;
    // The digest is taken over the cipher text, not the XML, and goes in front of it, because
    // ReadContent checks it before decrypting. The two must change together.
    rt::Array<uint8_t>* cipher = m_cipher->Encrypt(xml);
    rt::Array<uint8_t>* digest = SaveCipher::ComputeHash(cipher);
    auto* out = rt::NewArray<uint8_t>(digest->Length() + cipher->Length());
    std::memcpy(out->Data(), digest->Data(), static_cast<size_t>(digest->Length()));
    std::memcpy(out->Data() + digest->Length(), cipher->Data(), static_cast<size_t>(cipher->Length()));
    return out;
}

bool SecureKeyValueStore::WriteFile(rt::String* path, rt::Array<uint8_t>* content)
{
    try
    {
        // Through a temporary of this save's own: two saves of one store never write the same
        // temporary, so neither takes the other's half-written bytes for its own.
        rt::File::WriteAllBytesDurable(path, content, Suffixed(path, game::kStorePreviousSuffix));
        // Cleared only after the write returned, so a failed save still shows as dirty.
        m_dirty = false;
        return true;
    }
    catch (const rt::ManagedException& e)
    {
        LogError("Progress store: saving " + rt::StringToUtf8(path) + " failed (" + Reason(e) + ")");
        return false;
    }
}

bool SecureKeyValueStore::Save()
{
    try
    {
        // The content is complete before WriteFile starts, so an error while building leaves the
        // files on disk untouched. WriteFile catches its own runtime exceptions; the handler below
        // is for the building.
        return WriteFile(m_filePath, BuildFileContent());
    }
    catch (const rt::ManagedException& e)
    {
        LogError("Progress store: building " + (m_filePath ? rt::StringToUtf8(m_filePath) : std::string("?")) +
                 " failed (" + Reason(e) + ")");
        return false;
    }
}

void SecureKeyValueStore::CreateBackup()
{
    try
    {
        // A missing or empty main file must not replace a backup that may still hold data.
        if (!rt::File::Exists(m_filePath) || rt::File::GetLength(m_filePath) <= 0)
            return;
        rt::String* backup = Suffixed(m_filePath, game::kStoreBackupSuffix);
        rt::File::CopyDurable(m_filePath, backup);
    }
    catch (const rt::ManagedException&)
    {
    }
}

// Binds the fields, the constructor and the listed methods to the runtime class. m_version is
// marked as not serialized because its count starts again with each run, so a stored number would
// mean nothing later.
void SecureKeyValueStore::RegisterClass(rt::Image* image)
{
    using K = SecureKeyValueStore;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<K>(image, game::kGameNamespace, "SecureKeyValueStore", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(K, m_filePath, P)
        .TORVO_RT_FIELD(K, m_encrypted, P)
        .TORVO_RT_FIELD(K, m_entries, P)
        .TORVO_RT_FIELD(K, m_dirty, P)
        .TORVO_RT_FIELD(K, m_cipher, P)
        .TORVO_RT_FIELD(K, m_version, P | rt::FieldAttr::NotSerialized)
        .constructor<&K::Ctor>()
        .TORVO_RT_METHOD(K, get_FilePath)
        .TORVO_RT_METHOD(K, set_FilePath)
        .TORVO_RT_METHOD(K, get_IsDirty)
        .TORVO_RT_METHOD(K, get_Count)
        .TORVO_RT_METHOD(K, Load)
        .TORVO_RT_METHOD(K, Save)
        .TORVO_RT_METHOD(K, CreateBackup)
        .TORVO_RT_METHOD(K, SetInt)
        .TORVO_RT_METHOD(K, SetFloat)
        .TORVO_RT_METHOD(K, SetBool)
        .TORVO_RT_METHOD(K, SetString)
        .TORVO_RT_METHOD(K, SetValue)
        .TORVO_RT_METHOD(K, AddClamped)
        .TORVO_RT_METHOD(K, GetInt)
        .TORVO_RT_METHOD(K, GetFloat)
        .TORVO_RT_METHOD(K, GetBool)
        .TORVO_RT_METHOD(K, GetString)
        .TORVO_RT_METHOD(K, HasKey)
        .TORVO_RT_METHOD(K, DeleteKey)
        .TORVO_RT_METHOD(K, DeleteAll)
        .TORVO_RT_METHOD(K, ReadFile)
        .TORVO_RT_METHOD(K, WriteFile);
}
