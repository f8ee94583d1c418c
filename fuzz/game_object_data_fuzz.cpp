// Applies arbitrary text as object data to a fresh small scene each time: an inactive object "Target"
// (inactive, so components the text adds do not wake) with a carousel and a timer display, a child
// "Child", and a reference list of two objects. The reader must consume the text without crashing, and
// the lists it fills must hold no more elements than the text has lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/UIBenchEngine.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "fuzz/QuietLog.h"
#include "game/GameScripts.h"
#include "game/audio/ObjectDataReader.h"
#include "game/flow/SwipeCarousel.h"
#include "game/ui/level/LevelTimerDisplay.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
constexpr size_t kMaxInput = 256 * 1024;

rt::List<TE::Object*>* g_references = nullptr;

void RegisterNoClasses() {}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    game::InstallGameScripts();
    uibench::StartEngine("ObjectDataFuzz", &RegisterNoClasses);
    fuzz::QuietEngineLog();
    g_references = rt::NewObject<rt::List<TE::Object*>>();
    rt::GCHandleNew(g_references);
    g_references->Add(rt::NewObject<TE::GameObject>(rt::StringNew("First")));
    g_references->Add(rt::NewObject<TE::GameObject>(rt::StringNew("Second")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    rt::Frame frame;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto* target = rt::NewObject<TE::GameObject>(rt::StringNew("Target"));
    target->SetActive(false);
    auto* carousel = target->AddComponent<SwipeCarousel>();
    auto* timer = target->AddComponent<LevelTimerDisplay>();
    auto* child = rt::NewObject<TE::GameObject>(rt::StringNew("Child"));
    child->get_transform()->SetParent(target->get_transform());
    objectdata::ObjectDataReaderContext context(text, g_references);
    objectdata::Apply(target, context);
    size_t lines = 1;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    if ((carousel->m_items != nullptr && size_t(carousel->m_items->get_Count()) > lines) ||
        (timer->m_timeLimits != nullptr && size_t(timer->m_timeLimits->get_Count()) > lines))
        std::abort();
    TE::Object::DestroyImmediate(target);
    return 0;
}
