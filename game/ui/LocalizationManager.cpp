/*
 * Turns one XML language table into two lookup tables, one for the current language and one for
 * the default language, and answers text and font requests from them. Startup goes from Awake to
 * LoadLanguage without an event; ReloadLanguage and SwitchLanguage go through LoadAndAnnounce,
 * which empties the current table, loads again and then sends LanguageChangedEvent. The default
 * table is filled while it is still empty and later loads leave it alone. LanguageObjectSwap
 * listens for that event and exchanges a scene object found by name, remembering in m_swapped
 * which side it is on.
 */
#include "game/ui/LocalizationManager.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/ObjectChecks.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Xml.h"

namespace TE = TorvoEngine;

namespace
{
// Null never matches, not even an empty `b`. GetEntry and GetFont rely on this: a null language
// takes the path of the current language.
bool Is(rt::String* a, const char* b)
{
    return a != nullptr && rt::StringToUtf8(a) == b;
}

void LogLine(const std::string& line)
{
    TE::Debug::LogWarning(rt::StringNew(line.c_str()));
}

// The first child element of `parent` with the name, or null.
rt::XmlElement* Child(rt::XmlElement* parent, const char* name)
{
    return parent != nullptr ? parent->SelectSingleChild(rt::StringNew(name)) : nullptr;
}

// The first child named `name` of the root's language-list elements.
rt::XmlElement* LanguageListChild(rt::XmlElement* root, rt::String* name)
{
    // A list without the wanted child does not end the search, so the languages may be spread over
    // several list elements of the root.
    rt::List<rt::XmlElement*>* children = root->get_ChildNodes();
    for (int32_t i = 0; children != nullptr && i < children->get_Count(); ++i)
    {
        rt::XmlElement* list = children->get_Item(i);
        if (!Is(list->get_Name(), game::kLanguageListElement))
            continue;
        if (rt::XmlElement* found = list->SelectSingleChild(name))
            return found;
    }
    return nullptr;
}

// The name is put below the font prefix, so "CJK" loads "Fonts/CJK". A missing font is logged and
// gives null instead of raising, so the texts still load without it.
TE::Font* LoadFontResource(rt::String* fontName)
{
    rt::String* path =
        rt::StringNew((std::string(game::kFontPathPrefix) + rt::StringToUtf8(fontName)).c_str());
    TE::Font* font = TE::Resources::Load<TE::Font>(path);
    if (!TE::Object::op_Implicit(font))
    {
        LogLine("Localisation: no font resource " + rt::StringToUtf8(path) + "; texts keep their own font");
        return nullptr;
    }
    return font;
}
} // namespace

// The cases are the engine's own numbers, which GetSystemLanguageCode passes in by a plain cast,
// so they must follow that enumeration. For example 22 gives "ja", and both 40 and 41 give "zh".
// English has no case because the default branch already returns its code.
const char* game::LanguageCodeForSystemLanguage(int32_t systemLanguage)
{
    switch (systemLanguage)
    {
    case 1:
        return kLanguageArabic;
    case 6:
    case 40:
    case 41:
        return kLanguageChinese;
    case 14:
        return kLanguageFrench;
    case 15:
        return kLanguageGerman;
    case 21:
        return kLanguageItalian;
    case 22:
        return kLanguageJapanese;
    case 27:
        return kLanguagePolish;
    case 28:
        return kLanguagePortuguese;
    case 30:
        return kLanguageRussian;
    case 34:
        return kLanguageSpanish;
    default:
        return kLanguageDefault;
    }
}

void LocalizationEntry::Ctor()
{
    // A scale of 1 leaves size and spacing as they are, so ReadEntry needs to set a scale only
    // when its attribute is present.
    m_text = rt::StringEmpty();
    m_sizeFactor = 1.0f;
    m_spacingFactor = 1.0f;
}

LocalizationEntry* LocalizationEntry::Make(rt::String* text, float sizeFactor, float spacingFactor)
{
    auto* entry = rt::New<LocalizationEntry>();
    // Null text becomes the empty string here, as it does in ReadEntry, so that m_text can be
    // measured without a null check.
    entry->m_text = text != nullptr ? text : rt::StringEmpty();
    entry->m_sizeFactor = sizeFactor;
    entry->m_spacingFactor = spacingFactor;
    return entry;
}

