/*
 * Resolves shader property values by name, searching device built-ins and two property sheets in
 * priority order and ending in a static default. The numeric, buffer and texture lookups return a
 * pointer to the value and can also report a 64-bit location saying which source answered. Results
 * point into a sheet, the device's built-in values, a static constant or, for built-in textures, a
 * per-thread record, so their lifetime depends on the source. SheetValueSource puts one
 * kind-switched entry point over these lookups and turns the "default" and "no name" locations
 * into null. A separate replaceable callback supplies texture IDs when a binding is made from a
 * value whose ID is 0.
 */
#include "engine/shaders/ShaderPropertyLookup.h"

#include <atomic>

#include "engine/gfx/GfxDevice.h"

namespace Tintwork
{
namespace
{
// Fallbacks are handed out by address, so they need static storage. Both have 16 elements, enough
// for a whole matrix to be read through the returned pointer.
const float kZeroVector[16] = {};
const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const uint32_t kZeroBuffer = 0;
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

// An explicit device wins, and the global one is used only if it exists. The result can still be
// null, which callers have to handle.
GfxDevice* DeviceOr(GfxDevice* device)
{
    if (device != nullptr)
        return device;
    return IsGfxDevice() ? &GetGfxDevice() : nullptr;
}

// Callers may pass null when they don't need the location, so the lookups can call this
// unconditionally.
void Store(uint64_t* out, uint32_t where, uint32_t index)
{
    if (out != nullptr)
        *out = MakeLocation(where, index);
}

// The entry of `name` among the sheet's properties of `kind`: the value, its position within the kind and
// its array size; null when absent.
const void* FindInSheet(const ShaderPropertySheet* sheet, uint32_t kind, FastPropertyName name,
                        int32_t& indexInKind, int32_t& arraySize)
{
    if (sheet == nullptr)
        return nullptr;
    // A negative position means the sheet has no such property. Both outputs are written only on
    // success, so a failed search leaves the caller's initial index and array size intact for the
    // next sheet.
    const int32_t i = sheet->FindProperty(kind, name);
    if (i < 0)
        return nullptr;
    const void* value = sheet->GetValue(i);
    if (value == nullptr)
        return nullptr;
    // FindProperty gives a position in the whole sheet, while the location records one relative to
    // the kind. If the kind starts at 5 and the property is at 7, the index is 2.
    indexInKind = i - sheet->GetKindStart(kind);
    arraySize = ShaderPropertySheet::DescriptorArraySize(sheet->GetDescriptor(i));
    return value;
}

// Shared search for float, vector and matrix. A built-in name is answered from the device and
// never looked up in the sheets; other names try the first sheet, then the second. The result is
// the fallback unless a source replaces it.
const float* LookupNumeric(uint32_t kind, const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                           FastPropertyName name, uint64_t* outLocation, int32_t* outArraySize,
                           GfxDevice* device, const float* fallback)
{
    int32_t arraySize = 1;
    const float* result = fallback;
    if (name.index == -1)
    {
        Store(outLocation, kLocationNoName, kAllOnes);
    }
    else if (name.IsBuiltin())
    {
        // The index packs two things: the bits under the mask tell which built-in array is meant,
        // and the remaining bits are the position in it.
        const uint32_t builtin = (uint32_t)name.index & ~kShaderPropKindMask;
        // The location is recorded before the value is known, so it says built-in even when a
        // missing device, an out-of-range position or a kind mismatch leaves the fallback as the
        // result.
        Store(outLocation, kLocationBuiltin, builtin);
        GfxDevice* d = DeviceOr(device);
        if (d != nullptr)
        {
            const BuiltinShaderParamValues& values = d->GetBuiltinParamValues();
            const uint32_t kindBits = (uint32_t)name.index & kShaderPropKindMask;
            if (kindBits == kShaderPropBuiltinVector && builtin < (uint32_t)kBuiltinVectorCount)
                result = &values.vectors[builtin].x;
            else if (kindBits == kShaderPropBuiltinMatrix && builtin < (uint32_t)kBuiltinMatrixCount)
                result = values.matrices[builtin].GetPtr();
        }
        // A float reads the x component of the built-in vector; a vector or matrix kind mismatch reads the
        // default.
        if (kind == kShaderPropFloat &&
            ((uint32_t)name.index & kShaderPropKindMask) != kShaderPropBuiltinVector)
            result = fallback;
        if (kind == kShaderPropVector &&
            ((uint32_t)name.index & kShaderPropKindMask) != kShaderPropBuiltinVector)
            result = fallback;
        if (kind == kShaderPropMatrix &&
            ((uint32_t)name.index & kShaderPropKindMask) != kShaderPropBuiltinMatrix)
            result = fallback;
    }
    else
    {
        int32_t index = 0;
        // The first sheet shadows the second: a name present in both yields the first sheet's
        // value, index and array size.
        if (const void* v = FindInSheet(first, kind, name, index, arraySize))
        {
            Store(outLocation, kLocationFirstSheet, (uint32_t)index);
            result = static_cast<const float*>(v);
        }
        else if ((v = FindInSheet(second, kind, name, index, arraySize)) != nullptr)
        {
            Store(outLocation, kLocationSecondSheet, (uint32_t)index);
            result = static_cast<const float*>(v);
        }
        else
        {
            arraySize = 1;
            Store(outLocation, kLocationDefault, kAllOnes);
        }
    }
    if (outArraySize != nullptr)
        *outArraySize = arraySize;
    return result;
}

constexpr ShaderSheetTextureValue DefaultTexture(int32_t dimension)
{
    // Texture ID 0 marks the record as having no texture of its own; only the dimension differs
    // between the defaults.
    return {0, dimension, kShaderTextureDimensionAny, -1, -1, -1, -1};
}
const ShaderSheetTextureValue kDefaultTextures[7] = {DefaultTexture(0), DefaultTexture(1), DefaultTexture(2),
                                                     DefaultTexture(3), DefaultTexture(4), DefaultTexture(5),
                                                     DefaultTexture(6)};

// Fills the output only if the built-in exists, has a nonzero texture ID and fits the requested
// dimension. On false the output is untouched and the caller goes on to its next source.
bool BuiltinTextureQualifies(GfxDevice* device, uint32_t builtin, int32_t dimension,
                             ShaderSheetTextureValue& out)
{
    if (device == nullptr || builtin >= (uint32_t)kBuiltinTextureCount)
        return false;
    const BuiltinTextureRecord& record = device->GetBuiltinParamValues().textures[builtin];
    if (record.texture.m_ID == 0)
        return false;
    if (dimension != kTextureDimensionAny && record.dimension != dimension)
        return false;
    out = ShaderSheetTextureValue{record.texture.m_ID, record.dimension, kShaderTextureDimensionAny, -1, -1, -1, -1};
    return true;
}

// Holds the record behind a returned built-in texture pointer. The next built-in texture answer on
// the same thread overwrites it, so callers must copy what they want to keep.
thread_local ShaderSheetTextureValue t_BuiltinTextureAnswer;
std::atomic<DefaultTextureIDLookup> g_DefaultTextureIDLookup{nullptr};
} // namespace

DefaultTextureIDLookup SetDefaultTextureIDLookup(DefaultTextureIDLookup lookup)
{
    // The release half publishes whatever the caller set up before installing the callback,
    // pairing with the acquire load in the reader. The previous callback is returned, so it can be
    // put back later.
    return g_DefaultTextureIDLookup.exchange(lookup, std::memory_order_acq_rel);
}

uint32_t GetDefaultTextureIDForDimension(int32_t dimension)
{
    // Loading once into a local keeps the null test and the call on the same pointer, even if
    // another thread swaps the callback in between.
    const DefaultTextureIDLookup lookup = g_DefaultTextureIDLookup.load(std::memory_order_acquire);
    return lookup != nullptr && dimension >= 0 && dimension <= kTextureDimensionAny ? lookup(dimension) : 0;
}

GfxTextureBinding MakeTextureBinding(const ShaderTextureValue& value, int32_t unit, int32_t sampler)
{
    GfxTextureBinding binding;
    binding.unit = unit;
    binding.sampler = sampler;
    // An ID of 0 is replaced by the callback's texture for the value's dimension. It stays 0 if no
    // callback is installed or the dimension is out of range.
    binding.textureID = value.textureID != 0 ? value.textureID : GetDefaultTextureIDForDimension(value.dimension);
    return binding;
}

void MakeTextureDefault(int32_t dimension, const std::string& defaultTextureName, ShaderSheetTextureValue& out)
{
    out.textureID = 0;
    out.dimension = dimension;
    out.requiredDimension = kShaderTextureDimensionAny;
    // The name is stored as a property index, with -1 meaning none; LookupTextureProperty tests
    // for that value before trying the default.
    out.defaultTextureName = defaultTextureName.empty() ? -1 : FastPropertyName(defaultTextureName.c_str()).index;
}

const float* LookupFloatProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                 FastPropertyName name, uint64_t* outLocation, int32_t* outArraySize,
                                 GfxDevice* device)
{
    return LookupNumeric(kShaderPropFloat, first, second, name, outLocation, outArraySize, device,
                         kZeroVector);
}

