#include "game/flow/GameDataFiles.h"

#include <string>

#include "game/core/GameConstants.h"
#include "game/core/SaveCipher.h"
#include "game/flow/FlowConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Encoding.h"

rt::String* GameDataFiles::HashedFileName(rt::String* name)
{
    if (name == nullptr)
        rt::RaiseArgumentNullException("name");
    rt::Array<uint8_t>* digest = SaveCipher::ComputeHash(rt::Encoding::get_UTF8NoBom()->GetBytes(name));
    // The digest's text form "AB-CD-...", cut to its first 30 characters (ten bytes with their
    // separators), with the separators removed.
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (int32_t i = 0; i < digest->Length(); ++i)
    {
        if (i > 0)
            text += game::kHashedNameSeparator;
        text += digits[digest->Data()[i] >> 4];
        text += digits[digest->Data()[i] & 15];
    }
    text.resize(30);
    std::string out;
    const std::string separator = game::kHashedNameSeparator;
    for (size_t at = 0; at < text.size();)
    {
        if (text.compare(at, separator.size(), separator) == 0)
            at += separator.size();
        else
            out += text[at++];
    }
    return rt::StringNew((out + game::kLayoutExtension).c_str());
}

SaveCipher* GameDataFiles::get_Cipher()
{
    if (s_cipher == nullptr)
        s_cipher = rt::NewObject<SaveCipher>(rt::StringNew(game::kLayoutPassPhrase));
    return s_cipher;
}

void GameDataFiles::RegisterClass(rt::Image* image)
{
    using D = GameDataFiles;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<D>(image, game::kGameNamespace, "GameDataFiles", rt::TypeAttr::Public | rt::TypeAttr::Abstract)
        .staticField("s_cipher", &D::s_cipher, rt::FieldAttr::Private)
        .method<&D::HashedFileName>("HashedFileName", S)
        .method<&D::get_Cipher>("get_Cipher", S);
}