// The default table is not made here; LoadLanguage makes it, and GetEntry falls back to the
// current table while it is null.
void LocalizationManager::Ctor()
{
    Singleton::Ctor();
    m_currentLanguage = rt::StringEmpty();
    m_currentEntries = rt::NewObject<rt::Dictionary<rt::String*, LocalizationEntry*>>();
}

void LocalizationManager::Awake()
{
    SetAsPersistentInstance();
    m_currentLanguage = GetSystemLanguageCode();
    LoadLanguage(m_currentLanguage);
    // Set after the load has returned, so it stays false when a missing or malformed table raises.
    m_initialised = true;
}

void LocalizationManager::OnApplicationPause(bool paused)
{
    if (paused)
        return;
    // The comparison is between game codes, not engine values: if the device changes from Polish
    // to Italian in a build offering only "en" and "de", both give "en" and nothing is reloaded.
    if (!rt::StringEquals(GetSystemLanguageCode(), m_currentLanguage))
        ReloadLanguage();
}

rt::String* LocalizationManager::GetSystemLanguageCode()
{
    const char* code =
        game::LanguageCodeForSystemLanguage(static_cast<int32_t>(TE::Application::get_systemLanguage()));
    // A null or empty list accepts every code. With "en" and "de" offered, a Japanese device gives
    // "ja", which is not found, and the result is "en". The default code is returned even when the
    // list does not hold it.
    if (m_supportedLanguages != nullptr && m_supportedLanguages->Length() > 0)
    {
        bool offered = false;
        for (int32_t i = 0; i < m_supportedLanguages->Length() && !offered; ++i)
            offered = Is((*m_supportedLanguages)[i], code);
        if (!offered)
            code = game::kLanguageDefault;
    }
    return rt::StringNew(code);
}

LocalizationEntry* LocalizationManager::GetEntry(rt::String* key, rt::String* language)
{
    if (key == nullptr)
        key = rt::StringEmpty();
    // With the default code the lookup reads the default table, so an entry put in by SetEntry is
    // not seen there. A key missing from the current table is not looked up in the default one:
    // the load has already copied in default texts where a translation was absent.
    rt::Dictionary<rt::String*, LocalizationEntry*>* table =
        Is(language, game::kLanguageDefault) && m_defaultEntries != nullptr ? m_defaultEntries
                                                                            : m_currentEntries;
    LocalizationEntry* found = nullptr;
    if (table->TryGetValue(key, &found) && found != nullptr && rt::StringLength(found->m_text) > 0)
        return found;
    return LocalizationEntry::Make(key, 1.0f, 1.0f);
}

TE::Font* LocalizationManager::GetFont(rt::String* language)
{
    LocalizationManager* self = TE::Deref(get_Instance());
    return Is(language, game::kLanguageDefault) ? self->m_defaultFont : self->m_languageFont;
}

rt::XmlDocument* LocalizationManager::LoadTextDocument()
{
    auto* asset = TE::Resources::Load<TE::TextAsset>(rt::StringNew(game::kLanguageTablePath));
    if (!TE::Object::op_Implicit(asset))
    {
        ObjectChecks::Fail(rt::StringNew(game::kLanguageTablePath));
        rt::RaiseInvalidOperationException("the language table %s is missing", game::kLanguageTablePath);
    }
    auto* document = rt::NewObject<rt::XmlDocument>();
    document->LoadXml(asset->get_text());
    return document;
}

// The no-font name leaves m_languageFont untouched; it is null at that point because
// LoadAndAnnounce cleared it before loading. A failed load returns false and leaves the font null,
// and LoadLanguageFrom carries on either way.
bool LocalizationManager::LoadLanguageFont(rt::String* fontName)
{
    if (Is(fontName, game::kNoLanguageFont))
        return true;
    m_languageFont = LoadFontResource(fontName);
    return m_languageFont != nullptr;
}

