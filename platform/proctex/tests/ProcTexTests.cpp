// The procedural-texture kit: packages written and read back (damaged ones refused), linking with renamed
// UIDs when an assembly is pushed twice, handles that answer their inputs and generate deterministic
// pixels, channel packing, and the test hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/testsupport/KeptCorpus.h"
#include "platform/proctex/ProcTex.h"

using namespace proctex;

namespace
{
// Builds the fixture that the tests in this file share. It is one graph whose second output
// computes normals from the first, so a test can select either a plain output or one that depends
// on another. Many expected numbers further down come from the values set here, so a change here
// has to be followed there.
Package BricksPackage()
{
    PackageGraph graph;
    graph.name = "Floor";
    // The default size holds exponents of two: {4, 3} gives 16 by 8 pixels. The position in this
    // list is also the index that GetInputDesc and PushInput take, so mortar has UID 3 but index
    // 2.
    graph.inputs = {{1, "$outputsize", kInputInteger2, {4, 3, 0, 0}},
                    {2, "$randomseed", kInputInteger, {0, 0, 0, 0}},
                    {3, "mortar", kInputFloat4, {0.2f, 0.2f, 0.2f, 1}}};
    PackageOutput bricks;
    bricks.uid = 10;
    bricks.name = "diffuse";
    bricks.generator = kGenerateBricks;
    // Colour 0 is taken from the input with UID 3, so pushing mortar recolours the output. Colour
    // 1 stays fixed in the package.
    bricks.colorInputs[0] = 3;
    bricks.colors[1][0] = 0.7f;
    // The same 4, 4 and 0.3 are passed to BricksWeight in the generator test, so the points
    // checked there can be looked up in generated pixels too.
    bricks.params[0] = 4;
    bricks.params[1] = 4;
    bricks.params[2] = 0.3f;
    PackageOutput normal;
    normal.uid = 11;
    normal.name = "normal";
    normal.generator = kGenerateNormalFromHeight;
    // Names the source by output UID, not by its position in the outputs list.
    normal.heightSource = 10;
    normal.params[0] = 2;
    graph.outputs = {bricks, normal};
    Package package;
    package.graphs = {graph};
    return package;
}

// Takes package bytes through the whole chain: push, start a selection, select, link, create. The
// linker is local, so the returned handle is used after the linker and its linked bytes are gone
// and must not depend on them.
std::unique_ptr<Handle> LinkAll(const std::vector<uint8_t>& bytes, std::vector<uint32_t> select)
{
    Linker linker;
    EXPECT_EQ(kOk, linker.PushAssembly(bytes.data(), bytes.size()));
    linker.StartSelection();
    for (uint32_t uid : select)
        EXPECT_EQ(kOk, linker.SelectOutput(uid));
    const uint8_t* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(kOk, linker.Link(data, size));
    std::unique_ptr<Handle> handle;
    EXPECT_EQ(kOk, Handle::Create(data, size, handle));
    return handle;
}

// The pixel at (x, y) of a bricks output: the mortar colour where the pattern's weight is 0.
TEST(ProcTexGenerators, TheBricksOutputFollowsItsWeight)
{
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x)
        {
            // The weight is exactly 0 or 1, so a bricks pixel takes one of the two colours and is
            // never a blend.
            const float w = BricksWeight(x, y, 16, 8, 4, 4, 0.3f);
            EXPECT_TRUE(w == 0.0f || w == 1.0f);
        }
    // The points (0, 0) for mortar and (2, 1) for brick are looked up again in the pixels of the
    // handle test.
    EXPECT_EQ(0.0f, BricksWeight(0, 0, 16, 8, 4, 4, 0.3f));
    EXPECT_EQ(1.0f, BricksWeight(2, 1, 16, 8, 4, 4, 0.3f));
    EXPECT_EQ(1.0f, CheckerWeight(1, 0, 2, 2, 2));
    EXPECT_EQ(0.0f, CheckerWeight(1, 1, 2, 2, 2));
    EXPECT_LT(GradientWeight(0, 0, 8, 8, 0), GradientWeight(7, 0, 8, 8, 0));
    // Noise has to be a pure function of its arguments. The handle's repeatable output rests on
    // that.
    const float n = NoiseWeight(3, 5, 16, 16, 4, 1);
    EXPECT_EQ(n, NoiseWeight(3, 5, 16, 16, 4, 1));
    EXPECT_GE(n, 0.0f);
    EXPECT_LE(n, 1.0f);
}

