/*
 * Keeps a recorded block of rendering commands that can be replayed with fresh shader values.
 * During recording, a DisplayListRecordingState gathers patches, each naming a value and the byte
 * offset where it sits in the recorded data; the ThreadedDisplayList constructor then copies the
 * data and patches and takes over the references to nested lists. On a call, ResolveValues looks
 * up current values in the device's built-in tables or the caller's property sheet and packs them
 * in patch order, and ApplyValues walks the same patches to write them over the data. Both depend
 * on identical patch order and element sizes. A serializing client gets a call command instead of
 * this in-place patching.
 */
#include "engine/gfxdevices/threaded/ThreadedDisplayList.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"
#include "engine/gfxdevices/threaded/GfxDeviceWorker.h"
#include "engine/shaders/ShaderPropertySheet.h"

namespace
{
// Indexed by kind, so the order must follow the kind constants. 64 is a 4x4 float matrix, and 12
// is the three words ResolveValues writes for a texture.
constexpr int32_t kDisplayListElementBytes[kDisplayListKindCount] = {4, 16, 64, 12, 4};

// The top two bits mark a built-in name and the low 30 bits are its table index, so 0x40000005 is
// entry 5. The value -1 has both bits set too, yet means no name, hence the separate test.
bool IsBuiltinName(int32_t name)
{
    return name != -1 && (((uint32_t)name >> 30) & 3u) != 0;
}

// What an integer patch holds (its `bindingFirst`): a buffer handle, or a texture slot's texture ID or
// dimension.
constexpr int16_t kIntegerBuffer = 0;
// The two texture values must stay consecutive: AddSheetPatches loops from one to the other and
// uses their difference as the word offset inside the slot.
constexpr int16_t kIntegerTextureID = 1;
constexpr int16_t kIntegerTextureDimension = 2;

// The sheet section of the float, vector and matrix kinds.
constexpr uint32_t kSheetKindOf[3] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};
// Bytes before the value buffer in a sheet's flat form: the six section starts, then a name and a
// descriptor per property.
uint64_t FlatValuesStart(const ShaderPropertySheet& sheet)
{
    // With 3 properties this is 4 * 6 + 8 * 3 = 48 bytes.
    return 4u * (kShaderPropKindCount + 1) + 8u * (uint64_t)sheet.GetPropertyCount();
}

// The property a patch names in a sheet: the recorded position when the name still matches there, else
// the first property of that name in the kind's section; -1 when there is none.
int32_t FindPatchProperty(const ShaderPropertySheet& sheet, uint32_t sheetKind, const DisplayListPatch& patch)
{
    const int32_t start = sheet.GetKindStart(sheetKind);
    const int32_t count = sheet.GetKindCount(sheetKind);
    // `patch.index` counts from the section's start while the result is a position in the whole
    // sheet. The range test comes first so that a sheet with fewer properties isn't read past its
    // section; an index of -1 goes straight to the search.
    if (patch.index >= 0 && patch.index < count && sheet.GetName(start + patch.index).index == patch.name)
        return start + patch.index;
    for (int32_t i = start; i < start + count; ++i)
        if (sheet.GetName(i).index == patch.name)
            return i;
    return -1;
}
} // namespace

// Gives 0 for an unknown kind, whereas GetValueBytes and ApplyValues index the table directly and
// need a valid one.
int32_t DisplayListElementSize(int32_t kind)
{
    return kind >= 0 && kind < kDisplayListKindCount ? kDisplayListElementBytes[kind] : 0;
}

void DisplayListRecordingState::Reset()
{
    // Patches and totals have to be cleared together, since the totals later size the buffer that
    // the patches fill.
    for (int32_t i = 0; i < kDisplayListKindCount; ++i)
    {
        patches[i].clear();
        totals[i] = 0;
    }
    discardRecording = false;
    shadersSet = false;
    for (bool& active : stageActive)
        active = false;
    stencilRefBits = 0;
    calledLists.clear();
}

void DisplayListRecordingState::AddPatch(int32_t kind, const DisplayListPatch& patch)
{
    if (kind < 0 || kind >= kDisplayListKindCount)
        return;
    patches[kind].push_back(patch);
    // Floats, vectors and matrices count array elements, the other kinds one per patch. A vector
    // patch with count 3 adds 3, which GetValueBytes turns into 48 bytes. ApplyValues uses the
    // same rule to step through the values.
    totals[kind] += kind <= kDisplayListMatrix ? patch.count : 1u;
}

