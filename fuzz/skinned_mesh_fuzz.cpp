// Reads arbitrary bytes as a skinned mesh and its renderer, then skins once. Layout: a mode byte (bits 0-1
// the reader: streamed, byte-swapped streamed, type tree plain or swapped), eight blend-shape weights of
// one byte each, a 32-bit little-endian length of the mesh record, the mesh record, and the renderer
// record in the rest. The renderer gets one bone transform per bind pose (at most 64), moved by the
// weights' bytes, before it skins.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshSkinning.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/meshes/SkinnedMeshRenderer.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/QuietLog.h"
#include "fuzz/RecordReaders.h"

namespace
{
constexpr size_t kMaxInput = 512 * 1024;
constexpr size_t kHeader = 1 + 8 + 4;
constexpr int32_t kMaxBones = 64;
TypeTree* g_meshTree = nullptr;
TypeTree* g_rendererTree = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects(
        {RegisterTransformClassCallbacks, RegisterMeshClassCallbacks, RegisterMeshesClassCallbacks});
    RegisterDefaultSafeBinaryConversions();
    fuzz::QuietEngineLog();
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    g_meshTree = new TypeTree();
    GenerateTypeTree(*mesh, "Mesh", *g_meshTree);
    DestroyObject(mesh);
    SkinnedMeshRenderer* renderer = CreateObjectOfClass<SkinnedMeshRenderer>();
    g_rendererTree = new TypeTree();
    GenerateTypeTree(*renderer, "SkinnedMeshRenderer", *g_rendererTree);
    DestroyObject(renderer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t* weights = data + 1;
    uint32_t meshSize;
    std::memcpy(&meshSize, data + 9, 4);
    if (meshSize > size - kHeader)
        return 0;
    const uint8_t* meshBytes = data + kHeader;
    const uint8_t* rendererBytes = meshBytes + meshSize;
    const size_t rendererSize = size - kHeader - meshSize;

    Mesh* mesh = CreateObjectOfClass<Mesh>();
    fuzz::ReadRecord(*mesh, *g_meshTree, mode, meshBytes, meshSize);
    if (const char* fault = mesh->CheckLoadedData())
    {
        std::fprintf(stderr, "a read left data the load check refuses: %s\n", fault);
        __builtin_trap();
    }
    SkinnedMeshRenderer* renderer = CreateObjectOfClass<SkinnedMeshRenderer>();
    fuzz::ReadRecord(*renderer, *g_rendererTree, mode, rendererBytes, rendererSize);

    renderer->SetMesh(mesh->GetInstanceID());
    const int32_t bindPoses = static_cast<int32_t>(mesh->GetSharedData().m_BindPose.size());
    std::vector<Transform*> bones;
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < bindPoses && i < kMaxBones; ++i)
    {
        Transform* bone = CreateObjectOfClass<Transform>();
        bone->SetLocalPosition(Vector3f(weights[i % 8] * 0.01f, static_cast<float>(i), 0));
        bones.push_back(bone);
        ids.push_back(bone->GetInstanceID());
    }
    renderer->SetBones(ids);
    for (int32_t c = 0; c < 8 && c < renderer->GetBlendShapeChannelCount(); ++c)
        renderer->SetBlendShapeWeight(c, weights[c] * 0.5f);
    renderer->SkinImmediately();
    const dynamic_array<uint8_t>& skinned = renderer->GetSkinnedVertices();
    if (!skinned.empty() &&
        skinned.size() != static_cast<size_t>(mesh->GetVertexCount()) * renderer->GetSkinnedStride())
    {
        std::fprintf(stderr,
                     "the skinned vertices (%zu bytes) do not match the mesh (%u vertices of %u bytes)\n",
                     skinned.size(), mesh->GetVertexCount(), renderer->GetSkinnedStride());
        __builtin_trap();
    }
    DestroyObject(renderer);
    for (Transform* bone : bones)
        DestroyObject(bone);
    DestroyObject(mesh);
    return 0;
}
