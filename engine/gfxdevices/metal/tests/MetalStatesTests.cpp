// The Metal device's state objects: the translation tables, interned descriptions, depth-stencil states with
// their labels, and pipeline states by key (blending from the description, the default attribute stream, a
// failing combination built once, and a destroyed program's pipelines evicted).
#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/metal/GpuProgramMetal.h"
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "engine/gfxdevices/metal/MetalStates.h"
#include "engine/gfxdevices/metal/tests/MetalDeviceTest.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

using namespace mtl;

// Walks each translation table over its input range, plus inputs that have no counterpart of their
// own, and compares with literal Metal numbers.
TEST(MetalStates, EngineValuesTranslateToMetals)
{
    // The index is the engine's blend factor and the element is Metal's. Only 0, 1, and none of
    // the rest keep their number (2 becomes 6, 10 becomes 5), so a plain cast would not do.
    const uint32_t factors[11] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
    for (uint8_t f = 0; f < 11; ++f)
        EXPECT_EQ(MetalBlendFactor(f), factors[f]) << int(f);
    // Engine values 1 to 8 give one less (4 gives 3). Engine value 0 has no such neighbour and
    // gives 7, the same as 8.
    const uint32_t compares[9] = {7, 0, 1, 2, 3, 4, 5, 6, 7};
    for (uint8_t f = 0; f < 9; ++f)
        EXPECT_EQ(MetalCompareFunction(f), compares[f]) << int(f);
    EXPECT_EQ(MetalBlendOperation(4), 4u);
    EXPECT_EQ(MetalBlendOperation(5), 0u); // logical and advanced operations draw as Add
    EXPECT_EQ(MetalBlendOperation(35), 0u);
    struct Case
    {
        uint32_t kind, dimension, format;
    };
    // Rows are kind, dimension and expected format. Kind 0 runs from 28 to 31 with its dimension,
    // and kind 2 gives 9 whatever the dimension. The rows expecting 0 are combinations without a
    // format, such as kind 0 with dimension 5.
    const Case formats[] = {{0, 1, 28}, {0, 2, 29}, {0, 3, 30}, {0, 4, 31}, {1, 2, 25},
                            {1, 4, 27}, {1, 1, 0},  {2, 4, 9},  {2, 1, 9},  {3, 2, 1},
                            {3, 4, 3},  {3, 1, 0},  {4, 4, 0},  {0, 5, 0}};
    // Stream 1 and offset 12 are packed into each word as well, so the lookup must pick out kind
    // and dimension and ignore the rest.
    for (const Case& c : formats)
        EXPECT_EQ(MetalVertexFormat(MetalChannelWord(1, 12, c.kind, c.dimension)), c.format)
            << c.kind << " " << c.dimension;
}

TEST(MetalStates, EqualDescriptionsGiveTheSameStateObject)
{
    // States are compared by address: equal contents must give one object, since the cache keys in
    // the tests below carry these pointers rather than the descriptions.
    MetalStateInterner states;
    GfxBlendState a, b;
    b.renderTargetWriteMask = 7;
    EXPECT_EQ(states.CreateBlendState(a), states.CreateBlendState(GfxBlendState()));
    EXPECT_NE(states.CreateBlendState(a), states.CreateBlendState(b));
    EXPECT_EQ(states.CreateBlendState(b)->sourceState.renderTargetWriteMask, 7);
    GfxStencilState s;
    s.padding = 1; // a description that differs in its zero byte is another key
    EXPECT_NE(states.CreateStencilState(s), states.CreateStencilState(GfxStencilState()));
    EXPECT_EQ(states.CreateRasterState(GfxRasterState()), states.CreateRasterState(GfxRasterState()));
    EXPECT_EQ(states.CreateDepthState(GfxDepthState()), states.CreateDepthState(GfxDepthState()));
}