// Runs one complete round: push the outputs, compute, end the push. EndPush drops the pushed list,
// so a later call starts from nothing; without it, the call with an empty list in the handle test
// would report outputs from earlier rounds. An empty list is a valid push and gives no results.
std::vector<OutputResult> Compute(Handle& handle, std::vector<uint32_t> outputs)
{
    EXPECT_EQ(kOk, handle.PushOutputs(2, outputs.data(), outputs.size()));
    std::vector<OutputResult> results;
    // The callback gets a mutable reference, so the pixels are moved into the vector rather than
    // copied.
    EXPECT_EQ(kOk, handle.Compute([&](OutputResult& r) { results.push_back(std::move(r)); }));
    handle.EndPush();
    return results;
}
} // namespace

TEST(ProcTexPackage, WrittenPackagesReadBackAndDamagedOnesAreRefused)
{
    const Package package = BricksPackage();
    const std::vector<uint8_t> bytes = WritePackage(package);
    Package read;
    ASSERT_EQ(kOk, ReadPackage(bytes.data(), bytes.size(), read));
    // The size checks assert, because the lines after them index into these vectors.
    ASSERT_EQ(1u, read.graphs.size());
    EXPECT_EQ("Floor", read.graphs[0].name);
    ASSERT_EQ(3u, read.graphs[0].inputs.size());
    EXPECT_EQ(0.2f, read.graphs[0].inputs[2].defaults[0]);
    ASSERT_EQ(2u, read.graphs[0].outputs.size());
    EXPECT_EQ(10u, read.graphs[0].outputs[1].heightSource);

    std::vector<uint8_t> hugeCount = bytes;
    // The four-byte count starts at byte 8. With this byte at 0xFF it is at least 255 in either
    // byte order, so the reader has to hold it against the bytes that remain.
    hugeCount[8] = 0xFF; // the graph count
    std::vector<uint8_t> badType = bytes;
    // The third input's type follows its UID and its name "mortar".
    const size_t at = 12 + 4 + 5 + 4 + (4 + 4 + 11 + 4 + 16) + (4 + 4 + 11 + 4 + 16) + 4 + 4 + 6;
    // The offset adds up to 117: 12 bytes through the graph count, 13 for the graph's name and
    // input count, 39 for each of the first two inputs, and 14 for the third input's UID and name.
    // If the layout changes, this assert stops the test before it damages some other field.
    ASSERT_EQ(kInputFloat4, badType[at]);
    badType[at] = 6;
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } damaged[] = {{"empty", {}},
                   {"cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 3)},
                   {"trailing bytes",
                    [&]
                    {
                        auto b = bytes;
                        b.push_back(0);
                        return b;
                    }()},
                   {"bad magic",
                    [&]
                    {
                        auto b = bytes;
                        b[0] = 'X';
                        return b;
                    }()},
                   {"count past the bytes left", hugeCount},
                   {"unknown input type", badType}};
    // The empty case may pass a null pointer with size 0, which has to be refused like the others.
    for (const auto& c : damaged)
        EXPECT_EQ(kErrorBadData, ReadPackage(c.bytes.data(), c.bytes.size(), read)) << c.name;
}

