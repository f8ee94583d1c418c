/*
 * Fills one static map of named sections from a data file and answers static lookups from it.
 * Awake starts the load, OnDataFileLoaded rebuilds the map and SetReady then tells the
 * subscribers; OnDestroy takes the map away again. Until the text arrives the map is null, so the
 * getters fall back to null, -1 or the built-in defaults instead of failing. The integer getters
 * ask HasValue first, because GetValue alone cannot tell a missing key from a stored zero.
 */
#include "game/ui/GameConfiguration.h"

#include "game/core/GameConstants.h"
#include "game/core/JsonParser.h"
#include "game/flow/FlowConstants.h"
#include "game/ui/StreamingDataLoader.h"
#include "platform/runtime/ClassBuilder.h"

// The null map is the normal state before the load ends, so it is tested here once and the other
// lookups go through this method.
ConfigData* GameConfiguration::GetSection(rt::String* section)
{
    ConfigData* data = nullptr;
    if (s_sections == nullptr || section == nullptr || !s_sections->TryGetValue(section, &data))
        return nullptr;
    return data;
}

bool GameConfiguration::HasValue(rt::String* section, rt::String* key)
{
    ConfigData* data = GetSection(section);
    return data != nullptr && key != nullptr && data->HasKey(key);
}

// A threshold configured as 0 is returned as 0; the presence test is what keeps it apart from the
// -1 of an absent name.
int32_t GameConfiguration::GetThreshold(rt::String* name)
{
    rt::String* section = rt::StringNew(game::kThresholdsSection);
    if (!HasValue(section, name))
        return -1;
    return GetValue<int32_t>(section, name);
}

int32_t GameConfiguration::GetDailyWindowSeconds()
{
    rt::String* section = rt::StringNew(kDailySection);
    rt::String* key = rt::StringNew(kDailyWindowKey);
    if (!HasValue(section, key))
        return kDefaultDailyWindow;
    const int32_t seconds = GetValue<int32_t>(section, key);
    // Zero and negative lengths fall back as well: a stored 0 or -5 gives 86400, a stored 3600 is
    // returned as it is.
    return seconds > 0 ? seconds : kDefaultDailyWindow;
}

int32_t GameConfiguration::GetDailyPromptLimit()
{
    rt::String* section = rt::StringNew(kDailySection);
    rt::String* key = rt::StringNew(kDailyPromptLimitKey);
    if (!HasValue(section, key))
        return kDefaultDailyPromptLimit;
    const int32_t limit = GetValue<int32_t>(section, key);
    // Zero counts as a real limit here, unlike in the window length, so 0 stays 0 and -1 becomes
    // 2.
    return limit >= 0 ? limit : kDefaultDailyPromptLimit;
}

void GameConfiguration::Awake()
{
    SetAsPersistentInstance();
    m_loader = rt::NewObject<StreamingDataLoader>(rt::StringNew(kFileName), rt::StringNew(kPassPhrase));
    // Both delegates are bound to this object, which is why OnDestroy has to cancel them while a
    // load may still be running.
    m_loader->Load(rt::NewDelegate<StreamingTextCallback, &GameConfiguration::OnDataFileLoaded>(this),
                   rt::NewDelegate<StreamingFailedCallback, &GameConfiguration::OnDataFileFailed>(this));
}

void GameConfiguration::OnDataFileLoaded(rt::String* text)
{
    // A fresh map, made before the text is decoded, keeps sections of an earlier text from mixing
    // with the new ones.
    s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
    rt::Hashtable* root = rt::As<rt::Hashtable>(JsonParser::Decode(text));
    if (root == nullptr)
        return;
    rt::ArrayList* names = root->get_Keys();
    for (int32_t i = 0; i < names->get_Count(); ++i)
    {
        // A member of the wrong kind drops that section only.
        auto* name = rt::As<rt::String>(names->get_Item(i));
        auto* entries = rt::As<rt::Hashtable>(root->get_Item(names->get_Item(i)));
        if (name == nullptr || entries == nullptr || s_sections->ContainsKey(name))
            continue;
        try
        {
            // The ConfigData is built before Add runs, so a constructor that throws leaves no
            // half-made entry and the loop goes on with the next name.
            s_sections->Add(name, rt::NewObject<ConfigData>(name, entries));
        }
        catch (const rt::ManagedException&)
        {
        }
    }
    // Raised after the loop, so handlers find the whole map filled.
    SetReady();
}

rt::Hashtable* GameConfiguration::GetSectionTable(rt::String* section)
{
    ConfigData* data = GetSection(section);
    return data != nullptr ? data->ToTable() : nullptr;
}

void GameConfiguration::OnDestroy()
{
    // A late arrival reaches nobody.
    if (m_loader != nullptr)
        m_loader->CancelCallbacks();
    m_loader = nullptr;
    // A second component that is not the registered instance must not wipe the sections the live
    // one serves. The ready handlers are left subscribed in either case.
    if (s_instance != this)
        return;
    s_sections = nullptr;
    s_isReady = false;
}

// The flag is set before the handlers run, so a handler that asks get_IsReady sees true. A handler
// added later is not called for this arrival and has to test the flag itself.
void GameConfiguration::SetReady()
{
    s_isReady = true;
    if (GameAction* handlers = s_ready)
        handlers->Invoke();
}

void GameConfiguration::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // The singleton base is resolved first because the builder below names it as the parent class.
    // GetValue is a template, so four of its instantiations are registered, under a separate name
    // for each type.
    rt::ClassOf<Singleton<GameConfiguration>>();
    rt::ClassBuilder<GameConfiguration, Singleton<GameConfiguration>>(
        image, game::kGameNamespace, "GameConfiguration", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(GameConfiguration, m_loader,
               rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&GameConfiguration::Ctor>()
        .TORVO_RT_METHOD(GameConfiguration, Awake)
        .TORVO_RT_METHOD(GameConfiguration, OnDataFileLoaded)
        .TORVO_RT_METHOD(GameConfiguration, OnDataFileFailed)
        .TORVO_RT_METHOD(GameConfiguration, OnDestroy)
        .TORVO_RT_STATIC_FIELD(GameConfiguration, s_sections, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GameConfiguration, s_isReady, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(GameConfiguration, s_ready, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(GameConfiguration, get_IsReady, S)
        .TORVO_RT_METHOD(GameConfiguration, add_Ready, S)
        .TORVO_RT_METHOD(GameConfiguration, remove_Ready, S)
        .TORVO_RT_METHOD(GameConfiguration, SetReady, S)
        .TORVO_RT_METHOD(GameConfiguration, GetSection, S)
        .TORVO_RT_METHOD(GameConfiguration, HasSection, S)
        .TORVO_RT_METHOD(GameConfiguration, GetSectionTable, S)
        .TORVO_RT_METHOD(GameConfiguration, get_IsLoaded, S)
        .TORVO_RT_METHOD(GameConfiguration, HasValue, S)
        .method<&GameConfiguration::GetValue<int32_t>>("GetValueInt", S)
        .method<&GameConfiguration::GetValue<float>>("GetValueFloat", S)
        .method<&GameConfiguration::GetValue<bool>>("GetValueBool", S)
        .method<&GameConfiguration::GetValue<rt::String*>>("GetValueString", S)
        .TORVO_RT_METHOD(GameConfiguration, GetThreshold, S)
        .TORVO_RT_METHOD(GameConfiguration, GetDailyWindowSeconds, S)
        .TORVO_RT_METHOD(GameConfiguration, GetDailyPromptLimit, S);
}
