/*
 * Connects the script-side preference calls to the PlayerPrefs functions, turning script strings
 * into UTF-8 on the way in and the resulting text back into a script string on the way out.
 * InstallPlayerPrefsBindings only queues the registration; the internal calls are bound when the
 * queued function runs.
 */
#include "Classes/PlayerPrefsBindings.h"

#include <mutex>
#include <string>

#include "Classes/PlayerPrefs.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace icall = TorvoEngine::icall;
using icall::Id;

// A null script string reaches the store as the empty string.
bool TrySetInt(rt::String* key, int32_t value)
{
    return PlayerPrefs::SetInt(rt::StringToUtf8(key).c_str(), value);
}

bool TrySetSetString(rt::String* key, rt::String* value)
{
    // Both temporary strings live until the end of this statement, so the two pointers stay valid
    // during the call.
    return PlayerPrefs::SetString(rt::StringToUtf8(key).c_str(), rt::StringToUtf8(value).c_str());
}

int32_t GetInt(rt::String* key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(rt::StringToUtf8(key).c_str(), defaultValue);
}

rt::String* GetString(rt::String* key, rt::String* defaultValue)
{
    const std::string text =
        PlayerPrefs::GetString(rt::StringToUtf8(key).c_str(), rt::StringToUtf8(defaultValue).c_str());
    return rt::StringNewWithLength(text.data(), text.size());
}

void DeleteAll()
{
    PlayerPrefs::DeleteAll();
}
} // namespace

void RegisterPlayerPrefsBindings()
{
    icall::Register<Id::PlayerPrefs_TrySetInt>(&TrySetInt);
    icall::Register<Id::PlayerPrefs_TrySetSetString>(&TrySetSetString);
    icall::Register<Id::PlayerPrefs_GetInt>(&GetInt);
    icall::Register<Id::PlayerPrefs_GetString>(&GetString);
    icall::Register<Id::PlayerPrefs_DeleteAll>(&DeleteAll);
}

void InstallPlayerPrefsBindings()
{
    // The flag lets repeated installs, also from several threads, add the list just once.
    static std::once_flag once;
    std::call_once(once, [] { AddInternalCallRegistrationList(&RegisterPlayerPrefsBindings); });
}
