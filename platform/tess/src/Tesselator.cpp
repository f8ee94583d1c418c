#include "platform/tess/tesselator.h"

#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <vector>

struct TESStesselator
{
    std::vector<TESSreal> input; // x, y pairs of every contour, in order
    std::vector<int> contourSizes;
    std::vector<TESSreal> vertices;
    std::vector<TESSindex> elements;
    std::vector<TESSindex> triangleIndices;
    // Scratch of the convex merge, kept between calls.
    std::vector<TESSindex> slots;
    std::vector<uint8_t> sizes;
    std::vector<std::pair<uint64_t, uint32_t>> edges;
    std::vector<uint32_t> owner;
    std::vector<TESSindex> joined;
    int elementCount = 0;
    bool error = false;
};

namespace
{
// GLU hands each vertex's data pointer back; ours carry the vertex index plus 1 (GLU takes a null
// result of the combine callback as a missing callback), so no vertex needs memory of its own.
void* IndexData(size_t index)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(index) + 1);
}
TESSindex DataIndex(void* data)
{
    return static_cast<TESSindex>(reinterpret_cast<uintptr_t>(data) - 1);
}

void TessVertex(void* data, void* polygon)
{
    static_cast<TESStesselator*>(polygon)->triangleIndices.push_back(DataIndex(data));
}

// Present so that GLU hands out plain triangles only (no fans or strips).
void TessEdgeFlag(GLboolean, void*) {}

void TessBegin(GLenum, void*) {}
void TessEnd(void*) {}

void TessCombine(GLdouble coords[3], void* [4], GLfloat [4], void** out, void* polygon)
{
    TESStesselator* tess = static_cast<TESStesselator*>(polygon);
    *out = IndexData(tess->vertices.size() / 2);
    tess->vertices.push_back(static_cast<TESSreal>(coords[0]));
    tess->vertices.push_back(static_cast<TESSreal>(coords[1]));
}

void TessError(GLenum, void* polygon)
{
    static_cast<TESStesselator*>(polygon)->error = true;
}

double Cross(const TESSreal* v, TESSindex o, TESSindex a, TESSindex b)
{
    const double ox = v[o * 2], oy = v[o * 2 + 1];
    return (v[a * 2] - ox) * (v[b * 2 + 1] - oy) - (v[a * 2 + 1] - oy) * (v[b * 2] - ox);
}

double Dot(const TESSreal* v, TESSindex o, TESSindex a, TESSindex b)
{
    return (v[a * 2] - v[o * 2]) * (v[b * 2] - v[a * 2]) + (v[a * 2 + 1] - v[o * 2 + 1]) * (v[b * 2 + 1] - v[a * 2 + 1]);
}

// Convex with straight runs allowed (GLU leaves zero-area triangles along straight edges, which merge
// into their neighbours this way); a straight run must not turn back on itself.
bool IsConvex(const std::vector<TESSindex>& poly, const TESSreal* v)
{
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i)
    {
        const TESSindex o = poly[i], a = poly[(i + 1) % n], b = poly[(i + 2) % n];
        const double c = Cross(v, o, a, b);
        if (c < 0.0 || (c == 0.0 && Dot(v, o, a, b) <= 0.0))
            return false;
    }
    return true;
}

// Drops the vertices of straight runs; answers false when less than a triangle remains.
bool StripStraightVertices(std::vector<TESSindex>& poly, const TESSreal* v)
{
    bool changed = true;
    while (changed && poly.size() >= 3)
    {
        changed = false;
        for (size_t i = 0; i < poly.size() && poly.size() >= 3; ++i)
        {
            const size_t n = poly.size();
            if (Cross(v, poly[(i + n - 1) % n], poly[i], poly[(i + 1) % n]) <= 0.0)
            {
                poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                break;
            }
        }
    }
    return poly.size() >= 3;
}