const float* LookupVectorProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                  FastPropertyName name, uint64_t* outLocation, int32_t* outArraySize,
                                  GfxDevice* device)
{
    return LookupNumeric(kShaderPropVector, first, second, name, outLocation, outArraySize, device,
                         kZeroVector);
}

const float* LookupMatrixProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                  FastPropertyName name, uint64_t* outLocation, int32_t* outArraySize,
                                  GfxDevice* device)
{
    return LookupNumeric(kShaderPropMatrix, first, second, name, outLocation, outArraySize, device,
                         kIdentityMatrix);
}

// Unlike the numeric lookups, this has no built-in branch, and a stored value of 0 counts as
// absent. With 0 in the first sheet and 12 in the second, the result points at the 12.
const uint32_t* LookupBufferProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                     FastPropertyName name, uint64_t* outLocation)
{
    if (name.index == -1)
    {
        Store(outLocation, kLocationNoName, kAllOnes);
        return &kZeroBuffer;
    }
    int32_t index = 0, arraySize = 1;
    const void* v = FindInSheet(first, kShaderPropBuffer, name, index, arraySize);
    if (v != nullptr && *static_cast<const uint32_t*>(v) != 0)
    {
        Store(outLocation, kLocationFirstSheet, (uint32_t)index);
        return static_cast<const uint32_t*>(v);
    }
    v = FindInSheet(second, kShaderPropBuffer, name, index, arraySize);
    if (v != nullptr && *static_cast<const uint32_t*>(v) != 0)
    {
        Store(outLocation, kLocationSecondSheet, (uint32_t)index);
        return static_cast<const uint32_t*>(v);
    }
    Store(outLocation, kLocationDefault, kAllOnes);
    return &kZeroBuffer;
}

