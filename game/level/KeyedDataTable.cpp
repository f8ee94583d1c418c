/*
 * Keeps achievement progress in memory and mirrors it to one file. Open sets up the cipher and the
 * definition index, then tries Load; when that gives nothing, it enters zero records and saves
 * them. Reading runs through Decipher and ParseDocument, which raise on bad content, and Load
 * turns the raise into a plain false. Writing runs through BuildFileContent, whose layout Decipher
 * must mirror exactly. The dictionaries serve lookups, while the key lists beside them fix the
 * order in which records are written and copied.
 */
#include "game/level/KeyedDataTable.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/PersistenceConstants.h"
#include "game/core/SaveCipher.h"
#include "game/liveops/DeviceInfo.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Files.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Xml.h"

namespace
{
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

bool NameIs(rt::String* name, const char* expected)
{
    return name != nullptr && rt::StringToUtf8(name) == expected;
}

// The runtime's text of a double; a whole percent (the usual one) has the same digits as its int, which
// are made without the double formatter's work.
rt::String* PercentText(double percent)
{
    // 50.0 takes the short way and gives "50"; 12.5 goes to the double formatter. NaN fails the
    // first comparison, infinities and values too large for an int fail the second, and negative
    // zero is kept out because an int would lose its sign.
    if (percent == std::trunc(percent) && std::fabs(percent) < 2147483647.0 && !(percent == 0.0 && std::signbit(percent)))
        return rt::Int32ToString(static_cast<int32_t>(percent));
    return rt::DoubleToString(percent);
}
} // namespace

AchievementRecord* AchievementRecord::Make(double percent, bool completed, bool announced)
{
    auto* r = rt::NewObject<AchievementRecord>();
    r->m_percent = percent;
    r->m_completed = completed;
    r->m_announced = announced;
    return r;
}

// The collections exist from construction on, because methods such as GetOrDefault and PutRecord
// use them without a null check and may be called before Open.
void KeyedDataTable::Ctor()
{
    Singleton<KeyedDataTable>::Ctor();
    m_records = rt::NewObject<rt::Dictionary<rt::String*, AchievementRecord*>>();
    m_recordOrder = rt::NewObject<rt::List<rt::String*>>();
    m_definitions = rt::NewObject<rt::List<AchievementDefinition*>>();
    m_definitionIndex = rt::NewObject<rt::Dictionary<rt::String*, AchievementDefinition*>>();
    m_definitionOrder = rt::NewObject<rt::List<rt::String*>>();
}

void KeyedDataTable::Start()
{
    SetAsPersistentInstance();
    Open(rt::Path::Combine(DeviceInfo::get_PersistentDataPath(), S(kFileName)));
}

void KeyedDataTable::Open(rt::String* filePath)
{
    m_filePath = filePath;
    m_encrypted = true;
    // The progress store's pass phrase: the table's file is guarded as the store's is.
    rt::String* phrase = GameProgress::s_defaultPassPhrase != nullptr ? GameProgress::s_defaultPassPhrase
                                                                      : S(game::kProgressDefaultPassPhrase);
    // The cipher must exist before Load, which deciphers with it, and before ResetToZeroRecords,
    // which saves with it. The digest does not depend on the phrase, so a file written under
    // another phrase passes the digest check and can only fail later, in decryption or parsing.
    m_cipher = rt::NewObject<SaveCipher>(phrase);
    BuildIndex();
    m_readFromFile = Load();
    // A missing file and a rejected one take the same way, so a rejected file is overwritten at
    // once.
    if (!m_readFromFile)
        ResetToZeroRecords();
}

void KeyedDataTable::OnApplicationPause(bool paused)
{
    // Saves on the way into the background, where a mobile system may end the process without
    // further notice; the return from it writes nothing.
    if (paused)
        Save();
}

