// Reads arbitrary bytes as a texture record. The first byte picks the reader (bits 0-1: streamed,
// byte-swapped streamed, type tree, swapped type tree) and the kind (bits 2-4: Texture2D, Cubemap,
// Texture2DArray, Texture3D, RenderTexture); the rest is the record. A read either keeps pixel data that
// holds every byte its sizes describe, or none; the pixels are then read back through the texture.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/NamedObject.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/TransferFlags.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureVolume.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/QuietLog.h"

namespace
{
constexpr size_t kMaxInput = 256 * 1024;
constexpr int kKinds = 5;
// The position in this table is the kind number. kClassNames and g_trees share it, and Check
// branches on it (0 and 1 as Texture2D, 2 and 3 as volumes), so the three must change together.
const int32_t kClassIDs[kKinds] = {Texture2D::kClassID, Cubemap::kClassID, Texture2DArray::kClassID,
                                   Texture3D::kClassID, RenderTexture::kClassID};
const char* const kClassNames[kKinds] = {"Texture2D", "Cubemap", "Texture2DArray", "Texture3D",
                                         "RenderTexture"};
// Filled once in LLVMFuzzerInitialize and then shared by every input. Reader modes 2 and 3 take
// their record layout from here.
TypeTree* g_trees[kKinds] = {};

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

// Kind 4 matches neither branch, so a RenderTexture record is only read and destroyed.
void Check(Object* object, int kind)
{
    if (kind <= 1)
    {
        Texture2D* t = static_cast<Texture2D*>(object);
        SharedTextureData* d = t->GetSharedData();
        // Having no pixels is an accepted result of a read; only pixels that were kept are
        // measured.
        if (d == nullptr || d->GetBuffer().empty())
            return;
        // The multiplication is done in 64 bits so that a large product cannot wrap to a small
        // one: an image size of 0x40000000 with 6 images gives 0x180000000, which 32 bits would
        // cut to 0x80000000.
        const uint64_t need = (uint64_t)(uint32_t)d->GetImageSize() * (uint64_t)d->GetImageCount();
        // The buffer must hold all images, and their total must cover at least one mip chain. With
        // an image size of 100 and 6 images, need is 600, so a 599-byte buffer fails, and so does
        // a chain of 601 bytes.
        if (d->GetBuffer().size() < need ||
            need < CalculateMipChainSize(d->GetWidth(), d->GetHeight(), d->GetFormat(), d->GetMipCount()))
            Fail("a texture kept pixels shorter than its sizes");
        // Asks for the last mip of the last image, the indices where sizes that disagree with the
        // data would show.
        ColorRGBA32 px[4];
        t->GetPixelsAsColor32(0, 0, 1, 1, d->GetMipCount() - 1, px, d->GetImageCount() - 1);
        t->RebuildMipMap();
    }
    else if (kind <= 3)
    {
        TextureVolumeBase* v = static_cast<TextureVolumeBase*>(object);
        if (v->GetImageData() == nullptr)
            return;
        const uint64_t bpp = (uint64_t)GetBytesFromTextureFormat(v->GetTextureFormat());
        if ((uint64_t)v->GetDataWidth() * v->GetDataHeight() * bpp > v->GetImageDataSize())
            Fail("a volume kept a block shorter than its first slice");
        v->RebuildMipMap();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterTextureClassCallbacks});
    RegisterDefaultSafeBinaryConversions();
    fuzz::QuietEngineLog();
    for (int k = 0; k < kKinds; ++k)
    {
        // A temporary object of each class is enough to generate its tree, which stays after the
        // object is destroyed.
        Object* object = Object::CreateByClassId(kClassIDs[k], 0, kMemBaseObject, kRegisterNow);
        g_trees[k] = new TypeTree();
        GenerateTypeTree(*object, kClassNames[k], *g_trees[k]);
        DestroyObject(object);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    // Three bits give 0 to 7, and the modulo folds 5, 6 and 7 onto 0, 1 and 2. A first byte of
    // 0x17 has low bits 3 and kind 5, so it reads a Texture2D through the swapped type tree.
    const int kind = ((mode >> 2) & 7) % kKinds;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    Object* object = Object::CreateByClassId(kClassIDs[kind], 0, kMemBaseObject, kRegisterNow);
    object->Reset();
    // The cache is built over bytes, so both are declared outside the switch and outlive whichever
    // reader uses them.
    MemoryCacheReader cache(bytes);
    switch (mode & 3)
    {
    case 0:
    {
        StreamedBinaryReader reader(0, kMemDefault);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        object->TransferStreamRead(reader);
        reader.GetCachedReader().EndReading();
        break;
    }
    case 1:
    {
        StreamedBinaryReaderSwapped reader(TransferSwapBytes, kMemDefault);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        object->TransferStreamReadSwapped(reader);
        reader.GetCachedReader().EndReading();
        break;
    }
    default:
    {
        SafeBinaryReader reader((mode & 3) == 3 ? TransferSwapBytes : kNoTransferInstructionFlags,
                                kMemDefault, g_trees[kind]->Root(), 0, static_cast<int32_t>(bytes.size()),
                                &cache);
        object->TransferSafeRead(reader);
        reader.EndReading();
        break;
    }
    }
    Check(object, kind);
    DestroyObject(object);
    return 0;
}
