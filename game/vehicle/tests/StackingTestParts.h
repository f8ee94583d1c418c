// Two part kinds of the tests that share a cell: a part that stacks into a holder and the holder
// that takes it.
#pragma once

#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace gametest
{
struct StackedPart : BasePart
{
    bool CanBeStackedOverride() { return true; }
};
struct HolderPart : BasePart
{
    bool AcceptsOverride() { return true; }
};

// Registers both classes once for the whole test program.
inline void RegisterStackingTestParts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    rt::Image* image = rt::ImageGetOrCreate("GameTests.dll");
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<StackedPart, BasePart>(image, "GameTests", "StackedPart")
        .method<&StackedPart::CanBeStackedOverride>("CanBeStacked", V);
    rt::ClassBuilder<HolderPart, BasePart>(image, "GameTests", "HolderPart")
        .method<&HolderPart::AcceptsOverride>("AcceptsStackedPart", V);
}
} // namespace gametest
