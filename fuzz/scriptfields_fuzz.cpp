// Reads arbitrary bytes as the script fields of a script object of every field kind. The first byte
// picks the reader: streamed, byte-swapped streamed, or by the class's type tree (plain or swapped);
// the rest is the object's stored data.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "engine/objects/GameObject.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/serialization/tests/FieldTestSupport.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/TransferFlags.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/QuietLog.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
TypeTree* g_tree = nullptr;
TypeTree* g_cycleTree = nullptr;
// One plan cache per class, as a script cache keeps one.
FieldTransferPlanCache* g_allKindsCache = nullptr;
FieldTransferPlanCache* g_cycleCache = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({ftest::RegisterFieldTestEngineClasses});

    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    ftest::RegisterFieldTestClasses();
    InstallScriptingBridge();
    ftest::ConnectFieldTestWrappers();
    SetFieldSerializationClasses(ftest::MakeFieldTestClasses());
    RegisterDefaultSafeBinaryConversions();
    fuzz::QuietEngineLog();

    g_tree = new TypeTree();
    ftest::GenerateFieldTree(nullptr, rt::ClassOf<ftest::AllKinds>(), *g_tree);
    g_cycleTree = new TypeTree();
    ftest::GenerateFieldTree(nullptr, rt::ClassOf<ftest::CycleRoot>(), *g_cycleTree);
    g_allKindsCache = new FieldTransferPlanCache();
    g_cycleCache = new FieldTransferPlanCache();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    ftest::Bytes bytes;
    bytes.assign(data + 1, data + size);
    const bool cycle = (mode & 0x10) != 0;
    rt::Object* object = cycle ? static_cast<rt::Object*>(rt::NewObject<ftest::CycleRoot>())
                               : static_cast<rt::Object*>(rt::NewObject<ftest::AllKinds>());
    FieldTransferPlanCache* cache = cycle ? g_cycleCache : g_allKindsCache;
    switch (mode & 3)
    {
    case 0:
        ftest::ReadFields(bytes, object, 0, cache);
        break;
    case 1:
        ftest::ReadFieldsSwapped(bytes, object, 0);
        break;
    case 2:
        ftest::SafeReadFields(cycle ? *g_cycleTree : *g_tree, bytes, object, 0);
        break;
    default:
        ftest::SafeReadFields(cycle ? *g_cycleTree : *g_tree, bytes, object, TransferSwapBytes);
        break;
    }
    // What was read is written again: every reader must leave a consistent object.
    ftest::WriteFields(object, 0, cache);
    // Wrappers free their native values in finalizers, which here run only when asked: every few inputs
    // a collection runs them, so the values of dead wrappers are freed while the fuzzer runs.
    static int s_inputs = 0;
    if (++s_inputs % 64 == 0)
        rt::GCWaitForPendingFinalizers();
    return 0;
}
