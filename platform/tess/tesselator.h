#pragma once
// Polygon tessellation into convex pieces: contours in, polygons of at most polySize vertices out.
// Triangulation is GLU's tessellator (odd and other winding rules, intersections resolved); adjacent
// triangles are then merged greedily across their shared edges while the result stays convex and
// within polySize vertices, so a square comes out as one piece.
#ifdef __cplusplus
extern "C" {
#endif

typedef float TESSreal;
typedef int TESSindex;
typedef struct TESStesselator TESStesselator;
typedef struct TESSalloc TESSalloc;

enum TessWindingRule
{
    TESS_WINDING_ODD,
    TESS_WINDING_NONZERO,
    TESS_WINDING_POSITIVE,
    TESS_WINDING_NEGATIVE,
    TESS_WINDING_ABS_GEQ_TWO,
};

enum TessElementType
{
    TESS_POLYGONS,
    TESS_CONNECTED_POLYGONS,
    TESS_BOUNDARY_CONTOURS,
};

#define TESS_UNDEF (~(TESSindex)0)

// alloc is accepted for the callers' sake and may be null; the standard allocator is used.
TESStesselator* tessNewTess(TESSalloc* alloc);
void tessDeleteTess(TESStesselator* tess);
// size 2 (x, y) or 3 (x, y, z; z ignored); stride in bytes between vertices.
void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);
// Only TESS_POLYGONS with vertexSize 2 and polySize 3 to 255 is supported. Answers 1 on success, 0 when the tessellator
// reported an error (then there are no elements). The contours are consumed.
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal* normal);
int tessGetVertexCount(TESStesselator* tess);
const TESSreal* tessGetVertices(TESStesselator* tess);
// polySize indices per element, padded with TESS_UNDEF (-1).
int tessGetElementCount(TESStesselator* tess);
const TESSindex* tessGetElements(TESStesselator* tess);

#ifdef __cplusplus
}
#endif
