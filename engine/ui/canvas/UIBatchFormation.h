#pragma once
// Batch formation of a canvas build: the sorted items are cut into batches (runs of one material, or the
// place of a nested canvas) and sub-batches (draw ranges that share textures and clipping and fit the
// 16-bit index range), and every item gets its draw record with its place in the shared buffers.
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "engine/scripting/api/text/Text.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/ui/canvas/UIBatchBuilder.h"

namespace UI
{
enum UIBatchKind : uint8_t
{
    kBatchDraw = 0,
    kBatchNestedCanvas = 1,
};

struct UIBatch
{
    uint8_t kind = kBatchDraw;
    uint32_t materialID = 0;
    uint32_t firstSubBatch = 0;
    uint32_t subBatchCount = 0;
};

// The values a sub-batch's property sheet holds: "_MainTex", "_MainTex_TexelSize", "_AlphaTex",
// "_TextureSampleAdd", "_UseClipRect" and "_ClipRect".
struct UISubBatchProperties
{
    int32_t mainTextureID = 0;
    float mainTexelSize[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t alphaTextureID = 0;
    float textureSampleAdd[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float useClipRect = 0.0f;
    float clipRect[4] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
};

// The six property names of a sub-batch's sheet, registered on first use.
struct UIShaderProperties
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName alphaTex{"_AlphaTex"};
    FastPropertyName mainTexTexelSize{"_MainTex_TexelSize"};
    FastPropertyName textureSampleAdd{"_TextureSampleAdd"};
    FastPropertyName useClipRect{"_UseClipRect"};
    FastPropertyName clipRect{"_ClipRect"};

    static const UIShaderProperties& Initialize();
};

// Clears the sheet (keeping its memory) and writes the sub-batch's six properties into it; the textures
// are bound as 2D textures.
void FillSubBatchSheet(const UISubBatchProperties& properties, ShaderPropertySheet& sheet);

struct UISubBatch
{
    UISubBatchProperties properties;
    int32_t primitiveKind = -1;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    // The sub-batch's sheet in the set's pool.
    uint32_t sheetIndex = 0;
};

struct UIDrawItem
{
    SharedMeshData* meshData = nullptr;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    Matrix4x4f transform{Matrix4x4f::kIdentity};
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t vertexBase = 0;
    uint8_t enabled = 0;
};

constexpr uint32_t kMaxSubBatchVertices = 65535;

struct UIBatchSet
{
    std::vector<UIBatch> batches;
    std::vector<UISubBatch> subBatches;
    std::vector<UIDrawItem> drawItems;
    CanvasBounds bounds;
    // The canvas's shared buffers: every sub-batch's vertices in canvas space and its indices relative to
    // its base vertex.
    std::vector<TorvoEngine::UIVertex> vertices;
    std::vector<uint16_t> indices;
    // The pool of property sheets the sub-batches take theirs from; kept across builds so their memory is
    // reused. Growing the pool never moves a sheet, so a camera's batch renderers may point at them.
    std::deque<ShaderPropertySheet> sheets;
    // Per pool sheet: still held by a draw of an earlier build (a camera's batch renderer), so this build
    // must not write it. Set on the main thread before the build.
    std::vector<uint8_t> sheetBusy;
};

// The first pool sheet that is neither busy nor taken by this build (marked taken); a new sheet appended
// to the pool when there is none.
uint32_t AcquireSheet(UIBatchSet& set, std::vector<uint8_t>& taken);
// Gives every sub-batch of the set a sheet of the pool and fills it.
void FillSubBatchSheets(UIBatchSet& set);

// Forms the batches of the sorted items. canvasColor is the canvas's white-with-alpha colour as floats.
// An item with more vertices than one sub-batch can index is disabled (reported once per run).
void FormBatches(const UIRenderItem* sorted, int32_t count, const float canvasColor[4], bool linear,
                 UIBatchSet& out);

// The sRGB decode of one channel value.
float SRGBDecode(float v);
// The draw colour of an item under the canvas colour.
void ComputeDrawColor(const float canvasColor[4], const UIRenderItem& item, bool linear, float out[4]);
// The vertex and index totals the enabled draw items write.
struct UIGeometrySize
{
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};
UIGeometrySize MeasureGeometry(const std::vector<UIDrawItem>& drawItems);

// Writes every enabled draw item into the shared buffers, in order: its vertices moved into canvas space
// (normals and tangents by the uniform-scale normal matrix) and tinted by its draw colour, and its 16-bit
// indices rebased to its sub-batch's base vertex. Channels a mesh lacks take their defaults; an index
// range or vertex range past the mesh's data is written as far as the data goes, the rest left zero.
// The buffers hold at least MeasureGeometry's totals. When either pointer is null nothing is written.
void WriteGeometry(const std::vector<UIDrawItem>& drawItems, bool linear, TorvoEngine::UIVertex* vertices,
                   uint16_t* indices);

// A vertex colour (bytes) tinted by a draw colour, written back as bytes (R, G, B decoded when linear).
void TintVertexColor(const uint8_t source[4], const float drawColor[4], bool linear, uint8_t out[4]);
} // namespace UI
