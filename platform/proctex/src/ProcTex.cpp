/*
 * Package bytes become pixels in three stages here: a linker parses packages into flat lists of
 * inputs and outputs, Link serialises the selected part into one block, and a handle parses that
 * block and renders it. Stages meet only through bytes, so each write function has a read function
 * that must keep the same field order. Within a handle, values and output UIDs are pushed first,
 * Compute then renders each pushed UID through Generate, and EndPush empties the list. UID 0 means
 * "none" throughout, which is why renaming never hands it out. One global hooks object is shared
 * by all linkers and handles.
 */
#include "platform/proctex/ProcTex.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <thread>

namespace proctex
{
namespace
{
TestHooks s_Hooks;

// Counts the call and answers the forced error, if any.
int32_t Enter(Operation op)
{
    // Counted before the forced error is looked up, so calls made to fail by a hook are counted as
    // well.
    ++s_Hooks.calls[op];
    return s_Hooks.forcedError[op];
}

// Appends fields to a growing buffer; Reader takes them back in the same order, as nothing in the
// bytes names a field.
class Writer
{
public:
    void U32(uint32_t v)
    {
        // Lowest byte first through shifts, so the result does not depend on the machine's byte
        // order: 0x50585450 is stored as 50 54 58 50, "PTXP".
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float f)
    {
        uint32_t v;
        // The float's bits are copied unchanged, so NaN and negative zero survive a write and a
        // read.
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Text(const std::string& s)
    {
        // The length goes first and no terminator follows, so an empty string takes four bytes.
        U32(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    std::vector<uint8_t> bytes;
};

// Bounds-checked cursor over bytes it does not own. m_At never passes m_Size, so "m_Size - m_At"
// cannot wrap. A failed read may already have consumed part of a field, so callers give up at the
// first false.
class Reader
{
public:
    // Null data counts as zero bytes, which makes the first read fail instead of dereferencing it.
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(data != nullptr ? size : 0) {}
    bool U32(uint32_t& v)
    {
        // Written as a subtraction because "m_At + 4" could overflow, while the bytes left cannot.
        if (m_Size - m_At < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(m_Data[m_At + i]) << (8 * i);
        m_At += 4;
        return true;
    }
    bool F32(float& f)
    {
        uint32_t v;
        if (!U32(v))
            return false;
        std::memcpy(&f, &v, 4);
        return true;
    }
    bool Text(std::string& s)
    {
        uint32_t n;
        // The length is checked against the bytes left before the string is built, so a huge
        // stored length cannot cause a huge allocation.
        if (!U32(n) || n > m_Size - m_At)
            return false;
        s.assign(reinterpret_cast<const char*>(m_Data + m_At), n);
        m_At += n;
        return true;
    }
    // A stored count of elements of at least `minBytes` each must fit in the bytes left.
    bool Count(uint32_t& n, size_t minBytes) { return U32(n) && n <= (m_Size - m_At) / minBytes; }
    bool AtEnd() const { return m_At == m_Size; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

constexpr uint32_t kPackageMagic = 0x50585450; // "PTXP"
constexpr uint32_t kLinkedMagic = 0x4C585450;  // "PTXL"
constexpr uint32_t kVersion = 1;
// Smallest stored input, with an empty name: UID, name length, type and four defaults, 28 bytes.
// Count divides the bytes left by it, so it must follow any change to WriteInput.
constexpr size_t kInputBytes = 4 + 4 + 4 + 16;
// Smallest stored output, 72 bytes: UID, name length, generator, two colour UIDs, two float4
// colours, four params and the height source. It must follow WriteOutput in the same way.
constexpr size_t kOutputBytes = 4 + 4 + 4 + 8 + 32 + 16 + 4;

bool IsKnownType(uint32_t type)
{
    // The gap matters: 6 and 7 lie between the image and the integer vectors and are refused, like
    // anything above 10.
    return type <= kInputImage || (type >= kInputInteger2 && type <= kInputInteger4);
}

void WriteInput(Writer& w, const PackageInput& input)
{
    w.U32(input.uid);
    w.Text(input.name);
    w.U32(input.type);
    for (float f : input.defaults)
        w.F32(f);
}

bool ReadInput(Reader& r, PackageInput& input)
{
    // An unknown type fails the whole read, so PushInput can pick its conversion from the type
    // without a case for bad ones.
    if (!r.U32(input.uid) || !r.Text(input.name) || !r.U32(input.type) || !IsKnownType(input.type))
        return false;
    for (float& f : input.defaults)
        if (!r.F32(f))
            return false;
    return true;
}

void WriteOutput(Writer& w, const PackageOutput& output)
{
    w.U32(output.uid);
    w.Text(output.name);
    w.U32(output.generator);
    w.U32(output.colorInputs[0]);
    w.U32(output.colorInputs[1]);
    for (const auto& color : output.colors)
        for (float f : color)
            w.F32(f);
    for (float f : output.params)
        w.F32(f);
    w.U32(output.heightSource);
}

bool ReadOutput(Reader& r, PackageOutput& output)
{
    // The generator is range-checked here, so Generate's default branch is reached only for noise.
    if (!r.U32(output.uid) || !r.Text(output.name) || !r.U32(output.generator) ||
        output.generator >= kGeneratorCount || !r.U32(output.colorInputs[0]) || !r.U32(output.colorInputs[1]))
        return false;
    for (auto& color : output.colors)
        for (float& f : color)
            if (!r.F32(f))
                return false;
    for (float& f : output.params)
        if (!r.F32(f))
            return false;
    return r.U32(output.heightSource);
}

void WritePacking(Writer& w, const ChannelPacking& packing)
{
    // Four entries of 16 bytes plus the levels flag make 68 bytes, the figure Handle::Create adds
    // to its minimum output size.
    for (const ChannelEntry& c : packing.channels)
    {
        w.U32(c.sourceUID);
        w.U32(c.sourceChannel);
        w.F32(c.low);
        w.F32(c.high);
    }
    w.U32(packing.levelsUsed);
}

bool ReadPacking(Reader& r, ChannelPacking& packing)
{
    // Channels above 3 are refused because Compute adds the value to a pixel's offset to pick the
    // byte.
    for (ChannelEntry& c : packing.channels)
        if (!r.U32(c.sourceUID) || !r.U32(c.sourceChannel) || c.sourceChannel > 3 || !r.F32(c.low) ||
            !r.F32(c.high))
            return false;
    return r.U32(packing.levelsUsed);
}

// Each step can be undone (xor with a shifted copy, multiplication by an odd number), so different
// inputs never give the same result. Zero maps to zero.
uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

float Lattice(uint32_t x, uint32_t y, uint32_t seed)
{
    // Keeps 24 bits, which a float holds exactly, and divides by the largest such number, so the
    // result spans 0 to 1 inclusive. Unsigned products may wrap, so cells at negative coordinates
    // work too.
    return static_cast<float>(Hash(x * 73856093u ^ y * 19349663u ^ Hash(seed)) & 0xFFFFFF) / 16777215.0f;
}

// Package values are outside bytes: NaN and out-of-range numbers convert to the nearest int (NaN to 0).
int32_t ToInt(float v)
{
    // Only NaN differs from itself.
    if (!(v == v))
        return 0;
    // This is the largest float below 2^31. Casting a float outside the int range is undefined, so
    // both ends are cut off before the cast.
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483520.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

uint8_t ToByte(float v)
{
    // Phrased as "not greater" so that NaN also lands on 0; "v <= 0" would let it through to the
    // cast.
    if (!(v > 0.0f))
        return 0;
    // Adding a half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and anything from 1 up gives
    // 255.
    return static_cast<uint8_t>(std::min(v, 1.0f) * 255.0f + 0.5f);
}
} // namespace

TestHooks& GetTestHooks()
{
    return s_Hooks;
}

void ResetTestHooks()
{
    s_Hooks = TestHooks();
}

std::vector<uint8_t> WritePackage(const Package& package)
{
    Writer w;
    w.U32(kPackageMagic);
    w.U32(kVersion);
    w.U32(static_cast<uint32_t>(package.graphs.size()));
    for (const PackageGraph& graph : package.graphs)
    {
        w.Text(graph.name);
        w.U32(static_cast<uint32_t>(graph.inputs.size()));
        for (const PackageInput& input : graph.inputs)
            WriteInput(w, input);
        w.U32(static_cast<uint32_t>(graph.outputs.size()));
        for (const PackageOutput& output : graph.outputs)
            WriteOutput(w, output);
    }
    return w.bytes;
}

// Fills `out` while parsing, so after an error it can hold some of the graphs and must not be
// used.
int32_t ReadPackage(const uint8_t* data, size_t size, Package& out)
{
    Reader r(data, size);
    uint32_t magic = 0, version = 0, graphs = 0;
    // A graph takes at least 12 bytes: its name length, input count and output count.
    if (!r.U32(magic) || magic != kPackageMagic || !r.U32(version) || version != kVersion ||
        !r.Count(graphs, 12))
        return kErrorBadData;
    out.graphs.assign(graphs, PackageGraph());
    for (PackageGraph& graph : out.graphs)
    {
        uint32_t n = 0;
        if (!r.Text(graph.name) || !r.Count(n, kInputBytes))
            return kErrorBadData;
        graph.inputs.resize(n);
        for (PackageInput& input : graph.inputs)
            if (!ReadInput(r, input))
                return kErrorBadData;
        if (!r.Count(n, kOutputBytes))
            return kErrorBadData;
        graph.outputs.resize(n);
        for (PackageOutput& output : graph.outputs)
            if (!ReadOutput(r, output))
                return kErrorBadData;
    }
    // Leftover bytes are an error too, so a package with anything appended is refused.
    return r.AtEnd() ? kOk : kErrorBadData;
}

// Inputs and outputs share one UID space: an output may not take the UID of an input, nor the
// reverse.
bool Linker::UIDTaken(uint32_t uid) const
{
    for (const LinkedInput& i : m_Inputs)
        if (i.input.uid == uid)
            return true;
    for (const LinkedOutput& o : m_Outputs)
        if (o.output.uid == uid)
            return true;
    return false;
}

uint32_t Linker::Rename(uint32_t uid, uint32_t kind, bool notify)
{
    uint32_t renamed = uid;
    // Tries the UID itself first, then hashes of it with a growing step until one is free and
    // nonzero. Nothing random is involved, so pushing the same packages in the same order gives
    // the same UIDs.
    for (uint32_t step = 1; UIDTaken(renamed) || renamed == 0; ++step)
        renamed = Hash(uid + step * 0x9E3779B9u);
    if (renamed != uid && notify && m_Notify)
        m_Notify(kind, uid, renamed);
    return renamed;
}

int32_t Linker::PushAssembly(const uint8_t* data, size_t size)
{
    if (int32_t forced = Enter(kOpPushAssembly))
        return forced;
    Package package;
    // The whole package is parsed before the linker changes, so bad bytes leave earlier assemblies
    // as they were.
    if (int32_t code = ReadPackage(data, size, package))
        return code;
    for (PackageGraph& graph : package.graphs)
    {
        // The index numbers instances, not distinct graphs: pushing one package twice gives two
        // indices. Handles use it to find the "$outputsize" and "$randomseed" that belong to an
        // output.
        const uint32_t index = m_GraphCount++;
        // Colour and height references inside the graph follow the renamed UIDs.
        std::vector<std::pair<uint32_t, uint32_t>> renamed;
        for (PackageInput& input : graph.inputs)
        {
            const uint32_t uid = Rename(input.uid, 1);
            renamed.emplace_back(input.uid, uid);
            input.uid = uid;
            // Added before the next UID is examined, so a duplicate inside the same graph is
            // renamed as well.
            m_Inputs.push_back({input, index});
        }
        const size_t firstOutput = m_Outputs.size();
        for (PackageOutput& output : graph.outputs)
        {
            const uint32_t uid = Rename(output.uid, 0);
            renamed.emplace_back(output.uid, uid);
            output.uid = uid;
            LinkedOutput linked;
            linked.output = output;
            linked.graph = index;
            m_Outputs.push_back(linked);
        }
        // Stops at the first match, so a UID that was just replaced is not looked up again and
        // renamed twice. References to UIDs outside this graph stay as they are.
        auto follow = [&](uint32_t& uid)
        {
            for (const auto& [from, to] : renamed)
                if (uid == from)
                {
                    uid = to;
                    return;
                }
        };
        // Runs after all the graph's outputs are in, because a height source may name an output
        // stored later than the one that uses it.
        for (size_t i = firstOutput; i < m_Outputs.size(); ++i)
        {
            follow(m_Outputs[i].output.colorInputs[0]);
            follow(m_Outputs[i].output.colorInputs[1]);
            follow(m_Outputs[i].output.heightSource);
        }
    }
    return kOk;
}

int32_t Linker::ShuffleOutput(uint32_t uid, uint32_t kitFormat, uint32_t mipCount,
                              const ChannelPacking& packing, uint32_t& newUID)
{
    if (int32_t forced = Enter(kOpShuffle))
        return forced;
    if (kitFormat != kFormatRGBA8)
        return kErrorBadArgument;
    // The original stays in the list, so it can still be selected and can serve as the source of
    // the copy's channels.
    for (LinkedOutput& o : m_Outputs)
        if (o.output.uid == uid)
        {
            // A shuffled output is a new output of the same pattern under a fresh UID.
            LinkedOutput copy = o;
            copy.format = kitFormat;
            copy.mipCount = mipCount;
            copy.packing = packing;
            copy.shuffled = true;
            copy.origin = uid;
            copy.output.uid = 0;
            // The caller gets the new UID back: no change notification for it.
            const uint32_t renamed = Rename(uid + 1, 0, false);
            // The search starts at the next number: output 40 becomes 41 if that is free,
            // otherwise a hash. A wrap from the largest UID to 0 is passed over by Rename.
            copy.output.uid = renamed;
            // A zero source stands for the original output. Filling it in makes channel 0's source
            // nonzero, which is how Compute recognises an output that needs packing.
            for (ChannelEntry& c : copy.packing.channels)
                if (c.sourceUID == uid || c.sourceUID == 0)
                    c.sourceUID = uid;
            // This may reallocate the list and end the life of the loop's reference `o`, so the
            // function returns without touching it again.
            m_Outputs.push_back(copy);
            newUID = renamed;
            return kOk;
        }
    return kErrorUnknownUID;
}

int32_t Linker::SetConstantInput(uint32_t inputUID, const int32_t value[4])
{
    for (LinkedInput& i : m_Inputs)
        if (i.input.uid == inputUID)
        {
            i.constant = true;
            // Kept as raw integers until Handle::Create turns them into floats. A block that is
            // already linked does not change; the value takes effect at the next Link.
            std::memcpy(i.constantValue, value, sizeof(i.constantValue));
            return kOk;
        }
    return kErrorUnknownUID;
}

int32_t Linker::StartSelection()
{
    if (int32_t forced = Enter(kOpStartSelection))
        return forced;
    // Only the selection goes; pushed graphs, constants and shuffled outputs remain.
    m_Selected.clear();
    return kOk;
}

int32_t Linker::SelectOutput(uint32_t uid)
{
    if (int32_t forced = Enter(kOpSelect))
        return forced;
    for (const LinkedOutput& o : m_Outputs)
        if (o.output.uid == uid)
        {
            // Selecting an output twice is accepted, since Link drops repeats.
            m_Selected.push_back(uid);
            return kOk;
        }
    return kErrorUnknownUID;
}

int32_t Linker::Link(const uint8_t*& data, size_t& size)
{
    if (int32_t forced = Enter(kOpLink))
        return forced;
    // The linked data holds every input and, of the outputs, the selected ones and those they read.
    std::vector<const LinkedOutput*> outputs;
    // Adds an output and, recursively, the outputs it reads. A lambda cannot name itself, so it
    // receives itself as `self`. The collected pointers hold because nothing in Link changes
    // m_Outputs.
    auto add = [&](uint32_t uid, auto& self) -> void
    {
        for (const LinkedOutput& o : m_Outputs)
            if (o.output.uid == uid && std::find(outputs.begin(), outputs.end(), &o) == outputs.end())
            {
                // Stored before its sources are followed, so outputs that refer to each other in a
                // circle end at the duplicate test above instead of recursing forever.
                outputs.push_back(&o);
                if (o.output.heightSource != 0)
                    self(o.output.heightSource, self);
                // Unshuffled outputs have zero sources here, which match nothing because no output
                // carries UID 0.
                for (const ChannelEntry& c : o.packing.channels)
                    if (c.sourceUID != uid)
                        self(c.sourceUID, self);
            }
    };
    for (uint32_t uid : m_Selected)
        add(uid, add);
    // A selected output brings the outputs shuffled from it (its formats and packings).
    for (const LinkedOutput& o : m_Outputs)
        if (o.shuffled && std::find(m_Selected.begin(), m_Selected.end(), o.origin) != m_Selected.end())
            add(o.output.uid, add);
    // An empty selection is reported before the old block is replaced, so earlier linked data
    // stays valid after this error.
    if (outputs.empty())
        return kErrorState;
    Writer w;
    w.U32(kLinkedMagic);
    w.U32(kVersion);
    w.U32(static_cast<uint32_t>(m_Inputs.size()));
    for (const LinkedInput& i : m_Inputs)
    {
        WriteInput(w, i.input);
        w.U32(i.graph);
        w.U32(i.constant ? 1 : 0);
        // The four words are written for non-constant inputs too, which keeps the record layout
        // fixed for Create.
        for (int32_t v : i.constantValue)
            w.U32(static_cast<uint32_t>(v));
    }
    w.U32(static_cast<uint32_t>(outputs.size()));
    for (const LinkedOutput* o : outputs)
    {
        WriteOutput(w, o->output);
        w.U32(o->graph);
        w.U32(o->format);
        w.U32(o->mipCount);
        w.U32(o->shuffled ? 1 : 0);
        WritePacking(w, o->packing);
    }
    m_Linked = std::move(w.bytes);
    data = m_Linked.data();
    size = m_Linked.size();
    return kOk;
}

int32_t Handle::Create(const uint8_t* linkedData, size_t size, std::unique_ptr<Handle>& out)
{
    if (int32_t forced = Enter(kOpCreateHandle))
        return forced;
    Reader r(linkedData, size);
    uint32_t magic = 0, version = 0, n = 0;
    // The extra 24 bytes per input are the graph index, the constant flag and four constant words.
    if (!r.U32(magic) || magic != kLinkedMagic || !r.U32(version) || version != kVersion ||
        !r.Count(n, kInputBytes + 24))
        return kErrorBadData;
    // Built aside and handed over only at the end, so `out` is untouched when the data is bad.
    std::unique_ptr<Handle> handle(new Handle());
    handle->m_Inputs.resize(n);
    for (Input& input : handle->m_Inputs)
    {
        PackageInput p;
        uint32_t constant = 0;
        if (!ReadInput(r, p) || !r.U32(input.graph) || !r.U32(constant))
            return kErrorBadData;
        input.desc = {p.uid, p.type, p.name};
        std::memcpy(input.value, p.defaults, sizeof(input.value));
        input.constant = constant != 0;
        // The stored words must be consumed even when unused, or the next record would be read
        // from the wrong place. For a constant, the integer 5 replaces the default as 5.0.
        for (float& v : input.value)
        {
            uint32_t stored = 0;
            if (!r.U32(stored))
                return kErrorBadData;
            if (input.constant)
                v = static_cast<float>(static_cast<int32_t>(stored));
        }
    }
    // Beyond the output itself come graph, format, mip count and shuffled flag (16 bytes) and the
    // packing (68).
    if (!r.Count(n, kOutputBytes + 16 + 68))
        return kErrorBadData;
    handle->m_Outputs.resize(n);
    for (Output& output : handle->m_Outputs)
    {
        uint32_t shuffled = 0;
        if (!ReadOutput(r, output.output) || !r.U32(output.graph) || !r.U32(output.format) ||
            !r.U32(output.mipCount) || !r.U32(shuffled) || !ReadPacking(r, output.packing))
            return kErrorBadData;
        // Clearing the packing leaves channel 0's source at 0, which sends Compute down the
        // unpacked path.
        if (shuffled == 0)
            output.packing = ChannelPacking();
    }
    if (!r.AtEnd())
        return kErrorBadData;
    out = std::move(handle);
    return kOk;
}

size_t Handle::GetInputCount() const
{
    return m_Inputs.size();
}

int32_t Handle::GetInputDesc(uint32_t index, InputDesc& desc) const
{
    if (index >= m_Inputs.size())
        return kErrorBadIndex;
    desc = m_Inputs[index].desc;
    return kOk;
}

int32_t Handle::PushInput(uint32_t options, uint32_t index, uint32_t type, const void* value)
{
    if (int32_t forced = Enter(kOpPushInput))
        return forced;
    if (index >= m_Inputs.size())
        return kErrorBadIndex;
    Input& input = m_Inputs[index];
    if (type != input.desc.type)
        return kErrorBadType;
    // Index and type are checked even for a hint or a constant; the push then succeeds without
    // changing anything. This comes before the null test, so a hint may pass no value.
    if ((options & 2048) != 0 || input.constant)
        return kOk;
    if (value == nullptr)
        return kErrorBadArgument;
    if (type == kInputImage)
    {
        const InputImage& image = *static_cast<const InputImage*>(value);
        if (image.width <= 0 || image.height <= 0 || image.pixels == nullptr)
            return kErrorBadArgument;
        // The pixels are copied, so the caller may release its image after the call. Rows must be
        // tightly packed, width * 4 bytes each.
        input.image.assign(image.pixels, image.pixels + static_cast<size_t>(image.width) * image.height * 4);
        input.imageWidth = image.width;
        input.imageHeight = image.height;
    }
    else if (type <= kInputFloat4)
        std::memcpy(input.value, value, sizeof(input.value));
    else
    {
        // Integers are kept as floats like the package defaults, exact up to 16777216 in
        // magnitude.
        int32_t integers[4];
        std::memcpy(integers, value, sizeof(integers));
        for (int i = 0; i < 4; ++i)
            input.value[i] = static_cast<float>(integers[i]);
    }
    return kOk;
}

int32_t Handle::PushOutputs(uint32_t options, const uint32_t* uids, size_t count)
{
    if (int32_t forced = Enter(kOpPushOutputs))
        return forced;
    if ((options & 2) == 0 || (count != 0 && uids == nullptr))
        return kErrorBadArgument;
    // The whole list is checked before anything is added, so one unknown UID leaves the pushed set
    // unchanged. Compute relies on this when it dereferences FindOutput without a test.
    for (size_t i = 0; i < count; ++i)
        if (FindOutput(uids[i]) == nullptr)
            return kErrorUnknownUID;
    if ((options & 2048) != 0)
        return kOk;
    // Successive pushes add up until EndPush, and a repeated UID still gives one result.
    for (size_t i = 0; i < count; ++i)
        if (std::find(m_Pushed.begin(), m_Pushed.end(), uids[i]) == m_Pushed.end())
            m_Pushed.push_back(uids[i]);
    return kOk;
}

void Handle::EndPush()
{
    // Pushed input values stay for the next round; only the outputs are forgotten.
    m_Pushed.clear();
}

int32_t Handle::SetHardResources(uint64_t memoryBudget, const uint8_t*)
{
    m_MemoryBudget = memoryBudget;
    return kOk;
}

const Handle::Input* Handle::FindInputByName(uint32_t graph, const char* name) const
{
    // The graph has to match as well, since each graph instance can have its own input called
    // "$outputsize".
    for (const Input& input : m_Inputs)
        if (input.graph == graph && input.desc.name == name)
            return &input;
    return nullptr;
}

const Handle::Input* Handle::FindInputByUID(uint32_t uid) const
{
    for (const Input& input : m_Inputs)
        if (input.desc.uid == uid)
            return &input;
    return nullptr;
}

const Handle::Output* Handle::FindOutput(uint32_t uid) const
{
    for (const Output& output : m_Outputs)
        if (output.output.uid == uid)
            return &output;
    return nullptr;
}

float BricksWeight(int32_t x, int32_t y, int32_t width, int32_t height, float perRow, float rows,
                   float mortar)
{
    // Samples the pixel's centre and scales to rows: the whole part is the row, the fraction the
    // place within it.
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height) * rows;
    const float row = std::floor(v);
    float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * perRow;
    // Odd rows shift by half a brick, which gives the running bond.
    if (std::fmod(row, 2.0f) != 0.0f)
        u += 0.5f;
    const float fu = u - std::floor(u);
    const float fv = v - row;
    // The mortar is a fraction of a brick's height, so it is rescaled for the width. With 8 per
    // row, 4 rows and 0.1, this is 0.2: 0.2 of 1/8 equals 0.1 of 1/4, so joints are equally thick
    // on a square output.
    const float mortarU = mortar * perRow / rows;
    const bool isMortar = fv < mortar || fu < mortarU;
    return isMortar ? 0.0f : 1.0f;
}

float CheckerWeight(int32_t x, int32_t y, int32_t width, int32_t height, float cells)
{
    // At width 256 with 8 cells, x = 40 gives 1.25, so cell 1; with y in cell 0 the sum is odd and
    // the weight 1.
    const int32_t cx = ToInt(static_cast<float>(x) * cells / static_cast<float>(width));
    const int32_t cy = ToInt(static_cast<float>(y) * cells / static_cast<float>(height));
    // Added as unsigned because ToInt may return the largest int, and a signed sum could overflow.
    return ((static_cast<uint32_t>(cx) + static_cast<uint32_t>(cy)) & 1u) != 0 ? 1.0f : 0.0f;
}

float GradientWeight(int32_t x, int32_t y, int32_t width, int32_t height, float angle)
{
    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) - 0.5f;
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height) - 0.5f;
    // Coordinates are centred, so the middle of the image stays near 0.5 at any angle. Diagonals
    // need the clamp: at 45 degrees a corner reaches about 0.5 + 0.707.
    return std::clamp(u * std::cos(angle) + v * std::sin(angle) + 0.5f, 0.0f, 1.0f);
}

float NoiseWeight(int32_t x, int32_t y, int32_t width, int32_t height, float cells, uint32_t seed)
{
    // Position in lattice cells: with 8 cells over 256 pixels, x = 40 gives 1.25, a quarter of the
    // way into cell 1.
    const float u = static_cast<float>(x) * cells / static_cast<float>(width);
    const float v = static_cast<float>(y) * cells / static_cast<float>(height);
    const int32_t sx0 = ToInt(std::floor(u));
    const int32_t sy0 = ToInt(std::floor(v));
    const uint32_t ix = static_cast<uint32_t>(sx0);
    const uint32_t iy = static_cast<uint32_t>(sy0);
    const float fx = u - static_cast<float>(sx0);
    const float fy = v - static_cast<float>(sy0);
    // Smoothstep flattens the slope at the lattice points so that cell borders do not show as
    // creases: 0.25 becomes 0.15625, 0.5 stays 0.5.
    const float sx = fx * fx * (3.0f - 2.0f * fx);
    const float sy = fy * fy * (3.0f - 2.0f * fy);
    // Blends along x on the upper and lower lattice rows, then along y between the two. The
    // unsigned "+ 1" may wrap without being undefined.
    const float a = Lattice(ix, iy, seed) + (Lattice(ix + 1u, iy, seed) - Lattice(ix, iy, seed)) * sx;
    const float b =
        Lattice(ix, iy + 1u, seed) + (Lattice(ix + 1u, iy + 1u, seed) - Lattice(ix, iy + 1u, seed)) * sx;
    return a + (b - a) * sy;
}

std::vector<uint8_t> Handle::Generate(const Output& out, int32_t width, int32_t height, int depth) const
{
    const PackageOutput& o = out.output;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    if (o.generator == kGenerateNormalFromHeight)
    {
        const Output* source = FindOutput(o.heightSource);
        // Without a usable source the result is a flat normal, the same bytes a constant height
        // would give. Since a normal map is refused as a source, the recursion goes one level
        // deep.
        if (source == nullptr || depth > 4 || source->output.generator == kGenerateNormalFromHeight)
        {
            for (size_t i = 0; i < pixels.size(); i += 4)
                pixels[i] = pixels[i + 1] = 128, pixels[i + 2] = 255, pixels[i + 3] = 255;
            return pixels;
        }
        // The height is the source's own pattern at this output's size, without its packing, and
        // only its red channel is read.
        const std::vector<uint8_t> h = Generate(*source, width, height, depth + 1);
        const float strength = o.params[0];
        auto at = [&](int32_t x, int32_t y)
        {
            // Neighbours wrap around the edges, so x = -1 reads the last column and the normals
            // continue across a repeated texture.
            x = (x + width) % width;
            y = (y + height) % height;
            return static_cast<float>(h[(static_cast<size_t>(y) * width + x) * 4]) / 255.0f;
        };
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                const float dx = (at(x + 1, y) - at(x - 1, y)) * strength;
                const float dy = (at(x, y + 1) - at(x, y - 1)) * strength;
                // Length of the vector (-dx, -dy, 1). The 1 keeps it from reaching zero. With dx =
                // 1 and dy = 0 it is 1.414, and the pixel becomes 37, 128, 218.
                const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
                uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                p[0] = ToByte(-dx / len * 0.5f + 0.5f);
                p[1] = ToByte(-dy / len * 0.5f + 0.5f);
                p[2] = ToByte(1.0f / len * 0.5f + 0.5f);
                p[3] = 255;
            }
        return pixels;
    }
    float colors[2][4];
    for (int c = 0; c < 2; ++c)
    {
        // A colour input that is not named or not found falls back to the colour stored with the
        // output.
        const Input* input = o.colorInputs[c] != 0 ? FindInputByUID(o.colorInputs[c]) : nullptr;
        std::memcpy(colors[c], input != nullptr ? input->value : o.colors[c], sizeof(colors[c]));
    }
    const Input* seedInput = FindInputByName(out.graph, "$randomseed");
    // A graph without "$randomseed" uses seed 0. Negative seeds wrap to large unsigned numbers.
    const uint32_t seed = seedInput != nullptr ? static_cast<uint32_t>(ToInt(seedInput->value[0])) : 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            float w = 0;
            switch (o.generator)
            {
            case kGenerateBricks:
                w = BricksWeight(x, y, width, height, o.params[0], o.params[1], o.params[2]);
                break;
            case kGenerateChecker:
                w = CheckerWeight(x, y, width, height, o.params[0]);
                break;
            case kGenerateGradient:
                w = GradientWeight(x, y, width, height, o.params[3]);
                break;
            default:
                w = NoiseWeight(x, y, width, height, o.params[0], seed);
                break;
            }
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // Alpha is blended like the colours; weight 0 gives the first colour and 1 the second.
            for (int c = 0; c < 4; ++c)
                p[c] = ToByte(colors[0][c] + (colors[1][c] - colors[0][c]) * w);
        }
    return pixels;
}

int32_t Handle::Compute(const std::function<void(OutputResult&)>& onOutput)
{
    if (int32_t forced = Enter(kOpCompute))
        return forced;
    if (s_Hooks.computeDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(s_Hooks.computeDelayMs));
    // The callback runs inside this loop, so it must not push outputs to this handle or end the
    // push: both change the list being walked.
    for (uint32_t uid : m_Pushed)
    {
        const Output& output = *FindOutput(uid);
        const Input* size = FindInputByName(output.graph, "$outputsize");
        // Sizes are log2 and limited to 1 through 4096 pixels, which fits the result's 16-bit
        // fields: (10, 9) gives 1024 x 512. Without the input the output is 256 x 256.
        const int32_t log2w = size != nullptr ? std::clamp(ToInt(size->value[0]), 0, 12) : 8;
        const int32_t log2h = size != nullptr ? std::clamp(ToInt(size->value[1]), 0, 12) : log2w;
        const int32_t width = 1 << log2w;
        const int32_t height = 1 << log2h;
        OutputResult result;
        result.uid = uid;
        result.width = static_cast<uint16_t>(width);
        result.height = static_cast<uint16_t>(height);
        result.format = static_cast<uint8_t>(output.format);
        result.mipCount = 1;
        std::vector<uint8_t> own = Generate(output, width, height, 0);
        // ShuffleOutput leaves no source at zero, so testing the first channel is enough to tell a
        // packed output.
        if (output.packing.channels[0].sourceUID == 0)
            result.pixels = std::move(own);
        else
        {
            // Each destination channel takes a channel of its source output, remapped by the levels.
            result.pixels.resize(own.size());
            for (int c = 0; c < 4; ++c)
            {
                const ChannelEntry& entry = output.packing.channels[c];
                const Output* source = FindOutput(entry.sourceUID);
                // Other sources are generated at this output's size so that pixel offsets line up.
                // Their own packing is not applied, so packings do not chain.
                const std::vector<uint8_t> from =
                    source == nullptr || source == &output ? own : Generate(*source, width, height, 0);
                for (size_t i = 0; i < from.size(); i += 4)
                {
                    float v = static_cast<float>(from[i + entry.sourceChannel]) / 255.0f;
                    // Low above high inverts the channel: with low 1 and high 0, byte 51 (0.2)
                    // becomes 204 (0.8).
                    if (output.packing.levelsUsed != 0)
                        v = entry.low + (entry.high - entry.low) * v;
                    result.pixels[i + c] = ToByte(v);
                }
            }
        }
        // The result is rebuilt for each output, so the callback may move the pixels out of it.
        onOutput(result);
    }
    return kOk;
}
} // namespace proctex
