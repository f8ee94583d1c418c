/*
 * Maps built-in shader parameter names to fixed indices and back, for vectors, matrices and
 * textures. An index is simply a name's position in its canonical array, so the way back is a
 * bounds-checked array access that works at any time. The way from name to index needs
 * InitializeBuiltinShaderParamNames first: it merges canonical and alternative names into one
 * sorted table per kind, which FindBuiltinShaderParam searches by bisection. Object matrix slots
 * are a separate, small lookup that does not use these tables.
 */
#include "engine/gfx/BuiltinShaderParams.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Canonical names in table order.
const char* const kVectorNames[] = {
    "torvo_LightColor0", "torvo_LightColor1", "torvo_LightColor2", "torvo_LightColor3", "torvo_LightColor4",
    "torvo_LightColor5", "torvo_LightColor6", "torvo_LightColor7", "torvo_LightPosition0",
    "torvo_LightPosition1", "torvo_LightPosition2", "torvo_LightPosition3", "torvo_LightPosition4",
    "torvo_LightPosition5", "torvo_LightPosition6", "torvo_LightPosition7", "torvo_SpotDirection0",
    "torvo_SpotDirection1", "torvo_SpotDirection2", "torvo_SpotDirection3", "torvo_SpotDirection4",
    "torvo_SpotDirection5", "torvo_SpotDirection6", "torvo_SpotDirection7", "torvo_LightAtten0",
    "torvo_LightAtten1", "torvo_LightAtten2", "torvo_LightAtten3", "torvo_LightAtten4", "torvo_LightAtten5",
    "torvo_LightAtten6", "torvo_LightAtten7", "torvo_VertexLightParams", "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0", "_LightColor0", "_WorldSpaceCameraPos", "torvo_WorldTransformParams",
    "_ProjectionParams", "_ScreenParams", "_ZBufferParams", "torvo_OrthoParams", "_LightPositionRange",
    "torvo_Ambient", "torvo_LightmapFade", "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2",
    "_ShadowOffsets3", "_LightShadowData", "torvo_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
    "torvo_ShadowSplitSpheres0", "torvo_ShadowSplitSpheres1", "torvo_ShadowSplitSpheres2",
    "torvo_ShadowSplitSpheres3", "torvo_ShadowSplitSqRadii", "torvo_ShadowCascadeScales",
    "torvo_ShadowFadeCenterAndType", "torvo_LODFade", "torvo_LightmapST", "torvo_DynamicLightmapST",
    "torvo_SHAr", "torvo_SHAg", "torvo_SHAb", "torvo_SHBr", "torvo_SHBg", "torvo_SHBb", "torvo_SHC", "_Time",
    "_SinTime", "_CosTime", "_PiTime", "torvo_DeltaTime", "torvo_4LightPosX0", "torvo_4LightPosY0",
    "torvo_4LightPosZ0", "torvo_4LightAtten0", "torvo_FogStart", "torvo_FogEnd", "torvo_FogDensity",
    "torvo_FogColor", "torvo_FogParams", "torvo_ColorSpaceGrey", "torvo_ColorSpaceDouble",
    "torvo_ColorSpaceLuminance", "torvo_NPOTScale", "torvo_CameraWorldClipPlanes0",
    "torvo_CameraWorldClipPlanes1", "torvo_CameraWorldClipPlanes2", "torvo_CameraWorldClipPlanes3",
    "torvo_CameraWorldClipPlanes4", "torvo_CameraWorldClipPlanes5", "torvo_AmbientSky",
    "torvo_AmbientEquator", "torvo_AmbientGround", "torvo_ColorSpaceDielectricSpec", "_PlanarReflection0",
    "_PlanarReflection1", "_PlanarReflection2", "_PlanarReflectionTangent0", "_PlanarReflectionTangent1",
    "_PlanarReflectionTangent2", "_PlanarReflectionBiTangent0", "_PlanarReflectionBiTangent1",
    "_PlanarReflectionBiTangent2", "torvo_IndirectSpecColor", "torvo_SpecCube0_HDR",
    "torvo_SpecCube0_BoxMax", "torvo_SpecCube0_BoxMin", "torvo_SpecCube0_ProbePosition",
    "torvo_SpecCube1_HDR", "torvo_SpecCube1_BoxMax", "torvo_SpecCube1_BoxMin",
    "torvo_SpecCube1_ProbePosition", "torvo_BillboardNormal", "torvo_BillboardTangent",
    "torvo_BillboardCameraParams", "torvo_ProbeVolumeMin", "torvo_ProbeVolumeSizeInv",
    "torvo_ProbeVolumeParams", "torvo_StereoEyeIndex",
};

