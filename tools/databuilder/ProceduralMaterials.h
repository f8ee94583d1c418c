#pragma once
// The procedural rows of a sample ("procedural.N"): each a package of one graph named after the row, in
// the first scene's assets, whose output (UID 10) draws the pattern between the two colours;
// "$outputsize" (UID 1) holds the size as a log2 and "$randomseed" (UID 2) the seed. The renderers that
// name a row draw with a procedural material over its package.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/databuilder/ObjectFileBuild.h"

class Material;
class Shader;
class SubstanceArchive;

struct SampleProcedural
{
    SubstanceArchive* package = nullptr;
    std::vector<uint8_t> bytes;
    int32_t log2Size = 0;
    int32_t loading = 1;
};

// Makes each row's package in `to`, named in `procedurals`. Answers 0, or 2 once the line's problem is
// printed.
int WriteProceduralPackages(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                            std::map<std::string, SampleProcedural>& procedurals);

// A procedural material of the shader and colour over the package of `row` (one of `procedurals`), with
// its one output texture as _MainTex, both in `to`; its cache key is the hash of the package and `name`,
// the renderer's.
Material* MakeProceduralMaterial(const ObjectFileBuild& to,
                                 std::map<std::string, SampleProcedural>& procedurals, Shader* shader,
                                 const float colour[4], const std::string& name, const std::string& row);
