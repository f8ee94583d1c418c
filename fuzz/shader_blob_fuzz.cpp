// Reads arbitrary bytes as a Shader record, then asks for every sub-program of its blob and reads each
// found record as a binary sub-program. Bad data must leave an empty blob or records inside it.
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/scripting/TextAsset.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/shaders/GpuProgramParameters.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "fuzz/EngineObjects.h"

namespace
{
constexpr size_t kMaxInput = 256 * 1024;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterTextAssetClassCallbacks, RegisterGameManagerClassCallbacks, RegisterShadersClassCallbacks});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    Shader* shader = CreateObjectOfClass<Shader>();
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    shader->TransferStreamRead(reader);
    reader.GetCachedReader().EndReading();
    // The record is not parsed (no parser here): the blob stays for the index walk.
    const std::vector<uint8_t>& blob = shader->GetSubProgramBlob();
    for (uint32_t i = 0; i < 64; ++i)
    {
        const uint8_t* record = nullptr;
        size_t length = 0;
        if (!shader->GetSubProgramData(i, record, length))
            continue;
        if (record < blob.data() || record + length > blob.data() + blob.size())
            __builtin_trap();
        GpuProgramParameters parameters;
        GpuProgramBlobProgram program;
        parameters.ReadBlob(record, length, program);
    }
    DestroyObject(shader);
    return 0;
}