// Tries the named built-in, then each sheet in turn, then a static record. Within a sheet, the
// property's own texture comes before its default built-in.
const ShaderSheetTextureValue* LookupTextureProperty(const ShaderPropertySheet* first,
                                                     const ShaderPropertySheet* second, FastPropertyName name,
                                                     int32_t dimension, uint64_t* outLocation,
                                                     GfxDevice* device)
{
    GfxDevice* d = DeviceOr(device);
    if (name.index != -1 && name.IsBuiltin())
    {
        const uint32_t builtin = (uint32_t)name.index & ~kShaderPropKindMask;
        if (BuiltinTextureQualifies(d, builtin, dimension, t_BuiltinTextureAnswer))
        {
            Store(outLocation, kLocationBuiltin, builtin);
            return &t_BuiltinTextureAnswer;
        }
    }
    // A built-in name whose device texture does not qualify is still looked for in the sheets.
    if (name.index != -1)
    {
        const ShaderPropertySheet* sheets[2] = {first, second};
        for (uint32_t s = 0; s < 2; ++s)
        {
            const ShaderPropertySheet* sheet = sheets[s];
            if (sheet == nullptr)
                continue;
            const int32_t i = sheet->FindProperty(kShaderPropTexture, name);
            const auto* value =
                i >= 0 ? static_cast<const ShaderSheetTextureValue*>(sheet->GetValue(i)) : nullptr;
            if (value == nullptr)
                continue;
            if (value->textureID != 0 && (dimension == kTextureDimensionAny || value->dimension == dimension))
            {
                // For textures the low half of the location is the descriptor's offset, not the
                // index within the kind that numeric and buffer lookups store.
                Store(outLocation, s, ShaderPropertySheet::DescriptorOffset(sheet->GetDescriptor(i)));
                return value;
            }
            // The sheet has the property, but its texture is unset or of another dimension. Its
            // default is tried before moving on, so a qualifying default from the first sheet
            // beats a real texture in the second.
            FastPropertyName defaultName;
            defaultName.index = value->defaultTextureName;
            if (defaultName.index != -1 &&
                ((uint32_t)defaultName.index & kShaderPropKindMask) == kShaderPropBuiltinTexture)
            {
                const uint32_t builtin = (uint32_t)defaultName.index & ~kShaderPropKindMask;
                if (BuiltinTextureQualifies(d, builtin, dimension, t_BuiltinTextureAnswer))
                {
                    Store(outLocation, kLocationBuiltin, builtin);
                    return &t_BuiltinTextureAnswer;
                }
            }
        }
    }
    Store(outLocation, kLocationDefault, 0xFFFFFFFFu);
    // Dimensions 0 to 6 pick their own entry; anything else, such as -1 or 9, falls back to entry
    // 2 so the array is never indexed out of bounds.
    const int32_t slot = dimension >= 0 && dimension <= 6 ? dimension : 2;
    return &kDefaultTextures[slot];
}

float ReadFloatProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int32_t name)
{
    FastPropertyName property;
    property.index = name;
    // Dereferencing needs no null check, since a name that isn't found yields the zero constant
    // and reads as 0.
    return *LookupFloatProperty(first, second, property, nullptr);
}
const void* SheetValueSource::LookupProperty(ShaderPropertyKind kind, FastPropertyName name, int32_t& count) const
{
    uint64_t location = 0;
    const void* value = nullptr;
    // Texture and buffer lookups report no array size, so their count stays 1.
    count = 1;
    switch (kind)
    {
    case kShaderPropFloat:
        value = LookupFloatProperty(m_First, m_Second, name, &location, &count, &m_Device);
        break;
    case kShaderPropVector:
        value = LookupVectorProperty(m_First, m_Second, name, &location, &count, &m_Device);
        break;
    case kShaderPropMatrix:
        value = LookupMatrixProperty(m_First, m_Second, name, &location, &count, &m_Device);
        break;
    case kShaderPropTexture:
    {
        const ShaderSheetTextureValue* t =
            LookupTextureProperty(m_First, m_Second, name, kTextureDimensionAny, &location, &m_Device);
        // Copies the ID and dimension out at once, because the record may be the per-thread one.
        // The returned pointer then refers to this object's member, which its next texture lookup
        // overwrites.
        m_Texture = ShaderTextureValue{t->textureID, t->dimension};
        value = &m_Texture;
        break;
    }
    case kShaderPropBuffer:
        value = LookupBufferProperty(m_First, m_Second, name, &location);
        break;
    default:
        return nullptr;
    }
    // The source is in the upper 32 bits: a location of 0x0000000200000007 gives 2, with 7 as the
    // position. Null lets the caller tell an unset property from one whose value happens to equal
    // the default.
    const uint32_t where = (uint32_t)(location >> 32);
    if (where == kLocationDefault || where == kLocationNoName)
        return nullptr;
    return value;
}
} // namespace Tintwork
