#pragma once
// The materials of the first scene's assets: one per object (and the skybox's) in sharedassets0.assets
// from path ID 2, and those fields may name ("material.N = name | shader | r g b a [| texture name]",
// "@material:name"), of the bundle's named shaders.
#include <map>
#include <string>
#include <vector>

#include "engine/objects/ObjectFileWriter.h"
#include "tools/databuilder/BuiltinResources.h"

class Material;
class Shader;
class Texture2D;

// The named shader (the ScriptMapper's name its source declares) of the bundle's shader assets, else null.
Shader* FindNamedShader(const std::vector<RecordEntry>& shaderAssets, const std::string& name);

// A material of the shader and colour named `name`, added to `sceneAssets`.
Material* MakeSceneMaterial(std::vector<ObjectFileEntry>& sceneAssets, Shader* shader, const float colour[4],
                            const std::string& name);

// The materials fields may name, by name in `materials`. Answers 0, or 2 once the line's problem is
// printed.
int WriteMaterials(const std::map<std::string, std::string>& sample,
                   const std::vector<RecordEntry>& shaderAssets, std::map<std::string, Texture2D*>& textures,
                   std::vector<ObjectFileEntry>& sceneAssets, std::map<std::string, Material*>& materials);
