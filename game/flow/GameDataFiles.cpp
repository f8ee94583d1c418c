/*
 * Turns layouts and ghosts into files and back. A layout goes from XML to UTF-8 bytes, through the
 * shared cipher and into a file named by a hash; loading runs the same steps backwards, while
 * shipped layout assets skip the cipher. Ghosts are serialized straight to XML under an escaped
 * form of their own name. Both kinds of save end in WriteFileReplacing and let errors reach the
 * caller, whereas the loads catch managed exceptions from reading and parsing, log them and return
 * a new object.
 */
#include "game/flow/GameDataFiles.h"

#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/core/PersistenceConstants.h"
#include "game/core/SaveCipher.h"
#include "game/flow/FlowConstants.h"
#include "game/liveops/DeviceInfo.h"
#include "game/vehicle/GhostPlayer.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Files.h"
#include "platform/runtime/lib/Text.h"
#include "platform/runtime/lib/XmlSerialization.h"

namespace
{
// A null string becomes an empty one, so a log line can be built even when no path was worked out.
std::string Utf8(rt::String* text)
{
    return text ? rt::StringToUtf8(text) : std::string();
}
std::string Reason(const rt::ManagedException& e)
{
    return std::string(rt::ClassGetName(e.GetClass())) + ": " + e.Message();
}
rt::XmlSerializer* GhostSerializer()
{
    return rt::XmlSerializer::Create(rt::ClassOf<GhostPlayer>());
}
void LogLoad(const char* what, rt::String* path, const std::string& reason)
{
    TorvoEngine::Debug::LogWarning(rt::StringNew(
        (std::string(what) + " " + Utf8(path) + " could not be read (" + reason + "); it loads empty.")
            .c_str()));
}
} // namespace

namespace game
{
// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes. "a b" gives
// "a%20b" and ".." gives "%2E.". Since '%' is itself escaped, two different names cannot end up
// with the same file name.
std::string SafeFileNameComponent(const std::string& name)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < name.size(); ++i)
    {
        const char c = name[i];
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '_' || c == '-' || (c == '.' && i > 0);
        if (safe)
            out += c;
        else
        {
            // Where char is signed, a byte above 0x7F would be negative and index before the digit
            // table; the unsigned form keeps both halves within 0 to 15.
            const auto b = static_cast<unsigned char>(c);
            out += {'%', digits[b >> 4], digits[b & 15]};
        }
    }
    return out;
}

void WriteFileReplacing(rt::String* path, rt::Array<uint8_t>* bytes)
{
    // Through a temporary of this save's own: two saves of one file never write the same temporary.
    rt::File::WriteAllBytesDurable(path, bytes, nullptr);
}
} // namespace game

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
        // The separator goes before each byte but the first. With one separator character a byte
        // takes three characters, so the cut at 30 ends just after the tenth separator and 20
        // digits remain.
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
        // Matching the whole separator works for any length but zero: an empty one would match
        // everywhere without moving on.
        if (text.compare(at, separator.size(), separator) == 0)
            at += separator.size();
        else
            out += text[at++];
    }
    return rt::StringNew((out + game::kLayoutExtension).c_str());
}

// The pass phrase is read once, when the cipher is made. Setting s_passPhrase later has no effect
// while s_cipher is set, so it must be in place before the first layout is saved or loaded.
SaveCipher* GameDataFiles::get_Cipher()
{
    if (s_cipher == nullptr)
        s_cipher =
            rt::NewObject<SaveCipher>(s_passPhrase ? s_passPhrase : rt::StringNew(game::kLayoutPassPhrase));
    return s_cipher;
}

rt::String* GameDataFiles::LayoutFolder()
{
    return rt::Path::Combine(DeviceInfo::get_PersistentDataPath(), rt::StringNew(game::kLayoutFolder));
}

rt::String* GameDataFiles::LayoutPath(rt::String* name)
{
    return rt::Path::Combine(LayoutFolder(), HashedFileName(name));
}

// The XML, the cipher text and the path are all ready before the disk is touched, so a failure in
// those steps leaves the old file as it was.
void GameDataFiles::SaveLayout(rt::String* name, ContraptionDataset* layout)
{
    rt::Array<uint8_t>* plain = rt::Encoding::get_UTF8NoBom()->GetBytes(TorvoEngine::Deref(layout)->ToXml());
    rt::Array<uint8_t>* cipher = get_Cipher()->Encrypt(plain);
    rt::String* path = LayoutPath(name);
    // The folder has to exist before the write, because the temporary file is created beside the
    // target.
    rt::Directory::CreateDirectory(LayoutFolder());
    game::WriteFileReplacing(path, cipher);
}

