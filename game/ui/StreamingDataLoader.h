// The game's data-file loader, as far as the item catalog and the configuration need it: created
// with a file name and a cipher pass phrase, started with a success callback taking the decoded text
// and a failure callback. The file is the enciphered data-file format in the persistent data folder;
// without a readable copy there, the built-in copy is the text asset the game ships under the file's
// name without its extension. The callback runs before Start returns.
#pragma once

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Resources.h"
#include "game/core/GameConstants.h"
#include "game/core/SaveCipher.h"
#include "game/flow/ItemCatalog.h"
#include "game/liveops/DeviceInfo.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/lib/Files.h"

struct StreamingTextCallback : rt::TypedDelegate<void(rt::String*)>
{
};
struct StreamingFailureCallback : rt::TypedDelegate<void()>
{
};

struct StreamingDataLoader : rt::Object
{
    rt::String* m_fileName;
    rt::String* m_passPhrase;

    void Ctor(rt::String* fileName, rt::String* passPhrase)
    {
        m_fileName = fileName;
        m_passPhrase = passPhrase;
    }
    void Start(StreamingTextCallback* onLoaded, StreamingFailureCallback* onFailed)
    {
        rt::String* path = rt::Path::Combine(DeviceInfo::get_PersistentDataPath(), m_fileName);
        rt::String* text = nullptr;
        if (rt::File::Exists(path))
        {
            try
            {
                text = EncryptedTextReader::DecodeBytes(rt::NewObject<SaveCipher>(m_passPhrase),
                                                        rt::File::ReadAllBytes(path));
            }
            catch (const rt::ManagedException&)
            {
                text = nullptr;
            }
        }
        if (text == nullptr || text->m_length == 0)
            text = BuiltInCopy();
        if (text != nullptr && text->m_length > 0)
        {
            if (onLoaded)
                onLoaded->Invoke(text);
        }
        else if (onFailed)
            onFailed->Invoke();
    }

    // The text of the shipped text asset named after the file (null when the game ships none).
    rt::String* BuiltInCopy()
    {
        rt::String* name = rt::Path::GetFileNameWithoutExtension(m_fileName);
        auto* asset = TorvoEngine::Resources::Load<TorvoEngine::TextAsset>(name);
        return TorvoEngine::Object::op_Implicit(asset) ? asset->get_text() : nullptr;
    }

    static void RegisterClass(rt::Image* image)
    {
        rt::RegisterDelegate<StreamingTextCallback>(image, game::kGameNamespace, "StreamingTextCallback");
        rt::RegisterDelegate<StreamingFailureCallback>(image, game::kGameNamespace,
                                                       "StreamingFailureCallback");
        rt::ClassBuilder<StreamingDataLoader>(image, game::kGameNamespace, "StreamingDataLoader",
                                              rt::TypeAttr::Public)
            .field("m_fileName", &StreamingDataLoader::m_fileName, rt::FieldAttr::Private)
            .field("m_passPhrase", &StreamingDataLoader::m_passPhrase, rt::FieldAttr::Private)
            .constructor<&StreamingDataLoader::Ctor>()
            .method<&StreamingDataLoader::Start>("Start");
    }
};
