// Reads arbitrary bytes as a procedural-texture package, links every output of two instances of it and
// computes them through a handle at a small output size; also hands the bytes to a handle as linked data.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/proctex/ProcTex.h"

namespace
{
constexpr size_t kMaxInput = 1024 * 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    std::unique_ptr<proctex::Handle> raw;
    proctex::Handle::Create(data, size, raw);
    proctex::Package package;
    if (proctex::ReadPackage(data, size, package) != proctex::kOk)
        return 0;
    proctex::Linker linker;
    if (linker.PushAssembly(data, size) != proctex::kOk || linker.PushAssembly(data, size) != proctex::kOk)
        return 0;
    linker.StartSelection();
    for (const proctex::PackageGraph& graph : package.graphs)
        for (const proctex::PackageOutput& output : graph.outputs)
            linker.SelectOutput(output.uid);
    const uint8_t* linked = nullptr;
    size_t linkedSize = 0;
    if (linker.Link(linked, linkedSize) != proctex::kOk)
        return 0;
    std::unique_ptr<proctex::Handle> handle;
    if (proctex::Handle::Create(linked, linkedSize, handle) != proctex::kOk)
        return 0;
    // Keep the outputs small: every size input is pushed as 16 x 16.
    for (uint32_t i = 0; i < handle->GetInputCount(); ++i)
    {
        proctex::InputDesc desc;
        handle->GetInputDesc(i, desc);
        const int32_t small[4] = {4, 4, 0, 0};
        if (desc.name == "$outputsize")
            handle->PushInput(0, i, desc.type, small);
    }
    size_t outputs = 0;
    for (const proctex::PackageGraph& graph : package.graphs)
        for (const proctex::PackageOutput& output : graph.outputs)
            if (outputs++ < 8)
                handle->PushOutputs(2, &output.uid, 1);
    handle->Compute([](proctex::OutputResult&) {});
    handle->EndPush();
    return 0;
}