void KeyedDataTable::BuildIndex()
{
    // Fresh collections replace the old ones, so a caller that still holds an earlier index does
    // not see it change.
    m_definitionIndex = rt::NewObject<rt::Dictionary<rt::String*, AchievementDefinition*>>();
    m_definitionOrder = rt::NewObject<rt::List<rt::String*>>();
    for (int32_t i = 0; m_definitions != nullptr && i < m_definitions->get_Count(); ++i)
    {
        AchievementDefinition* d = m_definitions->get_Item(i);
        // Two definitions of one key are an error of the scene (the index's duplicate-key error).
        m_definitionIndex->Add(TorvoEngine::Deref(d)->m_key, d);
        m_definitionOrder->Add(d->m_key);
    }
    // Set last: if a duplicate key raises during the first build, the flag stays unset and the
    // next getter builds again.
    m_indexBuilt = true;
}

rt::Dictionary<rt::String*, AchievementDefinition*>* KeyedDataTable::get_Definitions()
{
    if (!m_indexBuilt)
        BuildIndex();
    return m_definitionIndex;
}

rt::List<rt::String*>* KeyedDataTable::get_DefinitionKeys()
{
    if (!m_indexBuilt)
        BuildIndex();
    return m_definitionOrder;
}

void KeyedDataTable::PutRecord(rt::String* key, AchievementRecord* record)
{
    // The test must come before the record is stored, or a new key would already be found and
    // never enter the order list. Putting A, B and then A again leaves the order A, B, with one
    // entry for each key.
    if (!m_records->ContainsKey(key))
        m_recordOrder->Add(key);
    m_records->set_Item(key, record);
}

// An unknown or null key gets a new zero record that is not stored, so asking for a key does not
// add it to the file.
AchievementRecord* KeyedDataTable::GetOrDefault(rt::String* key)
{
    AchievementRecord* found = nullptr;
    if (key != nullptr && m_records->TryGetValue(key, &found) && found != nullptr)
        return AchievementRecord::Make(found->m_percent, found->m_completed, found->m_announced);
    return AchievementRecord::Make(0.0, false, false);
}

// The percent is stored as given: 40 after 60 leaves 40, so a caller that wants the highest value
// must compare first. Each call rewrites the whole file.
void KeyedDataTable::SetRecord(rt::String* key, double percent, bool completed, bool announced)
{
    PutRecord(key, AchievementRecord::Make(percent, completed, announced));
    Save();
}

