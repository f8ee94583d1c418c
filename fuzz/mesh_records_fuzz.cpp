// Reads arbitrary bytes as a mesh record. The first byte picks the reader: streamed, byte-swapped
// streamed, or by the current record's type tree (plain or swapped); the rest is the record. Every read
// ends in the load check, so what is left in the mesh must pass it, and the mesh's derived data (bounds,
// vertex ranges, bone bounds) must be computable without reading outside it.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/meshes/Mesh.h"
#include "engine/objects/DestroyObject.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/TransferFlags.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/QuietLog.h"
#include "fuzz/ReadByMode.h"

namespace
{
constexpr size_t kMaxInput = 512 * 1024;
TypeTree* g_tree = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterMeshClassCallbacks});
    RegisterDefaultSafeBinaryConversions();
    fuzz::QuietEngineLog();
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    g_tree = new TypeTree();
    GenerateTypeTree(*mesh, "Mesh", *g_tree);
    DestroyObject(mesh);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    fuzz::ReadByMode(mode, bytes, *g_tree, nullptr, [&](auto& reader) { fuzz::ReadObject(*mesh, reader); });
    if (const char* fault = mesh->CheckLoadedData())
    {
        std::fprintf(stderr, "a read left data the load check refuses: %s\n", fault);
        __builtin_trap();
    }
    mesh->RecalculateBoundsNoNotify();
    for (uint32_t i = 0; i < mesh->GetSubMeshCount(); ++i)
        mesh->RecalculateSubMeshVertexRange(i);
    mesh->GetPrimitiveCount();
    mesh->GetSkinInfluence(2);
    mesh->GetCachedBonesBounds();
    DestroyObject(mesh);
    return 0;
}
