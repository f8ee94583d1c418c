/*
 * Checks the UV sheet module's defaults, how CheckConsistency pulls its out-of-range fields back,
 * and that it, the external forces module and the sub module keep the same bytes through a round
 * trip. Each test builds its own modules, so none depends on another's state or order.
 */
#include "engine/particles/modules/ExternalForcesModule.h"
#include "engine/particles/modules/SubModule.h"
#include "engine/particles/modules/UVModule.h"
#include "engine/particles/tests/ParticleTransferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace particle_tests;

TEST(SheetAndEmitterModulesTests, TheSheetRampsOverTheLifetime)
{
    UVModule uv;
    EXPECT_FALSE(uv.enabled);
    EXPECT_TRUE(uv.frameOverTime.fastValid);
    // Half way through the life the ramp gives half of 0.9999, the same ceiling below 1 that the
    // consistency check puts on the scalar.
    EXPECT_NEAR(EvaluateMinMaxCurve(uv.frameOverTime, 0.5f, 0.5f), 0.5f * 0.9999f, 1e-5f);
    EXPECT_EQ(EvaluateMinMaxCurve(uv.startFrame, 0.0f, 0.5f), 0.0f);
    EXPECT_EQ(uv.uvChannelMask, -1);
    EXPECT_TRUE(uv.randomRow);
}

TEST(SheetAndEmitterModulesTests, SheetConsistency)
{
    struct Case
    {
        const char* name;
        int32_t type, tilesX, tilesY, row;
        float cycles, frame;
        int32_t wantType, wantX, wantY, wantRow;
        float wantCycles, wantFrame;
    };
    // Rows count from zero, so row 9 on a sheet 3 tiles high becomes 2. Cycles lose their fraction
    // (3.7 gives 3) and NaN becomes 1; types 5 and -1 end at the nearer of 1 and 0.
    const Case cases[] = {
        {"plain", 1, 4, 4, 2, 3.7f, 0.5f, 1, 4, 4, 2, 3.0f, 0.5f},
        {"small sheet", 5, 0, 1, 3, 1.9f, 2.0f, 1, 1, 1, 0, 1.0f, 0.9999f},
        {"row past the sheet", -1, 2, 3, 9, NAN, -1.0f, 0, 2, 3, 2, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        UVModule uv;
        uv.animationType = c.type;
        uv.tilesX = c.tilesX;
        uv.tilesY = c.tilesY;
        uv.rowIndex = c.row;
        uv.cycles = c.cycles;
        uv.frameOverTime.scalar = c.frame;
        uv.CheckConsistency();
        EXPECT_EQ(uv.animationType, c.wantType) << c.name;
        EXPECT_EQ(uv.tilesX, c.wantX) << c.name;
        EXPECT_EQ(uv.tilesY, c.wantY) << c.name;
        EXPECT_EQ(uv.rowIndex, c.wantRow) << c.name;
        EXPECT_EQ(uv.cycles, c.wantCycles) << c.name;
        EXPECT_EQ(uv.frameOverTime.scalar, c.wantFrame) << c.name;
    }
}

TEST(SheetAndEmitterModulesTests, StoredFormsRoundTrip)
{
    UVModule uv;
    uv.tilesX = 3;
    // The default is true, so the round trip has to carry a changed value.
    uv.randomRow = false;
    ExpectByteIdenticalRoundTrip(uv, "uv");
    ExternalForcesModule forces;
    forces.multiplier = 2.5f;
    ExpectByteIdenticalRoundTrip(forces, "external forces");
    SubModule sub;
    sub.enabled = true;
    // A module base and six (file ID, path ID) references.
    EXPECT_EQ(WriteStream(sub).size(), 4u + 6u * 12u);
    ExpectByteIdenticalRoundTrip(sub, "sub");
}
} // namespace