namespace
{

// Locations 0 and 1 are the attributes that the pipeline key below describes with mask 0x3 and its
// first two channel words.
const char kStatesVertex[] = "#pragma torvo_function xlatMtlMain vertex\n"
                             "layout(location = 0) in vec4 position;\n"
                             "layout(location = 1) in vec4 colour;\n"
                             "out vec4 v_colour;\n"
                             "void main() { gl_Position = position; v_colour = colour; }\n";
const char kStatesFragment[] = "#pragma torvo_function xlatMtlMain fragment\n"
                               "in vec4 v_colour;\n"
                               "layout(location = 0) out vec4 result;\n"
                               "void main() { result = v_colour; }\n";
// Reads a varying no vertex program here writes: the pair does not link.
const char kStatesMismatched[] = "#pragma torvo_function xlatMtlMain fragment\n"
                                 "in vec3 v_missing;\n"
                                 "layout(location = 0) out vec4 result;\n"
                                 "void main() { result = vec4(v_missing, 1.0); }\n";

class MetalStateCacheTest : public test::MetalDeviceTest
{
};
} // namespace

TEST_F(MetalStateCacheTest, DepthStencilStatesAreCachedByKeyAndNumberedInTheirLabels)
{
    MetalStateInterner states;
    MetalDepthStencilCache cache(m_Device.Get());
    GfxStencilState stencilDesc;
    stencilDesc.stencilFuncFront = 3; // equal
    stencilDesc.stencilPassOpFront = 2;
    stencilDesc.stencilFuncBack = 0; // the back side does not test
    MetalDepthStencilKey withDepth;
    withDepth.depth = states.CreateDepthState(GfxDepthState());
    withDepth.stencil = states.CreateStencilState(stencilDesc);
    withDepth.hasDepth = 1;
    withDepth.hasStencil = 1;
    // The copy shares both state pointers and differs in hasDepth alone, so getting a second
    // object shows that the flag is part of the key.
    MetalDepthStencilKey noDepth = withDepth;
    noDepth.hasDepth = 0;
    DepthStencilState* first = cache.Get(withDepth);
    DepthStencilState* second = cache.Get(noDepth);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // The number in the label counts the states created by this cache from 0, so it depends on the
    // order of the two Get calls above.
    EXPECT_EQ(first->label(), "DepthState_#0");
    EXPECT_EQ(second->label(), "DepthState_#1");
    EXPECT_EQ(cache.Get(withDepth), first);
    EXPECT_EQ(cache.Count(), 2u);
    EXPECT_EQ(first->depthCompare, 3u); // less or equal
    EXPECT_TRUE(first->depthWrite);
    EXPECT_FALSE(second->depthWrite); // a target without depth writes none
    EXPECT_TRUE(first->front.enabled);
    // Engine comparison 3 arrives as 2, by the one-less rule of the comparison table.
    EXPECT_EQ(first->front.compare, 2u);
    EXPECT_EQ(first->front.pass, 2u);
    // The key asks for stencil, yet a side whose comparison is 0 stays disabled: each side is
    // decided separately.
    EXPECT_FALSE(first->back.enabled);
}

