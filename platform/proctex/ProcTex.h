#pragma once
// The procedural-texture kit: packages of graphs (inputs and outputs with UIDs), a linker that turns the
// graphs a caller selects into one block of linked data, and an engine whose handles run that data and
// produce RGBA8 pixels with deterministic generators (noise, bricks, checker, gradient, normal from
// height). Every call answers 0 on success and a nonzero kit error code otherwise.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace proctex
{
enum ErrorCode : int32_t
{
    kOk = 0,
    kErrorBadData = 1,
    kErrorUnknownUID = 2,
    kErrorBadIndex = 3,
    kErrorBadType = 4,
    kErrorState = 5,
    kErrorBadArgument = 6
};

// Input types: 0 to 3 float vectors of 1 to 4 components, 4 an integer, 5 an image, 8 to 10 integer
// vectors of 2 to 4 components.
enum InputType : uint32_t
{
    kInputFloat1 = 0,
    kInputFloat4 = 3,
    kInputInteger = 4,
    kInputImage = 5,
    kInputInteger2 = 8,
    kInputInteger4 = 10
};

enum Generator : uint32_t
{
    kGenerateNoise = 0,
    kGenerateBricks = 1,
    kGenerateChecker = 2,
    kGenerateGradient = 3,
    kGenerateNormalFromHeight = 4,
    kGeneratorCount = 5
};

// Kit pixel format 0: 8-bit RGBA.
constexpr uint32_t kFormatRGBA8 = 0;

struct PackageInput
{
    uint32_t uid = 0;
    std::string name; // "$outputsize" (log2 width, log2 height), "$randomseed", or the graph's own
    uint32_t type = kInputFloat1;
    float defaults[4] = {0, 0, 0, 0}; // integers are stored as floats too
};

struct PackageOutput
{
    uint32_t uid = 0;
    std::string name;
    uint32_t generator = kGenerateNoise;
    // Two colours the pattern blends between, each a float4 input UID (0: the colour below).
    uint32_t colorInputs[2] = {0, 0};
    float colors[2][4] = {{0, 0, 0, 1}, {1, 1, 1, 1}};
    // Generator settings: noise cells, bricks per row and rows, checker cells, gradient angle (radians);
    // [2] is the bricks' mortar width as a fraction of a brick's height.
    float params[4] = {8, 4, 0.1f, 0};
    uint32_t heightSource = 0; // the output UID a normal map is derived from
};

struct PackageGraph
{
    std::string name;
    std::vector<PackageInput> inputs;
    std::vector<PackageOutput> outputs;
};

struct Package
{
    std::vector<PackageGraph> graphs;
};

// The package bytes: "PTXP", a u32 version (1) and the graphs (little-endian).
std::vector<uint8_t> WritePackage(const Package& package);
// kErrorBadData for bytes that are not a whole package; every stored count is checked against the bytes
// left.
int32_t ReadPackage(const uint8_t* data, size_t size, Package& out);

// The channel packing of one output: destination R, G, B, A, each taken from a source output's channel
// and remapped from [low, high] when levels are used.
struct ChannelEntry
{
    uint32_t sourceUID = 0;
    uint32_t sourceChannel = 0; // 0 R, 1 G, 2 B, 3 A
    float low = 0;
    float high = 1;
};
struct ChannelPacking
{
    ChannelEntry channels[4];
    uint32_t levelsUsed = 0;
};

// The linker. Each pushed assembly adds one instance of its graphs; UIDs already taken by an earlier
// instance are renamed, and the change is reported (kind 0 an output, kind 1 an input).
class Linker
{
public:
    using UIDChange = std::function<void(uint32_t kind, uint32_t oldUID, uint32_t newUID)>;

    void SetUIDChangeNotification(UIDChange notification) { m_Notify = std::move(notification); }
    int32_t PushAssembly(const uint8_t* data, size_t size);
    // Gives an output its format, mip count and packing; the output is renamed and `newUID` receives the
    // UID it has from now on.
    int32_t ShuffleOutput(uint32_t uid, uint32_t kitFormat, uint32_t mipCount, const ChannelPacking& packing,
                          uint32_t& newUID);
    int32_t SetConstantInput(uint32_t inputUID, const int32_t value[4]);
    // Starts a new selection of outputs (none selected).
    int32_t StartSelection();
    int32_t SelectOutput(uint32_t uid);
    // The linked data of the selected outputs (valid until the next link or the linker's end).
    int32_t Link(const uint8_t*& data, size_t& size);

private:
    struct LinkedOutput
    {
        PackageOutput output;
        uint32_t graph = 0;
        uint32_t format = kFormatRGBA8;
        uint32_t mipCount = 1;
        ChannelPacking packing;
        bool shuffled = false;
        uint32_t origin = 0; // the output a shuffled one was made from
    };
    struct LinkedInput
    {
        PackageInput input;
        uint32_t graph = 0;
        bool constant = false;
        int32_t constantValue[4] = {0, 0, 0, 0};
    };
    uint32_t Rename(uint32_t uid, uint32_t kind, bool notify = true);
    bool UIDTaken(uint32_t uid) const;

    UIDChange m_Notify;
    uint32_t m_GraphCount = 0;
    std::vector<LinkedInput> m_Inputs;
    std::vector<LinkedOutput> m_Outputs;
    std::vector<uint32_t> m_Selected;
    std::vector<uint8_t> m_Linked;
};

// Describes one input of a handle.
struct InputDesc
{
    uint32_t uid = 0;
    uint32_t type = 0;
    std::string name;
};

// One finished output.
struct OutputResult
{
    uint32_t uid = 0;
    std::vector<uint8_t> pixels;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = kFormatRGBA8;
    uint8_t mipCount = 1;
};

// An image pushed for an image input: RGBA8 rows.
struct InputImage
{
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* pixels = nullptr;
};

// A handle over linked data: inputs are pushed by index, outputs by UID, and Compute reports every pushed
// output.
class Handle
{
public:
    static int32_t Create(const uint8_t* linkedData, size_t size, std::unique_ptr<Handle>& out);

    int32_t GetInputDesc(uint32_t index, InputDesc& desc) const;
    size_t GetInputCount() const;
    // `value`: four 32-bit numbers (floats for types 0 to 3, integers for 4 and 8 to 10), or an InputImage
    // for type 5. Options 2048 push as a hint only: the value is ignored.
    int32_t PushInput(uint32_t options, uint32_t index, uint32_t type, const void* value);
    // Options 2: the list holds output UIDs; 2050: the same as a hint only.
    int32_t PushOutputs(uint32_t options, const uint32_t* uids, size_t count);
    int32_t Compute(const std::function<void(OutputResult&)>& onOutput);
    void EndPush();
    // The memory budget in bytes and the processor usage (read back only).
    int32_t SetHardResources(uint64_t memoryBudget, const uint8_t processorUsage[32]);
    uint64_t GetMemoryBudget() const { return m_MemoryBudget; }

private:
    struct Input
    {
        InputDesc desc;
        uint32_t graph = 0;
        float value[4] = {0, 0, 0, 0};
        bool constant = false;
        std::vector<uint8_t> image;
        int32_t imageWidth = 0;
        int32_t imageHeight = 0;
    };
    struct Output
    {
        PackageOutput output;
        uint32_t graph = 0;
        uint32_t format = kFormatRGBA8;
        uint32_t mipCount = 1;
        ChannelPacking packing;
    };
    const Input* FindInputByName(uint32_t graph, const char* name) const;
    const Input* FindInputByUID(uint32_t uid) const;
    const Output* FindOutput(uint32_t uid) const;
    // The RGBA8 pixels of an output before packing.
    std::vector<uint8_t> Generate(const Output& output, int32_t width, int32_t height, int depth) const;

    std::vector<Input> m_Inputs;
    std::vector<Output> m_Outputs;
    std::vector<uint32_t> m_Pushed;
    uint64_t m_MemoryBudget = 0;
};

// The pattern arithmetic of one pixel, shared by the generators and their comparisons: the weight (0 to 1)
// of the second colour at pixel (x, y) of a width x height output.
float BricksWeight(int32_t x, int32_t y, int32_t width, int32_t height, float perRow, float rows,
                   float mortar);
float CheckerWeight(int32_t x, int32_t y, int32_t width, int32_t height, float cells);
float GradientWeight(int32_t x, int32_t y, int32_t width, int32_t height, float angle);
float NoiseWeight(int32_t x, int32_t y, int32_t width, int32_t height, float cells, uint32_t seed);

// Test hooks: call counters, a forced error code for the next calls of one operation, and a slow compute.
enum Operation : int32_t
{
    kOpPushAssembly = 0,
    kOpLink = 1,
    kOpCreateHandle = 2,
    kOpPushInput = 3,
    kOpPushOutputs = 4,
    kOpCompute = 5,
    kOpShuffle = 6,
    kOpSelect = 7,
    kOpStartSelection = 8,
    kOpCount = 9
};
struct TestHooks
{
    int32_t calls[kOpCount] = {};
    int32_t forcedError[kOpCount] = {}; // nonzero: the operation fails with it
    int32_t computeDelayMs = 0;
};
TestHooks& GetTestHooks();
void ResetTestHooks();
} // namespace proctex