// An element like <ja size="0.9"> gives a size scale of 0.9 and keeps the spacing scale at 1. The
// numbers are parsed in the invariant format, so a device that writes decimals with a comma reads
// the same value.
LocalizationEntry* LocalizationManager::ReadEntry(rt::XmlElement* element)
{
    if (element == nullptr)
        rt::RaiseNullReferenceException("no language element");
    auto* entry = rt::NewObject<LocalizationEntry>();
    entry->m_text = element->m_text != nullptr ? element->m_text : rt::StringEmpty();
    rt::String* size = rt::StringNew(game::kSizeScaleAttribute);
    rt::String* spacing = rt::StringNew(game::kSpacingScaleAttribute);
    if (element->HasAttribute(size))
        entry->m_sizeFactor = rt::SingleParse(element->GetAttribute(size), true);
    if (element->HasAttribute(spacing))
        entry->m_spacingFactor = rt::SingleParse(element->GetAttribute(spacing), true);
    return entry;
}

// Adds to the current table without clearing it. A caller that changes the language must empty the
// table first, as LoadAndAnnounce does; otherwise each old key counts as a duplicate and keeps its
// old text.
void LocalizationManager::LoadLanguage(rt::String* language)
{
    if (m_defaultEntries == nullptr)
        m_defaultEntries = rt::NewObject<rt::Dictionary<rt::String*, LocalizationEntry*>>();
    LoadLanguageFrom(LoadTextDocument(), language);
}

void LocalizationManager::LoadLanguageFrom(rt::XmlDocument* document, rt::String* language)
{
    // The first load fills the default table as well.
    const bool firstLoad = m_defaultEntries == nullptr || m_defaultEntries->get_Count() == 0;
    if (m_defaultEntries == nullptr)
        m_defaultEntries = rt::NewObject<rt::Dictionary<rt::String*, LocalizationEntry*>>();
    rt::XmlElement* root = document->get_DocumentElement();
    if (root == nullptr || !Is(root->get_Name(), game::kTableRootElement))
        rt::RaiseFormatException("the language table's root is not <%s>", game::kTableRootElement);
    rt::String* defaultCode = rt::StringNew(game::kLanguageDefault);

    if (rt::XmlElement* font = Child(LanguageListChild(root, language), game::kFontElement))
        LoadLanguageFont(font->m_text);
    // The default font is kept across language changes. While it is null, because it is unnamed,
    // set to the no-font name or failed to load, each load looks for it again.
    if (m_defaultFont == nullptr)
        if (rt::XmlElement* font = Child(LanguageListChild(root, defaultCode), game::kFontElement))
            if (!Is(font->m_text, game::kNoLanguageFont))
                m_defaultFont = LoadFontResource(font->m_text);

    rt::List<rt::XmlElement*>* children = root->get_ChildNodes();
    int32_t index = 0;
    for (int32_t i = 0; children != nullptr && i < children->get_Count(); ++i)
    {
        rt::XmlElement* element = children->get_Item(i);
        if (!Is(element->get_Name(), game::kEntryElement))
            continue;
        // Counts entry elements only, from 1, so the number in the error message is the position
        // among the entries and not among all children of the root.
        ++index;
        rt::XmlElement* keyElement = Child(element, game::kKeyElement);
        if (keyElement == nullptr)
            rt::RaiseFormatException("language table entry %d has no <%s>", index, game::kKeyElement);
        rt::String* key = keyElement->m_text != nullptr ? keyElement->m_text : rt::StringEmpty();
        rt::XmlElement* defaultElement = element->SelectSingleChild(defaultCode);
        rt::XmlElement* text = element->SelectSingleChild(language != nullptr ? language : defaultCode);
        // Falls back to the default language when the element is absent, not when it is empty: an
        // entry with only <en>Hello</en> shows "Hello" in Japanese, while an empty <ja> stays
        // empty and GetEntry then shows the key.
        if (text == nullptr)
            text = defaultElement;
        // The first load also needs the default element, because it is read into the default table
        // below and ReadEntry raises on null. An entry with only a <ja> child therefore raises on
        // the first load but is accepted by a later load of "ja".
        if (text == nullptr || (firstLoad && defaultElement == nullptr))
            rt::RaiseFormatException(
                "language table entry %s has no text in %s", rt::StringToUtf8(key).c_str(),
                text == nullptr ? "its language or the default language" : "the default language");
        // Tested after the checks above, so a duplicate must still be well formed. Skipping it
        // also keeps its text out of the default table.
        if (m_currentEntries->ContainsKey(key))
        {
            LogLine("Localisation: duplicate key " + rt::StringToUtf8(key) + " skipped; the first stays");
            if (TE::Application::get_isEditor())
                ObjectChecks::Fail(
                    rt::StringNew(("duplicate localisation key " + rt::StringToUtf8(key)).c_str()));
            continue;
        }
        LocalizationEntry* entry = ReadEntry(text);
        if (rt::StringLength(entry->m_text) == 0)
            LogLine("Localisation: key " + rt::StringToUtf8(key) + " has an empty text; it shows as its key");
        m_currentEntries->Add(key, entry);
        // Reads the default element into an entry of its own, even when it is also the current
        // text, so the two tables do not share entry objects.
        if (firstLoad && !m_defaultEntries->ContainsKey(key))
            m_defaultEntries->Add(key, ReadEntry(defaultElement));
    }
}

