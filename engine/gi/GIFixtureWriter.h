#pragma once
// The smallest GI system our tools write, in memory: a 2 x 1-texel system of two input points (form factor
// 0.5 between them, albedo 0.5), its files of every kind, and a probe set of one probe. The tests and the
// fuzz corpus start from these bytes.
#include <string>
#include <utility>
#include <vector>

namespace gi
{
// (extension, file bytes) of every kind: "iws.neo", "vis", "caw", "rsc.neo", "ecm", "rpc.neo", "pos", "rgb".
std::vector<std::pair<std::string, std::vector<uint8_t>>> WriteGIFixtureFiles();
} // namespace gi