TEST(ProcTexLinker, PushingAnAssemblyAgainRenamesItsUIDs)
{
    const std::vector<uint8_t> bytes = WritePackage(BricksPackage());
    Linker linker;
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> changes;
    // Set before the first push, so that an empty list after that push really shows that nothing
    // was renamed.
    linker.SetUIDChangeNotification([&](uint32_t kind, uint32_t from, uint32_t to)
                                    { changes.emplace_back(kind, from, to); });
    ASSERT_EQ(kOk, linker.PushAssembly(bytes.data(), bytes.size()));
    EXPECT_TRUE(changes.empty()) << "the first instance keeps the package's UIDs";
    ASSERT_EQ(kOk, linker.PushAssembly(bytes.data(), bytes.size()));
    ASSERT_EQ(5u, changes.size()) << "three inputs and two outputs renamed";
    uint32_t renamedDiffuse = 0;
    for (const auto& [kind, from, to] : changes)
    {
        EXPECT_NE(from, to);
        // Kind 0 is the one used for outputs here: the new UID found this way is passed to
        // SelectOutput below.
        if (kind == 0 && from == 10)
            renamedDiffuse = to;
    }
    ASSERT_NE(0u, renamedDiffuse);
    linker.StartSelection();
    EXPECT_EQ(kOk, linker.SelectOutput(10));
    EXPECT_EQ(kOk, linker.SelectOutput(renamedDiffuse));
    // A refused selection leaves the earlier ones in place, and the link below still succeeds.
    EXPECT_EQ(kErrorUnknownUID, linker.SelectOutput(999));
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(kOk, linker.Link(data, size));
    std::unique_ptr<Handle> handle;
    ASSERT_EQ(kOk, Handle::Create(data, size, handle));
    // Three inputs for each of the two instances, although one output was selected from each and
    // the bricks pattern reads just the mortar colour.
    EXPECT_EQ(6u, handle->GetInputCount());
    EXPECT_EQ(2u, Compute(*handle, {10, renamedDiffuse}).size());
}

TEST(ProcTexHandle, InputsAreDescribedAndGenerationIsDeterministic)
{
    const std::vector<uint8_t> bytes = WritePackage(BricksPackage());
    std::unique_ptr<Handle> handle = LinkAll(bytes, {10, 11});
    InputDesc desc;
    ASSERT_EQ(kOk, handle->GetInputDesc(0, desc));
    EXPECT_EQ(1u, desc.uid);
    EXPECT_EQ(kInputInteger2, desc.type);
    // Three inputs make 0 to 2 the valid indices.
    EXPECT_EQ(kErrorBadIndex, handle->GetInputDesc(3, desc)) << "past the last input";

    std::vector<OutputResult> first = Compute(*handle, {10, 11});
    ASSERT_EQ(2u, first.size());
    // 2 to the power 4 is 16, and 2 to the power 3 is 8.
    EXPECT_EQ(16, first[0].width) << "$outputsize is log2";
    EXPECT_EQ(8, first[0].height);
    EXPECT_EQ(kFormatRGBA8, first[0].format);
    EXPECT_EQ(16u * 8u * 4u, first[0].pixels.size());
    // Mortar at the bottom row (the mortar colour input), brick inside.
    EXPECT_EQ(51, first[0].pixels[0]);
    // Row 1, column 2 at four bytes a pixel is byte 72, the point where BricksWeight gave 1.
    const size_t inside = (static_cast<size_t>(1) * 16 + 2) * 4;
    // 0.7 times 255 is about 178.5 and comes out as 179, so channels are rounded, not cut.
    // Mortar's 0.2 gives 51.
    EXPECT_EQ(179, first[0].pixels[inside]);
    std::vector<OutputResult> again = Compute(*handle, {10, 11});
    EXPECT_EQ(first[0].pixels, again[0].pixels);
    EXPECT_EQ(first[1].pixels, again[1].pixels);

    const int32_t size[4] = {2, 2, 0, 0};
    ASSERT_EQ(kOk, handle->PushInput(0, 0, kInputInteger2, size));
    const float red[4] = {1, 0, 0, 1};
    ASSERT_EQ(kOk, handle->PushInput(0, 2, kInputFloat4, red));
    // The type is checked against the input's own. The refused push and the hint after it both
    // leave the red pushed above in effect, as the pixel scan below shows.
    EXPECT_EQ(kErrorBadType, handle->PushInput(0, 2, kInputInteger, red));
    EXPECT_EQ(kOk, handle->PushInput(2048, 2, kInputFloat4, nullptr)) << "a hint carries no value";
    std::vector<OutputResult> small = Compute(*handle, {10});
    ASSERT_EQ(1u, small.size());
    EXPECT_EQ(4, small[0].width);
    // At 4 by 4 the pattern falls on other pixels, so the test looks for full red with no green
    // anywhere instead of at a fixed point.
    bool redMortar = false;
    for (size_t i = 0; i < small[0].pixels.size(); i += 4)
        redMortar = redMortar || (small[0].pixels[i] == 255 && small[0].pixels[i + 1] == 0);
    EXPECT_TRUE(redMortar) << "the mortar takes the pushed colour";
    EXPECT_TRUE(Compute(*handle, {}).empty()) << "nothing pushed, nothing reported";
}