void LocalizationManager::ReloadLanguage()
{
    LoadAndAnnounce(GetSystemLanguageCode());
}

void LocalizationManager::SwitchLanguage(rt::String* code)
{
    // The code is not compared with m_supportedLanguages. A code without elements in the table
    // loads the default texts, while m_currentLanguage still holds the chosen code.
    if (rt::StringLength(code) == 0 || rt::StringEquals(code, m_currentLanguage))
        return;
    LoadAndAnnounce(code);
}

// The order matters: the old entries must go before the load, which skips known keys, and the font
// is reset because a language without one does not overwrite it. The event comes last, so
// listeners that look up texts find the new ones; a load that raises sends no event.
void LocalizationManager::LoadAndAnnounce(rt::String* code)
{
    m_currentEntries->Clear();
    m_languageFont = nullptr;
    m_currentLanguage = code;
    LoadLanguage(m_currentLanguage);
    EventManager::Send<LanguageChangedEvent>(LanguageChangedEvent{m_currentLanguage});
}

void LocalizationManager::SetEntry(rt::String* key, LocalizationEntry* entry)
{
    // The change lasts until the next LoadAndAnnounce clears the table; the default table is not
    // touched.
    m_currentEntries->set_Item(key, entry);
}

void LanguageObjectSwap::Start()
{
    EventManager::AddListener<LanguageChangedEvent>(
        EventManager::Handler<LanguageChangedEvent, &LanguageObjectSwap::OnLanguageChanged>(this));
    // The manager's first load sends no event, so the current language is applied here by calling
    // the handler directly.
    LocalizationManager* localization = TE::Deref(LocalizationManager::get_Instance());
    OnLanguageChanged(LanguageChangedEvent{localization->m_currentLanguage});
}

void LanguageObjectSwap::OnDestroy()
{
    // The handler is built from the same method and object as in Start, which is what identifies
    // the listener to remove.
    EventManager::RemoveListener<LanguageChangedEvent>(
        EventManager::Handler<LanguageChangedEvent, &LanguageObjectSwap::OnLanguageChanged>(this));
}

// Starting in "en" does nothing; a change to "zh" puts in the Chinese prefab and sets m_swapped;
// going on to "fr" puts in the other prefab and clears it; "de" after that does nothing. A null
// language counts as not Chinese.
void LanguageObjectSwap::OnLanguageChanged(LanguageChangedEvent event)
{
    const std::string code = event.language != nullptr ? rt::StringToUtf8(event.language) : std::string();
    TE::Debug::Log(rt::StringNew(("Language object swap: event " + code).c_str()));
    TE::Debug::Log(rt::StringNew(("Language object swap: language " + code).c_str()));
    TE::GameObject* prefab = nullptr;
    bool swapped = false;
    if (code == game::kLanguageChinese)
    {
        prefab = m_chinesePrefab;
        swapped = true;
    }
    else
    {
        // Until a Chinese swap has happened the scene's original object is left in place, not
        // replaced by a copy of the other prefab.
        if (!m_swapped)
            return;
        prefab = m_otherPrefab;
        swapped = false;
    }
    rt::String* name = rt::StringNew(kSwapObjectName);
    ReplaceObject(TE::GameObject::Find(name), prefab, name);
    m_swapped = swapped;
}