uint64_t EdgeKey(TESSindex a, TESSindex b)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// Joins triangles across interior edges while the union stays convex and within polySize vertices.
// Each half-edge of the triangulation is looked up in a sorted list; a merged triangle points to the
// polygon that took it. Polygons live in one flat array of polySize slots each; the survivors are
// written to elements, padded with TESS_UNDEF, and their count is answered.
int MergeConvex(TESStesselator& tess, const TESSreal* v, int polySize)
{
    const std::vector<TESSindex>& triangles = tess.triangleIndices;
    const size_t count = triangles.size() / 3;
    const size_t stride = static_cast<size_t>(polySize);
    std::vector<TESSindex>& slots = tess.slots;
    std::vector<uint8_t>& sizes = tess.sizes;
    std::vector<std::pair<uint64_t, uint32_t>>& edges = tess.edges; // half-edge -> triangle
    std::vector<uint32_t>& owner = tess.owner;
    slots.assign(count * stride, TESS_UNDEF);
    sizes.assign(count, 3);
    edges.clear();
    owner.resize(count);
    for (size_t t = 0; t < count; ++t)
    {
        TESSindex* tri = &slots[t * stride];
        tri[0] = triangles[t * 3];
        tri[1] = triangles[t * 3 + 1];
        tri[2] = triangles[t * 3 + 2];
        if (Cross(v, tri[0], tri[1], tri[2]) < 0)
            std::swap(tri[1], tri[2]);
        for (size_t i = 0; i < 3; ++i)
            edges.emplace_back(EdgeKey(tri[i], tri[(i + 1) % 3]), static_cast<uint32_t>(t));
        owner[t] = static_cast<uint32_t>(t);
    }
    std::sort(edges.begin(), edges.end());
    auto find = [&](uint32_t t)
    {
        while (owner[t] != t)
            t = owner[t] = owner[owner[t]];
        return t;
    };
    auto opposite = [&](TESSindex a, TESSindex b) -> int64_t
    {
        const uint64_t key = EdgeKey(b, a);
        const auto it = std::lower_bound(edges.begin(), edges.end(), std::make_pair(key, uint32_t(0)));
        return it != edges.end() && it->first == key ? static_cast<int64_t>(it->second) : -1;
    };
    std::vector<TESSindex>& joined = tess.joined;
    for (size_t p = 0; p < count; ++p)
    {
        bool merged = true;
        while (merged && sizes[p] != 0)
        {
            merged = false;
            const TESSindex* poly = &slots[p * stride];
            const size_t n = sizes[p];
            for (size_t i = 0; i < n && !merged; ++i)
            {
                const TESSindex a = poly[i], b = poly[(i + 1) % n];
                const int64_t t = opposite(a, b);
                if (t < 0)
                    continue;
                const uint32_t q = find(static_cast<uint32_t>(t));
                if (q == p || sizes[q] == 0)
                    continue;
                const TESSindex* other = &slots[q * stride];
                const size_t m = sizes[q];
                if (n + m - 2 > stride)
                    continue;
                // q holds the edge as b -> a at j. The union runs through p from b round to a, then
                // through q from after a round to before b.
                size_t j = 0;
                while (j < m && other[j] != b)
                    ++j;
                if (j == m || other[(j + 1) % m] != a)
                    continue;
                joined.clear();
                for (size_t k = 0; k < n; ++k)
                    joined.push_back(poly[(i + 1 + k) % n]);
                for (size_t k = 2; k < m; ++k)
                    joined.push_back(other[(j + k) % m]);
                if (!IsConvex(joined, v))
                    continue;
                sizes[q] = 0;
                owner[q] = static_cast<uint32_t>(p);
                std::copy(joined.begin(), joined.end(), &slots[p * stride]);
                sizes[p] = static_cast<uint8_t>(joined.size());
                merged = true;
            }
        }
    }
    tess.elements.clear();
    int written = 0;
    for (size_t p = 0; p < count; ++p)
    {
        if (sizes[p] == 0)
            continue;
        joined.assign(&slots[p * stride], &slots[p * stride] + sizes[p]);
        if (!StripStraightVertices(joined, v))
            continue;
        tess.elements.insert(tess.elements.end(), joined.begin(), joined.end());
        tess.elements.resize(tess.elements.size() + (stride - joined.size()), TESS_UNDEF);
        ++written;
    }
    return written;
}
} // namespace