// The order matters: each position is the index that lookups return, and the alternatives below
// repeat those positions as plain numbers. Inserting a name in the middle shifts all later ones,
// so torvo_WorldToShadow0 would no longer be 6 as its alternatives state.
const char* const kMatrixNames[] = {
    "glstate_matrix_projection", "torvo_MatrixV", "torvo_MatrixInvV", "torvo_MatrixVP",
    "torvo_WorldToCamera", "torvo_CameraToWorld", "torvo_WorldToShadow0", "torvo_WorldToShadow1",
    "torvo_WorldToShadow2", "torvo_WorldToShadow3", "torvo_LightmapMatrix", "torvo_Projector",
    "torvo_ProjectorDistance", "torvo_ProjectorClip", "torvo_GUIClipTextureMatrix", "torvo_WorldToLight",
    "torvo_CameraProjection", "torvo_CameraInvProjection", "torvo_ProbeVolumeWorldToObject",
};

// Textures have no list of alternatives, so spellings such as gray and grey are separate entries
// with their own indices, 3 and 4.
const char* const kTextureNames[] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "blackCube",
    "lightmap", "torvo_Lightmap", "torvo_LightmapInd", "torvo_DynamicLightmap",
    "torvo_DynamicDirectionality", "torvo_DynamicNormal", "_DitherMaskLOD", "_DitherMaskLOD2D",
    "torvo_RandomRotation16", "torvo_NHxRoughness", "torvo_SpecCube0", "torvo_SpecCube1",
    "_PlanarReflectionTex0", "_PlanarReflectionTex1", "_PlanarReflectionTex2", "torvo_ProbeVolumeSH",
};

struct AlternativeName
{
    const char* name;
    // Position in the canonical array of the same kind. It is written by hand and nothing checks
    // it, so it has to be kept in step with that array.
    int32_t index;
};

// Further names for the same vector and matrix indices; array names stand for their first element.
const AlternativeName kVectorAlternatives[] = {
    {"glstate_light0_diffuse", 0},
    {"glstate_light1_diffuse", 1},
    {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 8},
    {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},
    {"glstate_light3_position", 11},
    {"glstate_light0_spotDirection", 16},
    {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18},
    {"glstate_light3_spotDirection", 19},
    {"glstate_light0_attenuation", 24},
    {"glstate_light1_attenuation", 25},
    {"glstate_light2_attenuation", 26},
    {"glstate_light3_attenuation", 27},
    {"torvo_LightColor", 0},
    {"torvo_LightPosition", 8},
    {"torvo_SpotDirection", 16},
    {"torvo_LightAtten", 24},
    {"_ShadowOffsets", 45},
    {"torvo_ShadowSplitSpheres", 53},
    {"torvo_CameraWorldClipPlanes", 88},
};

// Several names may share one index: _World2Shadow, _World2Shadow0 and torvo_WorldToShadow all
// give 6, the position of torvo_WorldToShadow0.
const AlternativeName kMatrixAlternatives[] = {
    {"_World2Shadow", 6},
    {"_World2Shadow0", 6},
    {"_World2Shadow1", 7},
    {"_World2Shadow2", 8},
    {"_World2Shadow3", 9},
    {"torvo_World2Shadow", 6},
    {"torvo_World2Shadow0", 6},
    {"torvo_World2Shadow1", 7},
    {"torvo_World2Shadow2", 8},
    {"torvo_World2Shadow3", 9},
    {"_WorldToCamera", 4},
    {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14},
    {"_LightMatrix0", 15},
    {"_Projector", 11},
    {"_ProjectorDistance", 12},
    {"_ProjectorClip", 13},
    {"torvo_WorldToShadow", 6},
};

struct NameIndex
{
    // Points at a string literal in the arrays above, or at the caller's text for a search key; it
    // is never owned or freed here.
    const char* name;
    int32_t index;
};

struct SortedTable
{
    // Sorted by NameLess once initialization is done; the binary search depends on that order.
    std::vector<NameIndex> byName;
};

// Array with one table per kind, owned by this file. Null means that the names are not
// initialized. Access is not synchronized here, so initialization and cleanup must not overlap
// lookups.
SortedTable* g_Tables = nullptr;

// Orders by byte value and is case-sensitive. Sorting and searching must both use it, or the
// search could miss names that are present.
bool NameLess(const NameIndex& a, const NameIndex& b)
{
    return std::strcmp(a.name, b.name) < 0;
}

// The array length is deduced from the argument, so names added to an array are picked up without
// a separate count. Entries are only appended here and stay unsorted until initialization sorts
// them.
template <size_t N> void FillTable(SortedTable& table, const char* const (&names)[N])
{
    for (size_t i = 0; i != N; ++i)
        table.byName.push_back(NameIndex{names[i], (int32_t)i});
}

template <size_t N> void AddAlternatives(SortedTable& table, const AlternativeName (&names)[N])
{
    for (const AlternativeName& alternative : names)
        table.byName.push_back(NameIndex{alternative.name, alternative.index});
}