void LanguageObjectSwap::ReplaceObject(TE::GameObject* object, TE::GameObject* prefab, rt::String* name)
{
    // Without the object there is nothing to replace; the swap is reported and skipped.
    if (!TE::Object::op_Implicit(object) || !TE::Object::op_Implicit(prefab))
    {
        TE::Debug::LogWarning(rt::StringNew(
            ("Language object swap: nothing to replace for " + rt::StringToUtf8(name)).c_str()));
        return;
    }
    TE::Transform* transform = object->get_transform();
    auto* copy = rt::Cast<TE::GameObject>(
        TE::Object::Instantiate(prefab, transform->get_position(), transform->get_rotation()));
    copy->get_transform()->set_parent(transform->get_parent());
    // The copy takes over the searched name, since the next swap finds its target by that name.
    copy->set_name(name);
    TE::Object::Destroy(object);
}

void LanguageEntry::Ctor(rt::String* language, rt::String* value)
{
    m_language = language;
    m_value = value;
}

// Null or an object of another type compares as unequal; m_value takes no part, so a pair can be
// matched by its language code alone.
bool LanguageEntry::Equals(rt::Object* other)
{
    auto* entry = rt::As<LanguageEntry>(other);
    return entry != nullptr && rt::StringEquals(m_language, entry->m_language);
}

// Makes the types known to the runtime under their names. The manager's tables, fonts and current
// language are marked NotSerialized because Ctor and the load fill them at run time, while
// m_supportedLanguages stays serialized as a setting of the build.
void LocalizationManager::RegisterClass(rt::Image* image)
{
    using L = LocalizationManager;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassOf<Singleton<L>>();
    rt::ClassBuilder<L, Singleton<L>>(image, game::kGameNamespace, "LocalizationManager",
                                      rt::TypeAttr::Public)
        .TORVO_RT_FIELD(L, m_supportedLanguages, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_currentEntries, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(L, m_defaultEntries, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(L, m_languageFont, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(L, m_defaultFont, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(L, m_initialised, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(L, m_currentLanguage, P | rt::FieldAttr::NotSerialized)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Awake)
        .TORVO_RT_METHOD(L, OnApplicationPause)
        .TORVO_RT_METHOD(L, get_CurrentLanguage)
        .TORVO_RT_METHOD(L, get_LanguageFont)
        .TORVO_RT_METHOD(L, get_DefaultFont)
        .TORVO_RT_METHOD(L, GetSystemLanguageCode)
        .TORVO_RT_METHOD(L, GetEntry)
        .TORVO_RT_METHOD(L, GetFont, S)
        .TORVO_RT_METHOD(L, LoadTextDocument, S)
        .TORVO_RT_METHOD(L, LoadLanguage)
        .TORVO_RT_METHOD(L, LoadLanguageFont)
        .TORVO_RT_METHOD(L, ReadEntry, S)
        .TORVO_RT_METHOD(L, ReloadLanguage)
        .TORVO_RT_METHOD(L, SwitchLanguage)
        .TORVO_RT_METHOD(L, SetEntry);
    rt::ClassBuilder<LocalizationEntry>(image, game::kGameNamespace, "LocalizationEntry",
                                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(LocalizationEntry, m_text, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(LocalizationEntry, m_sizeFactor, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(LocalizationEntry, m_spacingFactor, rt::FieldAttr::Public)
        .constructor<&LocalizationEntry::Ctor>()
        .TORVO_RT_METHOD(LocalizationEntry, Make, S);
    rt::ClassBuilder<LanguageEntry>(image, game::kGameNamespace, "LanguageEntry",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(LanguageEntry, m_language, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(LanguageEntry, m_value, rt::FieldAttr::Public)
        .constructor<&LanguageEntry::Ctor>()
        .TORVO_RT_METHOD(LanguageEntry, Equals, rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    using W = LanguageObjectSwap;
    // The two prefabs are serialized settings; m_swapped is not, as Awake resets it to false.
    rt::ClassBuilder<W, TE::MonoBehaviour>(image, game::kGameNamespace, "LanguageObjectSwap",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(W, m_chinesePrefab, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(W, m_otherPrefab, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(W, m_swapped, P | rt::FieldAttr::NotSerialized)
        .constructor<&W::Ctor>()
        .TORVO_RT_METHOD(W, Awake)
        .TORVO_RT_METHOD(W, Start)
        .TORVO_RT_METHOD(W, OnDestroy)
        .TORVO_RT_METHOD(W, OnLanguageChanged)
        .TORVO_RT_METHOD(W, ReplaceObject, S);
    ObjectChecks::RegisterClass(image);
}