// `flatOffset` is where the sheet's flat form begins in the recorded data, so the patch offsets
// come out relative to the whole list. With `flatOffset` 100 and 3 properties the values start at
// 148, and a descriptor offset of 16 gives a patch at 164.
void DisplayListRecordingState::AddSheetPatches(const ShaderPropertySheet& sheet, uint64_t flatOffset)
{
    const uint64_t values = flatOffset + FlatValuesStart(sheet);
    for (int32_t kind = kDisplayListFloat; kind <= kDisplayListMatrix; ++kind)
    {
        const uint32_t sheetKind = kSheetKindOf[kind];
        const int32_t start = sheet.GetKindStart(sheetKind);
        for (int32_t i = start; i < start + sheet.GetKindCount(sheetKind); ++i)
        {
            DisplayListPatch patch;
            patch.name = sheet.GetName(i).index;
            // A name that reads as a built-in one would be looked up in the wrong table: left as recorded.
            if (IsBuiltinName(patch.name) || patch.name == -1)
                continue;
            const uint32_t descriptor = sheet.GetDescriptor(i);
            patch.index = i - start;
            patch.offset = values + ShaderPropertySheet::DescriptorOffset(descriptor);
            patch.count = (uint16_t)ShaderPropertySheet::DescriptorArraySize(descriptor);
            AddPatch(kind, patch);
        }
    }
    // Buffer handles take the integer kind, looked up by name at every call.
    const int32_t start = sheet.GetKindStart(kShaderPropBuffer);
    for (int32_t i = start; i < start + sheet.GetKindCount(kShaderPropBuffer); ++i)
    {
        DisplayListPatch patch;
        patch.name = sheet.GetName(i).index;
        if (patch.name == -1)
            continue;
        // -1 fails the recorded-position test; the buffer branch of ResolveValues doesn't read the
        // index at all and goes by name.
        patch.index = -1;
        patch.bindingFirst = kIntegerBuffer;
        patch.offset = values + ShaderPropertySheet::DescriptorOffset(sheet.GetDescriptor(i));
        AddPatch(kDisplayListInteger, patch);
    }
    // A texture slot's bound texture and its dimension: two integers of the slot, found like the vectors
    // (recorded position, else name). The slot's other words and its companion vectors stay as recorded
    // or are patched as vectors.
    const int32_t textures = sheet.GetKindStart(kShaderPropTexture);
    for (int32_t i = textures; i < textures + sheet.GetKindCount(kShaderPropTexture); ++i)
    {
        DisplayListPatch patch;
        patch.name = sheet.GetName(i).index;
        if (patch.name == -1)
            continue;
        patch.index = i - textures;
        const uint64_t slot = values + ShaderPropertySheet::DescriptorOffset(sheet.GetDescriptor(i));
        // Two patches share the name and index and differ in the word they select: the texture ID
        // goes to the slot's first four bytes, the dimension to the next four.
        for (int16_t word = kIntegerTextureID; word <= kIntegerTextureDimension; ++word)
        {
            patch.bindingFirst = word;
            patch.offset = slot + 4u * (uint64_t)(word - kIntegerTextureID);
            AddPatch(kDisplayListInteger, patch);
        }
    }
}

ThreadedDisplayList* CreateThreadedDisplayList(const void* data, int32_t size,
                                               DisplayListRecordingState& state)
{
    // The object is built in memory from the engine's allocator, so its storage has to go back
    // there after an explicit destructor call; a plain `delete` would not match. The destructor
    // itself frees only the data block.
    void* memory = TORVO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(ThreadedDisplayList), 16);
    return new (memory) ThreadedDisplayList(data, size, state);
}

ThreadedDisplayList::ThreadedDisplayList(const void* data, int32_t size, DisplayListRecordingState& state)
    : m_Size(size)
{
    // An empty list still gets a one-byte block, so the allocation is never for zero bytes.
    m_Data = static_cast<uint8_t*>(TORVO_MALLOC_ALIGNED(kMemGfxDevice, (uint64_t)(size > 0 ? size : 1), 16));
    if (size > 0)
        std::memcpy(m_Data, data, (size_t)size);
    for (int32_t i = 0; i < kDisplayListKindCount; ++i)
    {
        // Patches are copied, whereas the called lists below are swapped out, because those carry
        // references that may have only one owner.
        m_Patches[i] = state.patches[i];
        m_Totals[i] = state.totals[i];
    }
    m_ShadersSet = state.shadersSet;
    for (int32_t i = 0; i < kShaderStageCount; ++i)
        m_StageActive[i] = state.stageActive[i];
    m_StencilRefBits = state.stencilRefBits;
    // The references the recording took for lists it called now belong to this list.
    m_CalledLists.swap(state.calledLists);
}

