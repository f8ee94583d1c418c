#pragma once
// The smallest GI system our tools write, in memory: a 2 x 1-texel system of two input points (form factor
// 0.5 between them, albedo 0.5), its files of every kind, and a probe set of one probe. The tests and the
// fuzz corpus start from these bytes.
#include <string>
#include <utility>
#include <vector>

namespace gi
{
// A flat rectangle of a scene's GI system: corner + u * edgeU + v * edgeV for u, v in 0..1, its normal
// and its albedo (linear, 0..1).
struct GISurface
{
    float corner[3] = {0, 0, 0};
    float edgeU[3] = {1, 0, 0};
    float edgeV[3] = {0, 0, 1};
    float normal[3] = {0, 1, 0};
    float albedo[3] = {0.5f, 0.5f, 0.5f};
};

// The files of one system over the surfaces (extension, bytes): n x n input points per surface at its cell
// centres, each seeing every point of the other surfaces with the form factor
// cos a cos b A / (pi r^2 + A); an output of n x (surfaces x n) texels, surface s in columns s n .. s n +
// n - 1, each texel gathering its own point; chart IDs s + 1; the albedo texture of the surfaces' colours.
// The system's GUID starts the headers of its "iws" and "rsc" files.
struct GISystemFiles
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    int32_t width = 0;
    int32_t height = 0;
};
GISystemFiles WriteGISystemFiles(const std::vector<GISurface>& surfaces, int32_t pointsPerSide,
                                 const uint8_t (&guid)[16]);

// The files of a probe set over the given probe positions ("rpc.neo", "pos"): every probe's record is
// `ambientWeight` times the systems' mean bounce in each channel's constant coefficient, nothing in the
// others. The probe set's GUID starts the "rpc" header.
std::vector<std::pair<std::string, std::vector<uint8_t>>> WriteGIProbeSetFiles(const std::vector<float>& positions,
                                                                               float ambientWeight,
                                                                               const uint8_t (&guid)[16]);

// (extension, file bytes) of every kind: "iws.neo", "vis", "caw", "rsc.neo", "ecm", "rpc.neo", "pos", "rgb".
std::vector<std::pair<std::string, std::vector<uint8_t>>> WriteGIFixtureFiles();
} // namespace gi
