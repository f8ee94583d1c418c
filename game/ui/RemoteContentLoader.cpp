/*
 * Fetches a named file, deciphers it and reports through one of two callbacks. Load waits for the
 * online services if they are not ready, then Start reads the shipped copy at once or asks the
 * asset service, whose answer arrives in one of two lambdas. The outcomes all pass through Succeed
 * or Fail, which read the stored callbacks at that moment, so a newer Load or a Reset also affects
 * a request already under way.
 */
#include "game/ui/RemoteContentLoader.h"

#include <fstream>
#include <iterator>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Resources.h"
#include "game/core/GameConstants.h"
#include "game/core/SaveCipher.h"
#include "game/flow/ItemCatalog.h"
#include "game/services/Assets.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Files.h"

void RemoteContentLoader::Ctor(rt::String* name, rt::String* keyText)
{
    m_name = name;
    m_keyText = keyText;
}

void RemoteContentLoader::Load(RemoteContentCallback* onSuccess, GameAction* onFailure)
{
    // Stored before Start, which can answer before it returns when there is no asset service.
    m_onSuccess = onSuccess;
    m_onFailure = onFailure;
    if (OnlineServicesManager::get_IsInitialized())
    {
        Start();
        return;
    }
    // A second Load during the wait only swaps the callbacks; subscribing again would run Start
    // twice.
    if (m_waitingForServices == nullptr)
    {
        m_waitingForServices = rt::NewDelegate<GameAction, &RemoteContentLoader::Start>(this);
        OnlineServicesManager::add_ServicesReady(m_waitingForServices);
    }
}

// Cancels neither the wait nor a running request; their answer merely finds no callback to call.
void RemoteContentLoader::Reset()
{
    m_onSuccess = nullptr;
    m_onFailure = nullptr;
}

void RemoteContentLoader::Start()
{
    if (m_waitingForServices != nullptr)
    {
        OnlineServicesManager::remove_ServicesReady(m_waitingForServices);
        // Cleared so that a later Load can wait again.
        m_waitingForServices = nullptr;
    }
    game::Assets* assets = OnlineServicesManager::get_Assets();
    if (assets == nullptr)
    {
        // No asset service: the copy the game ships, the text asset named after the file.
        auto* asset = TorvoEngine::Resources::Load<TorvoEngine::TextAsset>(rt::Path::GetFileNameWithoutExtension(m_name));
        // The shipped copy is handed on as it is, without deciphering, unlike a file from the
        // service.
        if (TorvoEngine::Object::op_Implicit(asset))
            Succeed(asset->get_text());
        else
            Fail();
        return;
    }
    // The service answers in a later pump: the loader is held until then.
    const uint32_t handle = rt::GCHandleNew(this);
    const std::string name = rt::StringToUtf8(m_name);
    assets->load(
        {name},
        [handle, name](const std::map<std::string, std::string>& files)
        {
            auto* loader = static_cast<RemoteContentLoader*>(rt::GCHandleGetTarget(handle));
            rt::GCHandleFree(handle);
            const auto it = files.find(name);
            // A name absent from the answer gives an empty path, which does not open and so ends
            // in Fail like an unreadable file.
            std::ifstream in(it != files.end() ? it->second : std::string(), std::ios::binary);
            if (loader == nullptr)
                return;
            if (!in)
            {
                loader->Fail();
                return;
            }
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // An empty file is a success with empty text and skips the cipher, while a file with
            // bytes that deciphers to nothing fails below.
            if (bytes.empty())
            {
                loader->Succeed(rt::StringEmpty());
                return;
            }
            auto* data = rt::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
            std::copy(bytes.begin(), bytes.end(), data->Data());
            rt::String* text = nullptr;
            // Caught here so that a decoding error becomes a failed load and does not escape into
            // the service's callback.
            try
            {
                text = EncryptedTextReader::DecodeBytes(rt::NewObject<SaveCipher>(loader->m_keyText), data);
            }
            catch (const rt::ManagedException&)
            {
                text = nullptr;
            }
            // A file that does not decipher (wrong key, damaged bytes) is a failed load.
            if (text == nullptr || text->m_length == 0)
                loader->Fail();
            else
                loader->Succeed(text);
        },
        [handle](const game::Assets::Names&, const game::Assets::Names&)
        {
            auto* loader = static_cast<RemoteContentLoader*>(rt::GCHandleGetTarget(handle));
            rt::GCHandleFree(handle);
            if (loader != nullptr)
                loader->Fail();
        },
        nullptr);
}

// The callback stays stored after the answer, until the next Load or Reset.
void RemoteContentLoader::Succeed(rt::String* text)
{
    if (RemoteContentCallback* callback = m_onSuccess)
        callback->Invoke(text);
}

void RemoteContentLoader::Fail()
{
    if (GameAction* callback = m_onFailure)
        callback->Invoke();
}

void RemoteContentLoader::RegisterClass(rt::Image* image)
{
    using R = RemoteContentLoader;
    constexpr uint32_t Priv = rt::FieldAttr::Private;
    // The callback's delegate type is registered ahead of the class whose field and Load method
    // use it.
    rt::RegisterDelegate<RemoteContentCallback>(image, game::kGameNamespace, "RemoteContentCallback");
    rt::ClassBuilder<R>(image, game::kGameNamespace, "RemoteContentLoader", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_name, Priv)
        .TORVO_RT_FIELD(R, m_keyText, Priv)
        .TORVO_RT_FIELD(R, m_onSuccess, Priv)
        .TORVO_RT_FIELD(R, m_onFailure, Priv)
        .TORVO_RT_FIELD(R, m_waitingForServices, Priv)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Load)
        .TORVO_RT_METHOD(R, Reset)
        .TORVO_RT_METHOD(R, Start);
}