extern "C" {

TESStesselator* tessNewTess(TESSalloc*)
{
    return new TESStesselator();
}

void tessDeleteTess(TESStesselator* tess)
{
    delete tess;
}

void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count)
{
    if (tess == nullptr || pointer == nullptr || count <= 0 || (size != 2 && size != 3) || stride <= 0)
        return;
    const unsigned char* bytes = static_cast<const unsigned char*>(pointer);
    for (int i = 0; i < count; ++i)
    {
        TESSreal xy[2];
        std::memcpy(xy, bytes + static_cast<size_t>(i) * stride, sizeof(xy));
        tess->input.push_back(xy[0]);
        tess->input.push_back(xy[1]);
    }
    tess->contourSizes.push_back(count);
}

int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal*)
{
    if (tess == nullptr)
        return 0;
    tess->vertices.clear();
    tess->elements.clear();
    tess->triangleIndices.clear();
    tess->elementCount = 0;
    tess->error = false;
    if (elementType != TESS_POLYGONS || vertexSize != 2 || polySize < 3 || polySize > 255)
    {
        tess->input.clear();
        tess->contourSizes.clear();
        return 0;
    }
    static const GLdouble kRules[] = {GLU_TESS_WINDING_ODD, GLU_TESS_WINDING_NONZERO, GLU_TESS_WINDING_POSITIVE,
                                      GLU_TESS_WINDING_NEGATIVE, GLU_TESS_WINDING_ABS_GEQ_TWO};
    const GLdouble rule = windingRule >= 0 && windingRule < 5 ? kRules[windingRule] : GLU_TESS_WINDING_ODD;

    GLUtesselator* glu = gluNewTess();
    if (glu == nullptr)
        return 0;
    gluTessProperty(glu, GLU_TESS_WINDING_RULE, rule);
    gluTessNormal(glu, 0, 0, 1);
    gluTessCallback(glu, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&TessBegin));
    gluTessCallback(glu, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&TessEnd));
    gluTessCallback(glu, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&TessVertex));
    gluTessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&TessEdgeFlag));
    gluTessCallback(glu, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&TessCombine));
    gluTessCallback(glu, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&TessError));

    // The input vertices keep their order as the first indices; GLU copies the coordinates it is given.
    tess->vertices = tess->input;
    gluTessBeginPolygon(glu, tess);
    size_t next = 0;
    for (int size : tess->contourSizes)
    {
        gluTessBeginContour(glu);
        for (int i = 0; i < size; ++i, ++next)
        {
            GLdouble coords[3] = {tess->input[next * 2], tess->input[next * 2 + 1], 0.0};
            gluTessVertex(glu, coords, IndexData(next));
        }
        gluTessEndContour(glu);
    }
    gluTessEndPolygon(glu);
    gluDeleteTess(glu);
    tess->input.clear();
    tess->contourSizes.clear();
    if (tess->error)
    {
        tess->triangleIndices.clear();
        return 0;
    }
    tess->elementCount = MergeConvex(*tess, tess->vertices.data(), polySize);
    tess->triangleIndices.clear();
    return 1;
}

int tessGetVertexCount(TESStesselator* tess)
{
    return tess != nullptr ? static_cast<int>(tess->vertices.size() / 2) : 0;
}

const TESSreal* tessGetVertices(TESStesselator* tess)
{
    return tess != nullptr ? tess->vertices.data() : nullptr;
}

int tessGetElementCount(TESStesselator* tess)
{
    return tess != nullptr ? tess->elementCount : 0;
}

const TESSindex* tessGetElements(TESStesselator* tess)
{
    return tess != nullptr ? tess->elements.data() : nullptr;
}
}
