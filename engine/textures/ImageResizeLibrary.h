#pragma once
// One call of the filtered resize library (private to engine/textures).

struct ResizeLibraryCall
{
    const void* source;
    int sourceWidth, sourceHeight, sourceRowBytes;
    void* destination;
    int destinationWidth, destinationHeight, destinationRowBytes;
    bool isFloat;
    int channels;
    int alphaChannel; // -1: none
    bool shrinkHorizontally, shrinkVertically;
    bool sRGB;
};

// Mitchell when shrinking, cubic B-spline when enlarging (per axis), premultiplied alpha, clamped edges.
bool ResizeWithLibrary(const ResizeLibraryCall& call);