TEST(ProcTexHandle, SeedsChangeTheNoiseAndConstantsCannotBePushed)
{
    Package package = BricksPackage();
    package.graphs[0].outputs[0].generator = kGenerateNoise;
    const std::vector<uint8_t> bytes = WritePackage(package);
    Linker linker;
    ASSERT_EQ(kOk, linker.PushAssembly(bytes.data(), bytes.size()));
    const int32_t constantSize[4] = {3, 3, 0, 0};
    // The assembly has to be pushed first, since an input UID the linker does not know is refused.
    ASSERT_EQ(kOk, linker.SetConstantInput(1, constantSize));
    EXPECT_EQ(kErrorUnknownUID, linker.SetConstantInput(77, constantSize));
    linker.StartSelection();
    ASSERT_EQ(kOk, linker.SelectOutput(10));
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(kOk, linker.Link(data, size));
    std::unique_ptr<Handle> handle;
    ASSERT_EQ(kOk, Handle::Create(data, size, handle));
    const int32_t other[4] = {5, 5, 0, 0};
    // Pushing to a constant input reports success but has no effect: the width stays 8, from
    // exponent 3, where 5 would give 32. The constant still holds index 0, so the seed stays at
    // index 1.
    ASSERT_EQ(kOk, handle->PushInput(0, 0, kInputInteger2, other));
    const std::vector<OutputResult> a = Compute(*handle, {10});
    EXPECT_EQ(8, a[0].width) << "a constant input keeps its linked value";
    const int32_t seed[4] = {42, 0, 0, 0};
    ASSERT_EQ(kOk, handle->PushInput(0, 1, kInputInteger, seed));
    const std::vector<OutputResult> b = Compute(*handle, {10});
    EXPECT_NE(a[0].pixels, b[0].pixels);
}

TEST(ProcTexLinker, AShuffledOutputPacksChannelsWithLevels)
{
    const std::vector<uint8_t> bytes = WritePackage(BricksPackage());
    Linker linker;
    ASSERT_EQ(kOk, linker.PushAssembly(bytes.data(), bytes.size()));
    ChannelPacking packing;
    // Starts as an identity: each channel comes from the same channel of output 10, with levels 0
    // to 1.
    for (int c = 0; c < 4; ++c)
        packing.channels[c] = {10, static_cast<uint32_t>(c), 0.0f, 1.0f};
    packing.channels[1] = {10, 1, 1.0f, 0.0f}; // G inverted
    packing.levelsUsed = 1;
    uint32_t uid = 0;
    ASSERT_EQ(kOk, linker.ShuffleOutput(10, kFormatRGBA8, 1, packing, uid));
    EXPECT_NE(10u, uid);
    // The refused call gets the same uid variable, which has to keep the value from the call
    // before, because it is selected next.
    EXPECT_EQ(kErrorBadArgument, linker.ShuffleOutput(10, 7, 1, packing, uid)) << "only format 0";
    linker.StartSelection();
    ASSERT_EQ(kOk, linker.SelectOutput(uid));
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(kOk, linker.Link(data, size));
    std::unique_ptr<Handle> handle;
    ASSERT_EQ(kOk, Handle::Create(data, size, handle));
    // Output 10 was not selected, yet it is still computed as the source. One result comes back,
    // so the source itself is not reported.
    const std::vector<OutputResult> packed = Compute(*handle, {uid});
    ASSERT_EQ(1u, packed.size());
    EXPECT_EQ(51, packed[0].pixels[0]);
    // Green is also 0.2 in the mortar, and levels running from 1 to 0 turn 51 into 204.
    EXPECT_EQ(255 - 51, packed[0].pixels[1]);
}

