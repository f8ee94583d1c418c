// Draws without geometry buffers: more than one instance needs instanced drawing, an indirect draw needs
// instanced drawing, compute shaders and an argument buffer; each refusal has its error and reaches no device.
#include <gtest/gtest.h>

#include "engine/gfx/GfxDeviceNull.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/meshes/MeshDraw.h"
#include "engine/objects/tests/support/LogCapture.h"

namespace
{
// Runs the direct and indirect procedural draws against a null device that counts the calls it
// receives. Each case sets the graphics capabilities, makes one draw, and compares the returned
// value, the device's counters and the log. The device and the capabilities are global state, so
// the test installs and undoes both.
class ProceduralDrawDevice : public GfxDeviceNull
{
public:
    void DrawNullGeometry(int32_t, int32_t, int32_t) override { ++draws; }
    void DrawNullGeometryIndirect(int32_t, ComputeBufferID, uint32_t) override { ++indirectDraws; }
    int32_t draws = 0;
    int32_t indirectDraws = 0;
};

TEST(ProceduralDraw, EachRefusalHasItsErrorAndReachesNoDevice)
{
    const struct
    {
        const char* what;
        bool instancing, compute, indirect;
        int32_t instances;
        uint32_t buffer;
        const char* error; // null: drawn
    } cases[] = {
        {"one instance without instancing", false, false, false, 1, 0, nullptr},
        {"two instances with instancing", true, false, false, 2, 0, nullptr},
        {"two instances without instancing", false, true, false, 2, 0, "Can't do instanced Graphics.DrawProcedural"},
        {"indirect with both", true, true, true, 1, 5, nullptr},
        {"indirect without compute shaders", true, false, true, 1, 5, "Can't do indirect Graphics.DrawProcedural"},
        {"indirect without instancing", false, true, true, 1, 5, "Can't do indirect Graphics.DrawProcedural"},
        {"indirect without a buffer", true, true, true, 1, 0, "Graphics.DrawProcedural with invalid buffer"},
    };
    // A copy, not a reference: the loop changes the global capabilities, and the copy puts them
    // back for later tests.
    const GraphicsCaps saved = GetGraphicsCaps();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProceduralDrawDevice device;
        SetGfxDevice(&device);
        GetGraphicsCaps().hasInstancing = c.instancing;
        GetGraphicsCaps().hasComputeShaders = c.compute;
        // A new capture per case, so an error from one case is not counted in the next.
        objects_test::LogCapture log;
        const bool drawn = c.indirect ? DrawProceduralIndirect(0, ComputeBufferID(c.buffer), 16)
                                      : DrawProcedural(0, 3, c.instances);
        EXPECT_EQ(drawn, c.error == nullptr);
        // A drawn case reaches the device exactly once, and a refused one not at all by either
        // path.
        EXPECT_EQ(device.draws + device.indirectDraws, c.error == nullptr ? 1 : 0);
        EXPECT_EQ(device.indirectDraws, c.error == nullptr && c.indirect ? 1 : 0);
        if (c.error != nullptr)
            EXPECT_EQ(log.CountExact(c.error), 1u);
        else
            EXPECT_TRUE(log.Entries().empty());
        // The device is local to this pass of the loop, so it must be uninstalled before it goes
        // out of scope.
        SetGfxDevice(nullptr);
    }
    GetGraphicsCaps() = saved;
}
} // namespace