// Gives the canonical array and its length for a kind. Kinds other than vector and matrix fall
// through to the textures, so the result is never null.
const char* const* CanonicalNames(BuiltinShaderParamKind kind, int32_t& count)
{
    switch (kind)
    {
    case kBuiltinVector:
        count = (int32_t)(sizeof(kVectorNames) / sizeof(kVectorNames[0]));
        return kVectorNames;
    case kBuiltinMatrix:
        count = (int32_t)(sizeof(kMatrixNames) / sizeof(kMatrixNames[0]));
        return kMatrixNames;
    default:
        count = (int32_t)(sizeof(kTextureNames) / sizeof(kTextureNames[0]));
        return kTextureNames;
    }
}
} // namespace

void InitializeBuiltinShaderParamNames()
{
    // Makes repeated calls harmless: the existing tables are kept and no second set is allocated.
    if (g_Tables != nullptr)
        return;
    g_Tables = new SortedTable[kBuiltinKindCount];
    FillTable(g_Tables[kBuiltinVector], kVectorNames);
    AddAlternatives(g_Tables[kBuiltinVector], kVectorAlternatives);
    FillTable(g_Tables[kBuiltinMatrix], kMatrixNames);
    AddAlternatives(g_Tables[kBuiltinMatrix], kMatrixAlternatives);
    FillTable(g_Tables[kBuiltinTexture], kTextureNames);
    // Sorting comes after both canonical and alternative names are in, because an entry appended
    // later would break the order the search needs.
    for (int kind = 0; kind != kBuiltinKindCount; ++kind)
        std::sort(g_Tables[kind].byName.begin(), g_Tables[kind].byName.end(), NameLess);
}

void CleanupBuiltinShaderParamNames()
{
    // Deleting null does nothing, so this may be called without initialization or twice. Resetting
    // the pointer makes later lookups return -1 and allows a new initialization.
    delete[] g_Tables;
    g_Tables = nullptr;
}

bool AreBuiltinShaderParamNamesInitialized()
{
    return g_Tables != nullptr;
}

// Returns the canonical index for either form of a name, or -1 if it is unknown, null, of an
// invalid kind, or asked for before initialization. For example, _Projector as a matrix finds an
// entry with index 11, and GetBuiltinShaderParamName turns 11 into torvo_Projector.
int32_t FindBuiltinShaderParam(BuiltinShaderParamKind kind, const char* name)
{
    if (g_Tables == nullptr || name == nullptr || kind < 0 || kind >= kBuiltinKindCount)
        return -1;
    const std::vector<NameIndex>& table = g_Tables[kind].byName;
    // The index is a filler, as NameLess compares names only.
    const NameIndex key{name, 0};
    auto it = std::lower_bound(table.begin(), table.end(), key, NameLess);
    // The search returns the first entry not less than the name, which for an unknown name is its
    // neighbour or the end, so equality has to be checked separately.
    if (it == table.end() || std::strcmp(it->name, name) != 0)
        return -1;
    return it->index;
}

// Yields the canonical spelling only, even if the index was found through an alternative. The
// result points at a string literal, so it stays valid after cleanup; an index out of range gives
// null.
const char* GetBuiltinShaderParamName(BuiltinShaderParamKind kind, int32_t index)
{
    int32_t count = 0;
    const char* const* names = CanonicalNames(kind, count);
    if (index < 0 || index >= count)
        return nullptr;
    return names[index];
}

// Counts canonical names only; alternatives add no indices, so valid indices run from 0 to this
// count minus 1.
int32_t GetBuiltinShaderParamCount(BuiltinShaderParamKind kind)
{
    int32_t count = 0;
    CanonicalNames(kind, count);
    return count;
}

int32_t ObjectMatrixSlotOfName(const std::string& name)
{
    // The row number is the slot, and both names in a row mean the same one: _World2Object and
    // torvo_WorldToObject each give 3. Reordering rows would change the slots returned.
    static const char* const kNames[kObjectMatrixSlotCount][2] = {
        {"glstate_matrix_mvp", "torvo_MatrixMVP"},
        {"glstate_matrix_modelview0", "torvo_MatrixMV"},
        {"_Object2World", "torvo_ObjectToWorld"},
        {"_World2Object", "torvo_WorldToObject"},
        {"glstate_matrix_transpose_modelview0", "torvo_MatrixTMV"},
        {"glstate_matrix_invtrans_modelview0", "torvo_MatrixITMV"},
    };
    // A linear scan over this short list needs no sorted table, so it works before initialization
    // and after cleanup. Names must match exactly, including case.
    for (int32_t i = 0; i < kObjectMatrixSlotCount; ++i)
        if (name == kNames[i][0] || name == kNames[i][1])
            return i;
    return -1;
}