TEST(ProcTexLinker, SelectingAnOutputBringsWhatWasShuffledFromItWithoutNotifyingTheNewUID)
{
    const std::vector<uint8_t> bytes = WritePackage(BricksPackage());
    Linker linker;
    int notified = 0;
    linker.SetUIDChangeNotification([&](uint32_t, uint32_t, uint32_t) { ++notified; });
    ASSERT_EQ(kOk, linker.PushAssembly(bytes.data(), bytes.size()));
    ChannelPacking packing;
    for (int c = 0; c < 4; ++c)
        packing.channels[c] = {10, static_cast<uint32_t>(c), 0.0f, 1.0f};
    uint32_t first = 0;
    uint32_t second = 0;
    ASSERT_EQ(kOk, linker.ShuffleOutput(10, kFormatRGBA8, 1, packing, first));
    ASSERT_EQ(kOk, linker.ShuffleOutput(10, kFormatRGBA8, 1, packing, second));
    EXPECT_NE(first, second);
    EXPECT_EQ(0, notified) << "the caller gets shuffled UIDs back directly";
    linker.StartSelection();
    ASSERT_EQ(kOk, linker.SelectOutput(10));
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(kOk, linker.Link(data, size));
    std::unique_ptr<Handle> handle;
    ASSERT_EQ(kOk, Handle::Create(data, size, handle));
    // Being accepted here shows that both shuffled outputs were linked, although 10 alone was
    // selected. These pushes are still pending when Compute pushes the same two again, and each is
    // still reported once.
    EXPECT_EQ(kOk, handle->PushOutputs(2, &first, 1));
    EXPECT_EQ(kOk, handle->PushOutputs(2, &second, 1));
    EXPECT_EQ(2u, Compute(*handle, {first, second}).size());
}

TEST(ProcTexHooks, CallsAreCountedAndErrorsCanBeForced)
{
    // The hooks are shared by the whole process, so counts left by earlier tests have to be
    // cleared before exact counts can be expected.
    ResetTestHooks();
    const std::vector<uint8_t> bytes = WritePackage(BricksPackage());
    std::unique_ptr<Handle> handle = LinkAll(bytes, {10});
    Compute(*handle, {10});
    EXPECT_EQ(1, GetTestHooks().calls[kOpCompute]);
    EXPECT_EQ(1, GetTestHooks().calls[kOpLink]);
    GetTestHooks().forcedError[kOpCompute] = 42;
    EXPECT_EQ(42, handle->Compute([](OutputResult&) {}));
    GetTestHooks().forcedError[kOpPushAssembly] = 7;
    Linker linker;
    EXPECT_EQ(7, linker.PushAssembly(bytes.data(), bytes.size()));
    // Has to come before the next part: a forced error stays set, and the push below would
    // otherwise still return 7.
    ResetTestHooks();

    std::vector<uint8_t> linked;
    {
        Linker l;
        ASSERT_EQ(kOk, l.PushAssembly(bytes.data(), bytes.size()));
        l.StartSelection();
        ASSERT_EQ(kOk, l.SelectOutput(10));
        const uint8_t* data = nullptr;
        size_t size = 0;
        ASSERT_EQ(kOk, l.Link(data, size));
        // Copied out because the bytes from Link are held by the linker, which ends with this
        // block.
        linked.assign(data, data + size);
    }
    // Covers no bytes at all, a cut near the start, and a single missing last byte.
    for (size_t cut : {size_t(0), size_t(7), linked.size() - 1})
    {
        std::unique_ptr<Handle> h;
        EXPECT_EQ(kErrorBadData, Handle::Create(linked.data(), cut, h)) << cut;
    }
}

TEST(ProcTexCorpus, KeptCorpusIsWhatTheWriterMakes)
{
    Package checker = BricksPackage();
    checker.graphs[0].name = "Checker";
    checker.graphs[0].outputs[0].generator = kGenerateChecker;
    checker.graphs[0].outputs[1].generator = kGenerateGradient;
    Package two = BricksPackage();
    // Copied after the generators were changed, so the second graph is the checker and gradient
    // one.
    two.graphs.push_back(checker.graphs[0]);
    // New UIDs keep the second graph's outputs apart from 10 and 11 in the first.
    two.graphs[1].outputs[0].uid = 20;
    two.graphs[1].outputs[1].uid = 21;
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> entries = {
        {"bricks", WritePackage(BricksPackage())},
        {"checker", WritePackage(checker)},
        {"two-graphs", WritePackage(two)}};
    for (const auto& [name, bytes] : entries)
        KeepCorpusEntry("TORVO_WRITE_PROCTEX_PACKAGE_CORPUS",
                        KeptCorpusFolder(__FILE__, 3, "proctex_package"), name, bytes);
}