// Drops the one reference held for each nested list, which kept it alive for as long as this list
// could replay it.
ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* list : m_CalledLists)
        list->Release();
    TORVO_FREE(kMemGfxDevice, m_Data);
}

// The exact size of the buffer ResolveValues fills and ApplyValues reads for this kind.
uint64_t ThreadedDisplayList::GetValueBytes(int32_t kind) const
{
    return m_Totals[kind] * (uint64_t)kDisplayListElementBytes[kind];
}

// Writes one packed run per patch into `out`, which must hold GetValueBytes(kind) bytes. Every
// path advances `at` by the patch's full size even when no value is found, since a skipped advance
// would shift all later values onto the wrong patches.
void ThreadedDisplayList::ResolveValues(const GfxDevice& device, int32_t kind, uint8_t* out,
                                        const ShaderPropertySheet* sheet) const
{
    const BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    const Matrix4x4f identity(Matrix4x4f::kIdentity);
    uint8_t* at = out;
    for (const DisplayListPatch& patch : m_Patches[kind])
    {
        const uint32_t builtin = (uint32_t)patch.name & 0x3FFFFFFFu;
        const bool isBuiltin = IsBuiltinName(patch.name);
        // Built-in names skip this block and go to the switch, so there the float, vector and
        // matrix cases see built-in names only. Textures and integers reach the switch whatever
        // their name.
        if (!isBuiltin && kind <= kDisplayListMatrix)
        {
            const size_t element = (size_t)kDisplayListElementBytes[kind];
            const size_t bytes = element * patch.count;
            if (sheet == nullptr)
            {
                // No sheet: the bytes stay as they are (recorded, or written by the last call).
                if (patch.offset <= (uint64_t)m_Size && bytes <= (uint64_t)m_Size - patch.offset)
                    std::memcpy(at, m_Data + patch.offset, bytes);
                else
                    std::memset(at, 0, bytes);
                at += bytes;
                continue;
            }
            const int32_t property = FindPatchProperty(*sheet, kSheetKindOf[kind], patch);
            const void* value = property >= 0 ? sheet->GetValue(property) : nullptr;
            // The copy is limited to the shorter array. If the patch has 4 elements and the sheet
            // 2, two are copied and two filled in below; extra sheet elements are ignored, as the
            // recorded data has no room for them.
            const size_t have =
                value != nullptr
                    ? std::min<size_t>(patch.count, (size_t)ShaderPropertySheet::DescriptorArraySize(
                                                        sheet->GetDescriptor(property)))
                    : 0;
            if (have > 0)
                std::memcpy(at, value, have * element);
            // Missing elements: zeros, identity matrices for the matrix kind.
            for (size_t i = have; i < patch.count; ++i)
            {
                if (kind == kDisplayListMatrix)
                    std::memcpy(at + i * element, &identity, element);
                else
                    std::memset(at + i * element, 0, element);
            }
            at += bytes;
            continue;
        }
        switch (kind)
        {
        case kDisplayListFloat:
            // A built-in float is the x component of a built-in vector. Only the first element
            // receives it; the rest of an array stays zero.
            std::memset(at, 0, (size_t)patch.count * 4);
            if (isBuiltin && builtin < (uint32_t)kBuiltinVectorCount)
                std::memcpy(at, &builtins.vectors[builtin].x, 4);
            at += (size_t)patch.count * 4;
            break;
        case kDisplayListVector:
            for (uint32_t i = 0; i < patch.count; ++i, at += 16)
            {
                // An array takes consecutive table entries starting at the named one, and elements
                // past the table's end become zero.
                if (isBuiltin && builtin + i < (uint32_t)kBuiltinVectorCount)
                    std::memcpy(at, &builtins.vectors[builtin + i], 16);
                else
                    std::memset(at, 0, 16);
            }
            break;
        case kDisplayListMatrix:
            for (uint32_t i = 0; i < patch.count; ++i, at += 64)
            {
                const Matrix4x4f& m = isBuiltin && builtin + i < (uint32_t)kBuiltinMatrixCount
                                          ? builtins.matrices[builtin + i]
                                          : identity;
                std::memcpy(at, &m, 64);
            }
            break;
        case kDisplayListTexture:
        {
            // The two binding words come from the patch and only the texture ID is read from the
            // device. An unknown name yields three zero words.
            int32_t words[3] = {0, 0, 0};
            if (isBuiltin && builtin < (uint32_t)kBuiltinTextureCount)
            {
                words[0] = patch.bindingFirst;
                words[1] = patch.bindingSecond;
                words[2] = (int32_t)builtins.textures[builtin].texture.m_ID;
            }
            std::memcpy(at, words, 12);
            at += 12;
            break;
        }
        default:
        {
            // Integers: no built-in values. Without a sheet the bytes stay as they are.
            uint32_t word = 0;
            if (sheet == nullptr)
            {
                if (patch.offset <= (uint64_t)m_Size && 4u <= (uint64_t)m_Size - patch.offset)
                    std::memcpy(&word, m_Data + patch.offset, 4);
            }
            else if (patch.bindingFirst == kIntegerTextureID || patch.bindingFirst == kIntegerTextureDimension)
            {
                // A texture slot's word; a texture the call's sheet lacks binds nothing.
                const int32_t property = FindPatchProperty(*sheet, kShaderPropTexture, patch);
                if (const void* value = property >= 0 ? sheet->GetValue(property) : nullptr)
                {
                    ShaderTextureSlot slot;
                    std::memcpy(&slot, value, sizeof(slot));
                    word = patch.bindingFirst == kIntegerTextureID ? slot.textureID : (uint32_t)slot.dimension;
                }
            }
            else
            {
                const int32_t start = sheet->GetKindStart(kShaderPropBuffer);
                const int32_t end = start + sheet->GetKindCount(kShaderPropBuffer);
                for (int32_t i = start; i < end; ++i)
                    if (sheet->GetName(i).index == patch.name)
                    {
                        // The first buffer of that name decides: the search ends there even if it
                        // has no value, leaving the word 0.
                        if (const void* value = sheet->GetValue(i))
                            std::memcpy(&word, value, 4);
                        break;
                    }
            }
            std::memcpy(at, &word, 4);
            at += 4;
            break;
        }
        }
    }
}

