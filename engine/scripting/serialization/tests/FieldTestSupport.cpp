/*
 * Moves the fields of one script object through in-memory bytes: a binary write, a read in either
 * byte order, a type tree and a read matched against such a tree. All of them end in
 * TransferScriptFields and differ in the transfer object they pass. The rest creates engine
 * objects with script wrappers, which works once the asset classes are registered and then
 * connected to their script classes.
 */
#include "engine/scripting/serialization/tests/FieldTestSupport.h"

#include <cstdio>

#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/TransferFunctions.h"

TORVO_IMPLEMENT_CLASS(ftest::TextureAsset, "TextureAsset")
TORVO_IMPLEMENT_CLASS(ftest::FontAsset, "FontAsset")

namespace ftest
{
using scripting_detail::C;
using scripting_detail::O;

void RegisterFieldTestEngineClasses()
{
    RegisterClassCallbacks(TextureAsset::kClassID, &TextureAsset::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(FontAsset::kClassID, &FontAsset::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}

// Needs the script classes Texture and Font, so it has to follow RegisterFieldTestClasses.
void ConnectFieldTestWrappers()
{
    SetWrapperClassForClassID(TextureAsset::kClassID, C(rt::ClassOf<Texture>()));
    SetWrapperClassForClassID(FontAsset::kClassID, C(rt::ClassOf<Font>()));
}

template <class Asset, class Wrapper> Wrapper* NewWrapped(int32_t* instanceID)
{
    Asset* asset = CreateObjectOfClass<Asset>();
    if (instanceID != nullptr)
        *instanceID = asset->GetInstanceID();
    // The cast is unchecked. It holds because ConnectFieldTestWrappers pairs the same asset and
    // wrapper types as the two callers below.
    return reinterpret_cast<Wrapper*>(GetScriptingBridge().GetOrCreateScriptingObject(asset));
}
Texture* NewTexture(int32_t* instanceID)
{
    return NewWrapped<TextureAsset, Texture>(instanceID);
}
Font* NewFont(int32_t* instanceID)
{
    return NewWrapped<FontAsset, Font>(instanceID);
}

Bytes MakeBytes(std::initializer_list<uint8_t> bytes)
{
    Bytes out;
    out.assign(bytes.begin(), bytes.end());
    return out;
}

std::string Hex(const Bytes& bytes)
{
    std::string out;
    // Fits the longest piece exactly: a space, two digits and the terminator. The bytes 0A and FF
    // give "0A FF", and empty input gives an empty string.
    char buffer[4];
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::snprintf(buffer, sizeof(buffer), i == 0 ? "%02X" : " %02X", bytes[i]);
        out += buffer;
    }
    return out;
}

Bytes WriteFields(rt::Object* object, uint32_t flags, FieldTransferPlanCache* cache)
{
    Bytes bytes;
    MemoryCacheWriter memory(bytes);
    StreamedBinaryWriter writer(flags);
    writer.GetCachedWriter().BeginWriting(&memory);
    TransferScriptFields(writer, O(object), C(rt::ObjectGetClass(object)), cache);
    // The writer works through a cache, so writing is ended before the bytes are returned.
    writer.GetCachedWriter().EndWriting();
    return bytes;
}

// The byte order is fixed at compile time, so both public readers share this body.
template <bool kSwap>
bool ReadWith(const Bytes& bytes, rt::Object* object, uint32_t flags, FieldTransferPlanCache* cache)
{
    MemoryCacheReader memory(bytes);
    StreamedBinaryReaderT<kSwap> reader(flags);
    reader.GetCachedReader().BeginReading(&memory, 0, bytes.size());
    TransferScriptFields(reader, O(object), C(rt::ObjectGetClass(object)), cache);
    // Asked while the read is still open, before EndReading closes it.
    const bool inside = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().EndReading();
    return inside;
}

bool ReadFields(const Bytes& bytes, rt::Object* object, uint32_t flags, FieldTransferPlanCache* cache)
{
    return ReadWith<false>(bytes, object, flags, cache);
}

bool ReadFieldsSwapped(const Bytes& bytes, rt::Object* object, uint32_t flags)
{
    return ReadWith<true>(bytes, object, flags, nullptr);
}

void GenerateFieldTree(rt::Object* object, rt::Class* klass, TypeTree& tree)
{
    // Lets a caller reuse a tree without keeping nodes of an earlier class.
    tree.Clear();
    TypeTreeWriter writer(tree);
    writer.BeginTransfer("Base", rt::ClassGetName(klass), nullptr, 0);
    // The class is passed separately because the object may be null.
    TransferScriptFields(writer, O(object), C(klass), nullptr);
    writer.EndTransfer();
}

void SafeReadFields(const TypeTree& tree, const Bytes& bytes, rt::Object* object, uint32_t flags)
{
    MemoryCacheReader memory(bytes);
    SafeBinaryReader reader(flags, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &memory);
    rt::Class* klass = rt::ObjectGetClass(object);
    // If the root isn't found, the object is left untouched. EndTransfer belongs to a found root
    // only, while EndReading runs either way.
    if (reader.BeginTransfer("Base", rt::ClassGetName(klass), nullptr, true) != SafeBinaryReader::kNotFound)
    {
        TransferScriptFields(reader, O(object), C(klass), nullptr);
        reader.EndTransfer();
    }
    reader.EndReading();
}
} // namespace ftest
