#pragma once
// The first scene's lighting: its render settings (a one-pass skybox material of one colour, "skybox.colour",
// and the halo strength), the light probes ("lightprobes.grid", a grid of probes whose lighting the builder
// computes: an ambient colour changing evenly from the grid's first corner to its last), their tetrahedra,
// the lightmap settings that name the probes and list the baked lightmap slots, and the realtime GI system of
// the objects marked "gi": each a flat surface of 16 x 16 input points, their files (points, form factors,
// gather weights, charts, albedo) in the scene's GI folder under the data folder, the scene's GI mapping (one
// system, one atlas of 16 x (surfaces x 16) texels padded to a square) in the lightmap settings, and each
// surface's material reading its rectangle of the atlas (the runtime binds the atlas texture to "_MainTex").
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/ObjectFileWriter.h"
#include "tools/databuilder/BuiltinResources.h"
#include "tools/databuilder/SampleObjectLines.h"

class MeshRenderer;
class Texture2D;

// The render settings with their skybox material (into `sceneAssets`) in the scene's objects, when the
// sample gives a skybox colour. Answers 0, or 2 once the line's problem is printed.
int WriteRenderSettings(const std::map<std::string, std::string>& sample,
                        const std::vector<RecordEntry>& shaderAssets,
                        std::vector<ObjectFileEntry>& sceneAssets, const char* sceneFile,
                        std::vector<ObjectFileEntry>& sceneObjects);

// Adds the lighting's objects to the scene's (`sceneFile`'s) and writes the GI files under `data`.
// Answers 0, 1 when a GI file cannot be written, or 2 once the grid's problem is printed.
int WriteSceneLighting(const std::map<std::string, std::string>& sample, const char* sceneFile,
                       std::vector<ObjectFileEntry>& sceneObjects,
                       const std::vector<Texture2D*>& lightmapTextures,
                       const std::vector<std::pair<SampleObject, MeshRenderer*>>& giObjects,
                       const std::string& scenePath, const std::string& data);