TEST_F(MetalStateCacheTest, PipelinesFollowTheirKeyAndLeaveWithTheirProgram)
{
    GpuProgramMetal* vertex =
        CreateGpuProgramMetal(m_Device.Get(), 23, kStatesVertex, std::strlen(kStatesVertex));
    GpuProgramMetal* fragment =
        CreateGpuProgramMetal(m_Device.Get(), 24, kStatesFragment, std::strlen(kStatesFragment));
    GpuProgramMetal* mismatched =
        CreateGpuProgramMetal(m_Device.Get(), 24, kStatesMismatched, std::strlen(kStatesMismatched));
    // The mismatched fragment program compiles on its own. It can fail only when paired with the
    // vertex program, which puts the error in pipeline creation.
    ASSERT_TRUE(vertex->IsSupported() && fragment->IsSupported() && mismatched->IsSupported());
    fragment->SetName("Tinted/Fragment");
    MetalStateInterner states;
    GfxBlendState masked; // One, Zero, but not every channel written
    masked.renderTargetWriteMask = 7;
    MetalPipelineCache cache(m_Device.Get());
    MetalPipelineKey key;
    key.vertexProgram = vertex;
    key.fragmentProgram = fragment;
    key.blend = states.CreateBlendState(masked);
    // Bits 0 and 1 name the two attributes that the vertex program reads, whether or not the mesh
    // supplies them.
    key.attributeMask = 0x3;
    key.attributeChannels[0] = MetalChannelWord(0, 0, 0, 4);
    // Dimension 0 marks the channel as absent, so the attribute has to be fed from the default
    // stream instead.
    key.attributeChannels[1] = MetalChannelWord(0, 16, 0, 0); // the mesh has no colour
    key.strides[0] = 28;
    key.colorCount = 1;
    key.colorFormats[0] = kPixelFormatBGRA8Unorm;
    key.sampleCount = 1;
    key.needsDefaultAttribute = 1;
    RenderPipelineState* state = cache.Get(key);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(cache.Get(key), state);
    EXPECT_TRUE(state->m_Blend[0].enabled); // the write mask alone enables blending
    EXPECT_EQ(state->m_Blend[0].writeMask, 7u);
    // Source factor 1 and destination factor 0 leave the colour as drawn, so only the write mask
    // has an effect although blending is on.
    EXPECT_EQ(state->m_Blend[0].sourceRGB, 1u);
    EXPECT_EQ(state->m_Blend[0].destinationRGB, 0u);
    ASSERT_EQ(state->m_Attributes.size(), 2u);
    EXPECT_EQ(state->m_Attributes[0].bufferIndex, 1u); // stream 0 at buffer index 1
    EXPECT_EQ(state->m_Attributes[0].stride, 28u);
    EXPECT_EQ(state->m_Attributes[0].format, 31u);
    EXPECT_EQ(state->m_Attributes[1].bufferIndex, 5u); // the default attribute's stream
    EXPECT_EQ(state->m_Attributes[1].stride, 16u);
    // Step function 0 is Metal's constant one: the attribute does not advance, and every vertex
    // reads the same 16 bytes.
    EXPECT_EQ(state->m_Attributes[1].stepFunction, 0u);

    // A combination that does not link is reported once and cached as none.
    ConsoleHook previous = GetConsoleHook();
    SetConsoleHook(&test::CaptureConsole);
    test::CapturedConsole().clear();
    // Only the fragment program changes, so the link failure cannot come from the formats or
    // attributes, which worked above.
    MetalPipelineKey broken = key;
    broken.fragmentProgram = mismatched;
    EXPECT_EQ(cache.Get(broken), nullptr);
    EXPECT_EQ(cache.Get(broken), nullptr);
    // The hook is put back before the assertions, because a failing ASSERT leaves the test at once
    // and would keep the capture installed for later tests.
    SetConsoleHook(previous);
    const std::string report = "Metal: Error creating pipeline state: ";
    ASSERT_NE(test::CapturedConsole().find(report), std::string::npos) << test::CapturedConsole();
    // The second search starts one character after the first match, so finding nothing proves that
    // two failing Gets wrote one report.
    EXPECT_EQ(test::CapturedConsole().find(report, test::CapturedConsole().find(report) + 1), std::string::npos)
        << test::CapturedConsole();
    // The failed combination takes an entry too, which is how the second Get knows not to build it
    // again.
    EXPECT_EQ(cache.Count(), 2u);

    // The fragment program is destroyed: its pipelines leave; the vertex program's other pipeline stays.
    cache.EvictProgram(fragment);
    // Eviction has to come before the delete, since the keys hold the program's pointer. The entry
    // left over is the failed pair of vertex and mismatched.
    delete fragment;
    EXPECT_EQ(cache.Count(), 1u);
    // This removes the failed entry as well, so no key refers to the mismatched program when it is
    // deleted below.
    cache.EvictProgram(vertex);
    EXPECT_EQ(cache.Count(), 0u);
    delete vertex;
    delete mismatched;
}