// Overwrites the list's own data, so a later call without a sheet starts from the values written
// here.
void ThreadedDisplayList::ApplyValues(int32_t kind, const uint8_t* values)
{
    const uint8_t* at = values;
    for (const DisplayListPatch& patch : m_Patches[kind])
    {
        const uint64_t bytes =
            (uint64_t)kDisplayListElementBytes[kind] * (kind <= kDisplayListMatrix ? patch.count : 1u);
        if (patch.offset <= (uint64_t)m_Size && bytes <= (uint64_t)m_Size - patch.offset)
            std::memcpy(m_Data + patch.offset, at, (size_t)bytes);
        // Advances even when the patch was skipped for lying outside the data, to stay in step
        // with ResolveValues.
        at += bytes;
    }
}

void ThreadedDisplayList::Call(GfxDeviceClient& client, const ShaderPropertySheet* sheet)
{
    if (client.IsSerializing())
        client.WriteDisplayListCall(this, sheet);
    else
    {
        std::vector<uint8_t> values;
        for (int32_t kind = 0; kind < kDisplayListKindCount; ++kind)
        {
            if (m_Patches[kind].empty())
                continue;
            // Sized anew for each kind because ResolveValues starts every kind at the front of the
            // buffer.
            values.assign((size_t)GetValueBytes(kind), 0);
            ResolveValues(client, kind, values.data(), sheet);
            ApplyValues(kind, values.data());
        }
        // All kinds must be applied by now, since the worker is handed this list itself and not a
        // patched copy.
        client.GetWorker()->PlayDisplayListNow(this);
    }
    // Both paths end by bringing the client's own record in line with what the list leaves behind.
    // Stage flags are passed on only if the list set shaders, so otherwise the client keeps its
    // current ones; the stencil reference bits are passed on every time.
    if (m_ShadersSet)
        client.SetStageFlags(m_StageActive);
    client.SetStencilRefBits(m_StencilRefBits);
}
