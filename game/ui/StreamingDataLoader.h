// The game's data-file loader, as far as the item catalog needs it: created with a file name and a
// cipher pass phrase, started with a success callback taking the decoded text and a failure
// callback. The file is the enciphered data-file format in the persistent data folder; the
// callback runs before Start returns.
#pragma once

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
        if (text != nullptr && text->m_length > 0)
        {
            if (onLoaded)
                onLoaded->Invoke(text);
        }
        else if (onFailed)
            onFailed->Invoke();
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
