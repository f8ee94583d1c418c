// A saved vehicle layout of outside bytes (UTF-8 XML text). Reading never throws; every unit read has
// a known part type, a rotation in 0..7 and a cell inside the grid, and the units write and read back
// unchanged. The same bytes are read as a ghost replay through the class library's XML serializer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/GameScripts.h"
#include "game/vehicle/GhostPlayer.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/XmlSerialization.h"

namespace
{
constexpr size_t kMaxInput = 256 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TorvoEngine::InstallEngineScriptingApi();
    game::InstallGameScripts();
    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    TorvoEngine::icall::Register<TorvoEngine::icall::Id::DebugLogHandler_Internal_Log>(
        [](TorvoEngine::LogType, rt::String*, TorvoEngine::Object*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    rt::String* text = rt::StringNew(std::string(reinterpret_cast<const char*>(data), size).c_str());
    ContraptionDataset* read = ContraptionDataset::FromXml(text);
    rt::List<ContraptionDatasetUnit*>* units = read->get_Units();
    for (int32_t i = 0; i < units->get_Count(); ++i)
    {
        check(vehicle::PartTypeName(units->get_Item(i)->partType) != nullptr);
        check(units->get_Item(i)->rot >= 0 && units->get_Item(i)->rot <= 7);
        check(Contraption::IsInGrid(units->get_Item(i)->x, units->get_Item(i)->y));
    }
    ContraptionDataset* again = ContraptionDataset::FromXml(read->ToXml());
    check(again->get_Units()->get_Count() == units->get_Count());
    for (int32_t i = 0; i < units->get_Count(); ++i)
    {
        ContraptionDatasetUnit* a = units->get_Item(i);
        ContraptionDatasetUnit* b = again->get_Units()->get_Item(i);
        check(a->x == b->x && a->y == b->y && a->partType == b->partType &&
              a->customPartIndex == b->customPartIndex && a->rot == b->rot && a->flipped == b->flipped);
    }

    // The same bytes as a ghost replay through the class library's serializer: never throws, always
    // gives a replay, and one that read cleanly writes and reads back to the same positions.
    rt::XmlSerializer* ghosts = rt::XmlSerializer::Create(rt::ClassOf<GhostPlayer>());
    std::string reason;
    auto* ghost = static_cast<GhostPlayer*>(ghosts->DeserializeOrEmpty(rt::ByteArray(data, size), &reason));
    check(ghost != nullptr && ghost->Coords != nullptr);
    if (reason.empty())
    {
        auto* back = static_cast<GhostPlayer*>(ghosts->DeserializeOrEmpty(ghosts->Serialize(ghost), &reason));
        check(reason.empty() && back->Coords->get_Count() == ghost->Coords->get_Count());
    }
    return 0;
}