int32_t KeyedDataTable::TruncateThreshold(double value)
{
    // The checks come before the cast because converting NaN or an out-of-range double to int is
    // undefined in C++. NaN needs its own test, as it would pass both range checks. So 9.99 gives
    // 9, -2.7 gives -2, and 3000000000 gives 2147483647.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t KeyedDataTable::GetThreshold(rt::String* key)
{
    AchievementDefinition* d = nullptr;
    if (key == nullptr || !get_Definitions()->TryGetValue(key, &d) || d == nullptr)
        rt::RaiseKeyNotFoundException("%s%s", kUnknownKey, key != nullptr ? rt::StringToUtf8(key).c_str() : "");
    return TruncateThreshold(TorvoEngine::Debug::get_isDebugBuild() ? d->m_debugThreshold : d->m_threshold);
}

rt::Dictionary<rt::String*, AchievementRecord*>* KeyedDataTable::GetAllRecords()
{
    auto* copy = rt::NewObject<rt::Dictionary<rt::String*, AchievementRecord*>>();
    // Goes through GetOrDefault for its copies, so changing a returned record leaves the table
    // untouched.
    for (int32_t i = 0; i < m_recordOrder->get_Count(); ++i)
        copy->set_Item(m_recordOrder->get_Item(i), GetOrDefault(m_recordOrder->get_Item(i)));
    return copy;
}

rt::Array<uint8_t>* KeyedDataTable::BuildFileContent()
{
    auto* settings = rt::NewObject<rt::XmlWriterSettings>();
    settings->m_indent = true;
    settings->m_indentChars = S("  ");
    settings->m_newLineChars = S(game::kStoreNewLine);
    rt::XmlWriter* w = rt::XmlWriter::Create(settings);
    w->WriteStartDocument();
    w->WriteStartElement(S(game::kStoreRoot));
    rt::String* element = S(kRecordElement);
    rt::String* k = S(kKeyAttribute);
    rt::String* v = S(kPercentAttribute);
    rt::String* a = S(kCompletedAttribute);
    rt::String* b = S(kAnnouncedAttribute);
    for (int32_t i = 0; i < m_recordOrder->get_Count(); ++i)
    {
        rt::String* key = m_recordOrder->get_Item(i);
        AchievementRecord* r = m_records->get_Item(key);
        w->WriteStartElement(element);
        w->WriteAttributeString(k, key);
        w->WriteAttributeString(v, PercentText(r->m_percent));
        w->WriteAttributeString(a, rt::BooleanToString(r->m_completed));
        w->WriteAttributeString(b, rt::BooleanToString(r->m_announced));
        w->WriteEndElement();
    }
    w->WriteEndDocument();
    rt::Array<uint8_t>* xml = w->GetBytes();
    // Without encryption the file is the bare XML with no digest in front; Decipher makes the same
    // distinction.
    if (!m_encrypted)
        return xml;
    rt::Array<uint8_t>* cipher = m_cipher->Encrypt(xml);
    // The digest covers the cipher text, not the XML, so a reader can check the file before
    // deciphering anything. It goes in front: 160 bytes of cipher text behind a 20-byte digest
    // make a file of 180.
    rt::Array<uint8_t>* digest = SaveCipher::ComputeHash(cipher);
    auto* out = rt::NewArray<uint8_t>(digest->Length() + cipher->Length());
    std::memcpy(out->Data(), digest->Data(), static_cast<size_t>(digest->Length()));
    std::memcpy(out->Data() + digest->Length(), cipher->Data(), static_cast<size_t>(cipher->Length()));
    return out;
}

void KeyedDataTable::Save()
{
    if (m_filePath == nullptr)
        return;
    rt::File::WriteAllBytes(m_filePath, BuildFileContent());
}

rt::Array<uint8_t>* KeyedDataTable::Decipher(rt::Array<uint8_t>* data)
{
    if (!m_encrypted)
        return data;
    // Must come first: a shorter file would give the hash below a negative length.
    if (data->Length() < kDigestLength)
        rt::RaiseManagedException("System.IO", "IOException", "%s", game::kStoreTooShort);
    // In a file of 180 bytes this hashes the 160 from offset 20 on, to be compared with the first
    // 20.
    rt::Array<uint8_t>* digest = SaveCipher::ComputeHashRange(data, kDigestLength, data->Length() - kDigestLength);
    for (int32_t i = 0; i < kDigestLength; ++i)
        if (digest->Data()[i] != data->Data()[i])
            rt::RaiseManagedException("System.IO", "IOException", "%s", game::kStoreHashMismatch);
    return m_cipher->Decrypt(data, kDigestLength);
}

void KeyedDataTable::ParseDocument(rt::Array<uint8_t>* plain)
{
    auto* doc = rt::NewObject<rt::XmlDocument>();
    // Loaded before the clearing, so XML that does not parse raises while the old records are
    // still in place.
    doc->Load(plain);
    m_records->Clear();
    m_recordOrder->Clear();
    rt::XmlElement* root = doc->get_DocumentElement();
    if (root == nullptr || !NameIs(root->get_Name(), game::kStoreRoot))
        rt::RaiseManagedException("System.Xml", "XmlException", "The achievement file's root element is missing.");
    rt::String* k = S(kKeyAttribute);
    rt::String* v = S(kPercentAttribute);
    rt::String* a = S(kCompletedAttribute);
    rt::String* b = S(kAnnouncedAttribute);
    rt::List<rt::XmlElement*>* children = root->get_ChildNodes();
    for (int32_t i = 0; children != nullptr && i < children->get_Count(); ++i)
    {
        rt::XmlElement* e = children->get_Item(i);
        // Elements of other names are skipped rather than refused.
        if (!NameIs(e->get_Name(), kRecordElement))
            continue;
        // Only a missing key rejects the whole file; a missing or unreadable percent or flag falls
        // back to 0 or false, and the record is kept.
        if (!e->HasAttribute(k))
            rt::RaiseManagedException("System.Xml", "XmlException", "An achievement record lacks its key.");
        double percent = 0.0;
        bool completed = false, announced = false;
        if (!e->HasAttribute(v) || !rt::DoubleTryParse(e->GetAttribute(v), &percent))
            percent = 0.0;
        if (!e->HasAttribute(a) || !rt::BooleanTryParse(e->GetAttribute(a), &completed))
            completed = false;
        if (!e->HasAttribute(b) || !rt::BooleanTryParse(e->GetAttribute(b), &announced))
            announced = false;
        // If a key occurs twice, the later record wins but keeps the place of the first.
        PutRecord(e->GetAttribute(k), AchievementRecord::Make(percent, completed, announced));
    }
}

bool KeyedDataTable::Load()
{
    // The records are left as they are here; in Open it is ResetToZeroRecords that clears them
    // after a false.
    if (m_filePath == nullptr || !rt::File::Exists(m_filePath))
        return false;
    try
    {
        ParseDocument(Decipher(rt::File::ReadAllBytes(m_filePath)));
        return true;
    }
    catch (const rt::ManagedException& e)
    {
        // Nothing of a rejected file is kept: a parse that failed halfway leaves no records behind.
        m_records->Clear();
        m_recordOrder->Clear();
        TorvoEngine::Debug::LogWarning(
            rt::StringNew(("Achievement table: " + rt::StringToUtf8(m_filePath) + " is rejected (" + e.Message() +
                           "); its records start anew")
                              .c_str()));
        return false;
    }
}

void KeyedDataTable::ResetToZeroRecords()
{
    m_records->Clear();
    m_recordOrder->Clear();
    // The definition order becomes the record order. A definition missing from a file that loads
    // well gets no record here; GetOrDefault answers zero for it until SetRecord stores one.
    rt::List<rt::String*>* keys = get_DefinitionKeys();
    for (int32_t i = 0; i < keys->get_Count(); ++i)
        PutRecord(keys->get_Item(i), AchievementRecord::Make(0.0, false, false));
    Save();
}

void AchievementDefinition::RegisterClass(rt::Image* image)
{
    using D = AchievementDefinition;
    rt::ClassBuilder<D>(image, game::kGameNamespace, "AchievementDefinition",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_key, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_iconName, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_threshold, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_debugThreshold, rt::FieldAttr::Public);
}

// Not marked serializable, unlike the definition: records persist only through the XML, so a new
// field must be added to both BuildFileContent and ParseDocument to survive a restart.
void AchievementRecord::RegisterClass(rt::Image* image)
{
    using R = AchievementRecord;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "AchievementRecord", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_percent, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_completed, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_announced, rt::FieldAttr::Public);
}

