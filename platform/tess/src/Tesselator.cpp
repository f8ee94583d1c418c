#include "platform/tess/tesselator.h"

#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

struct TESStesselator
{
    struct Vertex
    {
        double coords[3];
        TESSindex index;
    };
    std::vector<std::vector<double>> contours; // x, y pairs
    std::deque<Vertex> arena; // stable addresses for GLU; cleared after each tessellation
    std::vector<TESSreal> vertices;
    std::vector<TESSindex> elements;
    std::vector<TESSindex> triangleIndices;
    int elementCount = 0;
    bool error = false;
};

namespace
{
void TessVertex(void* data, void* polygon)
{
    TESStesselator* tess = static_cast<TESStesselator*>(polygon);
    tess->triangleIndices.push_back(static_cast<TESStesselator::Vertex*>(data)->index);
}

// Present so that GLU hands out plain triangles only (no fans or strips).
void TessEdgeFlag(GLboolean, void*) {}

void TessBegin(GLenum, void*) {}
void TessEnd(void*) {}

void TessCombine(GLdouble coords[3], void* [4], GLfloat [4], void** out, void* polygon)
{
    TESStesselator* tess = static_cast<TESStesselator*>(polygon);
    TESStesselator::Vertex v;
    v.coords[0] = coords[0];
    v.coords[1] = coords[1];
    v.coords[2] = 0;
    v.index = static_cast<TESSindex>(tess->vertices.size() / 2);
    tess->arena.push_back(v);
    tess->vertices.push_back(static_cast<TESSreal>(coords[0]));
    tess->vertices.push_back(static_cast<TESSreal>(coords[1]));
    *out = &tess->arena.back();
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
std::vector<std::vector<TESSindex>> MergeConvex(const std::vector<TESSindex>& triangles, const TESSreal* v,
                                                int polySize)
{
    std::vector<std::vector<TESSindex>> polys;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        std::vector<TESSindex> tri = {triangles[t], triangles[t + 1], triangles[t + 2]};
        const double area = Cross(v, tri[0], tri[1], tri[2]);
        if (area < 0)
            std::swap(tri[1], tri[2]);
        polys.push_back(tri);
    }
    std::vector<bool> alive(polys.size(), true);
    std::unordered_map<uint64_t, size_t> owner; // directed edge -> polygon
    for (size_t p = 0; p < polys.size(); ++p)
        for (size_t i = 0; i < polys[p].size(); ++i)
            owner[EdgeKey(polys[p][i], polys[p][(i + 1) % polys[p].size()])] = p;

    for (size_t p = 0; p < polys.size(); ++p)
    {
        bool merged = true;
        while (merged && alive[p])
        {
            merged = false;
            const std::vector<TESSindex>& poly = polys[p];
            const size_t n = poly.size();
            for (size_t i = 0; i < n && !merged; ++i)
            {
                const TESSindex a = poly[i], b = poly[(i + 1) % n];
                const auto it = owner.find(EdgeKey(b, a));
                if (it == owner.end() || it->second == p || !alive[it->second])
                    continue;
                const size_t q = it->second;
                const std::vector<TESSindex>& other = polys[q];
                const size_t m = other.size();
                if (n + m - 2 > static_cast<size_t>(polySize))
                    continue;
                // q holds the edge as b -> a at j. The union runs through p from b round to a, then
                // through q from after a round to before b.
                size_t j = 0;
                while (j < m && other[j] != b)
                    ++j;
                if (j == m || other[(j + 1) % m] != a)
                    continue;
                std::vector<TESSindex> joined;
                for (size_t k = 0; k < n; ++k)
                    joined.push_back(poly[(i + 1 + k) % n]);
                for (size_t k = 2; k < m; ++k)
                    joined.push_back(other[(j + k) % m]);
                if (!IsConvex(joined, v))
                    continue;
                for (size_t k = 0; k < m; ++k)
                    owner.erase(EdgeKey(other[k], other[(k + 1) % m]));
                for (size_t k = 0; k < n; ++k)
                    owner.erase(EdgeKey(poly[k], poly[(k + 1) % n]));
                alive[q] = false;
                polys[p] = joined;
                for (size_t k = 0; k < joined.size(); ++k)
                    owner[EdgeKey(joined[k], joined[(k + 1) % joined.size()])] = p;
                merged = true;
            }
        }
    }
    std::vector<std::vector<TESSindex>> out;
    for (size_t p = 0; p < polys.size(); ++p)
        if (alive[p] && StripStraightVertices(polys[p], v))
            out.push_back(polys[p]);
    return out;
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
    std::vector<double> contour;
    contour.reserve(static_cast<size_t>(count) * 2);
    const unsigned char* bytes = static_cast<const unsigned char*>(pointer);
    for (int i = 0; i < count; ++i)
    {
        TESSreal xy[2];
        std::memcpy(xy, bytes + static_cast<size_t>(i) * stride, sizeof(xy));
        contour.push_back(xy[0]);
        contour.push_back(xy[1]);
    }
    tess->contours.push_back(std::move(contour));
}

int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal*)
{
    if (tess == nullptr)
        return 0;
    tess->vertices.clear();
    tess->elements.clear();
    tess->triangleIndices.clear();
    tess->arena.clear();
    tess->elementCount = 0;
    tess->error = false;
    if (elementType != TESS_POLYGONS || vertexSize != 2 || polySize < 3)
    {
        tess->contours.clear();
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

    for (const std::vector<double>& c : tess->contours)
        for (size_t i = 0; i + 1 < c.size(); i += 2)
        {
            TESStesselator::Vertex v;
            v.coords[0] = c[i];
            v.coords[1] = c[i + 1];
            v.coords[2] = 0;
            v.index = static_cast<TESSindex>(tess->vertices.size() / 2);
            tess->arena.push_back(v);
            tess->vertices.push_back(static_cast<TESSreal>(c[i]));
            tess->vertices.push_back(static_cast<TESSreal>(c[i + 1]));
        }
    gluTessBeginPolygon(glu, tess);
    size_t next = 0;
    for (const std::vector<double>& c : tess->contours)
    {
        gluTessBeginContour(glu);
        for (size_t i = 0; i + 1 < c.size(); i += 2)
        {
            TESStesselator::Vertex& v = tess->arena[next++];
            gluTessVertex(glu, v.coords, &v);
        }
        gluTessEndContour(glu);
    }
    gluTessEndPolygon(glu);
    gluDeleteTess(glu);
    tess->contours.clear();
    tess->arena.clear();
    if (tess->error)
    {
        tess->triangleIndices.clear();
        return 0;
    }
    const std::vector<std::vector<TESSindex>> polys = MergeConvex(tess->triangleIndices, tess->vertices.data(), polySize);
    tess->triangleIndices.clear();
    tess->elements.assign(polys.size() * static_cast<size_t>(polySize), TESS_UNDEF);
    for (size_t p = 0; p < polys.size(); ++p)
        for (size_t k = 0; k < polys[p].size(); ++k)
            tess->elements[p * polySize + k] = polys[p][k];
    tess->elementCount = static_cast<int>(polys.size());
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
