/*
 * Keeps the user's settings in one static key-value store that is loaded from a file and shared by
 * all the static setters. The store is opened either by Awake or by the first access through
 * Store, whichever comes first. Each setter changes the store and then calls Save at once.
 */
#include "game/ui/UserSettings.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/liveops/DeviceInfo.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

// Every call builds a separate store and loads it, so callers keep the result in s_store. The path
// and file name are joined as they are, with no separator added.
SecureKeyValueStore* UserSettings::Open()
{
    auto* store = rt::NewObject<SecureKeyValueStore>(
        rt::StringConcat(DeviceInfo::get_PersistentDataPath(), rt::StringNew(kFileName)), false,
        rt::StringEmpty());
    store->Load();
    return store;
}

// Awake opens the store again even if an earlier static call already did, and the new one replaces
// it. The object is then kept across scene loads.
void UserSettings::Awake()
{
    s_store = Open();
    TorvoEngine::Object::DontDestroyOnLoad(get_gameObject());
}

SecureKeyValueStore* UserSettings::Store()
{
    // Opening on demand lets settings be used before the component has awoken.
    if (s_store == nullptr)
        s_store = Open();
    return s_store;
}

// A failed save is the store's to report; the setters go on.
void UserSettings::SetInt(rt::String* key, int32_t value)
{
    // The value must be set before Save is called, or the save would miss it.
    Store()->SetInt(key, value);
    Save();
}

void UserSettings::SetFloat(rt::String* key, float value)
{
    Store()->SetFloat(key, value);
    Save();
}

void UserSettings::SetString(rt::String* key, rt::String* value)
{
    Store()->SetString(key, value);
    Save();
}

void UserSettings::SetBool(rt::String* key, bool value)
{
    Store()->SetBool(key, value);
    Save();
}

void UserSettings::RegisterClass(rt::Image* image)
{
    using U = UserSettings;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<U, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "UserSettings",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(U, s_store, rt::FieldAttr::Private)
        .constructor<&U::Ctor>()
        .TORVO_RT_METHOD(U, Awake)
        .TORVO_RT_METHOD(U, SetInt, S)
        .TORVO_RT_METHOD(U, GetInt, S)
        .TORVO_RT_METHOD(U, SetFloat, S)
        .TORVO_RT_METHOD(U, GetFloat, S)
        .TORVO_RT_METHOD(U, SetString, S)
        .TORVO_RT_METHOD(U, GetString, S)
        .TORVO_RT_METHOD(U, SetBool, S)
        .TORVO_RT_METHOD(U, GetBool, S)
        .TORVO_RT_METHOD(U, HasKey, S)
        .TORVO_RT_METHOD(U, DeleteKey, S)
        .TORVO_RT_METHOD(U, DeleteAll, S)
        .TORVO_RT_METHOD(U, Save, S)
        .TORVO_RT_METHOD(U, Load, S)
        .TORVO_RT_METHOD(U, Reload, S);
}