// Registers the definition and record classes as well, ahead of the table whose fields refer to
// them. Only m_definitions is public among the fields, as the scene supplies it; the rest is built
// at run time.
void KeyedDataTable::RegisterClass(rt::Image* image)
{
    using K = KeyedDataTable;
    constexpr uint32_t P = rt::FieldAttr::Private;
    AchievementDefinition::RegisterClass(image);
    AchievementRecord::RegisterClass(image);
    rt::ClassOf<Singleton<K>>();
    rt::ClassBuilder<K, Singleton<K>>(image, game::kGameNamespace, "KeyedDataTable",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(K, m_indexBuilt, P)
        .TORVO_RT_FIELD(K, m_filePath, P)
        .TORVO_RT_FIELD(K, m_encrypted, P)
        .TORVO_RT_FIELD(K, m_cipher, P)
        .TORVO_RT_FIELD(K, m_records, P)
        .TORVO_RT_FIELD(K, m_recordOrder, P)
        .TORVO_RT_FIELD(K, m_definitions, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(K, m_definitionIndex, P)
        .TORVO_RT_FIELD(K, m_definitionOrder, P)
        .TORVO_RT_FIELD(K, m_readFromFile, P)
        .constructor<&K::Ctor>()
        .TORVO_RT_METHOD(K, Start)
        .TORVO_RT_METHOD(K, Open)
        .TORVO_RT_METHOD(K, OnApplicationPause)
        .TORVO_RT_METHOD(K, GetOrDefault)
        .TORVO_RT_METHOD(K, SetRecord)
        .TORVO_RT_METHOD(K, GetThreshold)
        .TORVO_RT_METHOD(K, GetAllRecords)
        .TORVO_RT_METHOD(K, get_FilePath)
        .TORVO_RT_METHOD(K, set_FilePath)
        .TORVO_RT_METHOD(K, get_Definitions)
        .TORVO_RT_METHOD(K, Save)
        .TORVO_RT_METHOD(K, Load);
}