ContraptionDataset* GameDataFiles::LoadLayout(rt::String* name)
{
    // The path is worked out before the try block, so a null name raises to the caller and does
    // not count as a damaged file.
    rt::String* path = LayoutPath(name);
    // A layout that was not saved yet is a normal case and gives an empty one without a log line.
    if (!rt::File::Exists(path))
        return rt::NewObject<ContraptionDataset>();
    try
    {
        rt::Array<uint8_t>* plain = get_Cipher()->Decrypt(rt::File::ReadAllBytes(path), 0);
        // Decrypt can report failure by a null result as well as by an exception; both ways end in
        // a log line and an empty layout.
        if (plain != nullptr)
            return ContraptionDataset::FromXml(rt::Encoding::get_UTF8()->GetString(plain));
        LogLoad("The layout file", path, "it does not decipher");
    }
    catch (const rt::ManagedException& e)
    {
        LogLoad("The layout file", path, Reason(e));
    }
    return rt::NewObject<ContraptionDataset>();
}

// Assets hold plain UTF-8 XML, so their bytes go to the parser without the cipher.
ContraptionDataset* GameDataFiles::LoadLayoutFromAsset(TorvoEngine::TextAsset* asset)
{
    if (TorvoEngine::Object::RtIsNull(asset))
    {
        TorvoEngine::Debug::LogWarning(rt::StringNew("The layout asset is missing; it loads empty."));
        return rt::NewObject<ContraptionDataset>();
    }
    try
    {
        return ContraptionDataset::FromXml(rt::Encoding::get_UTF8()->GetString(asset->get_bytes()));
    }
    catch (const rt::ManagedException& e)
    {
        LogLoad("The layout asset", asset->get_name(), Reason(e));
    }
    return rt::NewObject<ContraptionDataset>();
}

rt::String* GameDataFiles::GhostPath(rt::String* name)
{
    if (name == nullptr)
        rt::RaiseArgumentNullException("name");
    const std::string file = game::SafeFileNameComponent(Utf8(name));
    rt::String* folder = DeviceInfo::get_PersistentDataPath();
    // An empty name becomes "%". No other name can produce that, because an escape has two digits
    // after its '%'.
    rt::String* path = rt::Path::Combine(folder, rt::StringNew(file.empty() ? "%" : file.c_str()));
    // The encoded name is one component; the check keeps any path outside the folder out.
    rt::String* inside =
        rt::Path::GetDirectoryName(rt::Path::GetFullPath(rt::Path::Combine(folder, rt::StringNew("x"))));
    // Both folders pass through GetFullPath and GetDirectoryName, so they are compared in the same
    // normalized form. The file "x" is not created; it just supplies the persistent folder in that
    // form.
    if (!rt::StringEquals(rt::Path::GetDirectoryName(rt::Path::GetFullPath(path)), inside))
        rt::RaiseArgumentException("name", "The ghost name %s names no file in the persistent folder.",
                                   Utf8(name).c_str());
    return path;
}

void GameDataFiles::SaveGhost(rt::String* name, GhostPlayer* ghost)
{
    // The serializer's text without a byte-order mark: the form ghost files have always had.
    rt::Array<uint8_t>* bytes = rt::Encoding::get_UTF8()->GetBytes(GhostSerializer()->SerializeToText(TorvoEngine::Deref(ghost)));
    game::WriteFileReplacing(GhostPath(name), bytes);
}

// GhostPath is called inside the try block, so a null or rejected name also gives an empty ghost,
// unlike in LoadLayout.
GhostPlayer* GameDataFiles::LoadGhost(rt::String* name)
{
    // Declared outside the try block for the handler's log line; it is still null there if
    // GhostPath raised.
    rt::String* path = nullptr;
    try
    {
        path = GhostPath(name);
        if (!rt::File::Exists(path))
            return rt::NewObject<GhostPlayer>();
        std::string reason;
        rt::Object* read = GhostSerializer()->DeserializeOrEmpty(rt::File::ReadAllBytes(path), &reason);
        // The object read is used only when no reason was given; otherwise it is dropped for a new
        // ghost, so that a partly read one does not get out.
        if (reason.empty())
            return static_cast<GhostPlayer*>(read);
        LogLoad("The ghost file", path, reason);
        return rt::NewObject<GhostPlayer>();
    }
    catch (const rt::ManagedException& e)
    {
        LogLoad("The ghost file", path, Reason(e));
    }
    return rt::NewObject<GhostPlayer>();
}

void GameDataFiles::RegisterClass(rt::Image* image)
{
    using D = GameDataFiles;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<D>(image, game::kGameNamespace, "GameDataFiles",
                        rt::TypeAttr::Public | rt::TypeAttr::Abstract)
        .TORVO_RT_STATIC_FIELD(D, s_cipher, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(D, HashedFileName, S)
        .TORVO_RT_STATIC_FIELD(D, s_passPhrase, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(D, get_Cipher, S)
        .TORVO_RT_METHOD(D, LayoutFolder, S)
        .TORVO_RT_METHOD(D, LayoutPath, S)
        .TORVO_RT_METHOD(D, SaveLayout, S)
        .TORVO_RT_METHOD(D, LoadLayout, S)
        .TORVO_RT_METHOD(D, LoadLayoutFromAsset, S)
        .TORVO_RT_METHOD(D, GhostPath, S)
        .TORVO_RT_METHOD(D, SaveGhost, S)
        .TORVO_RT_METHOD(D, LoadGhost, S);
}
