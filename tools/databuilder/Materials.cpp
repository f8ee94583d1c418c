/*
 * Builds materials from the sample's lines and appends them to the scene's assets, checking each
 * line in full before making anything of it. WriteMaterials finds the line's shader by name and
 * its texture in `textures`, then has MakeSceneMaterial create the object at the next path ID, so
 * shaders and textures must be there first. The first bad line ends the run, and the materials
 * made before it stay in the lists.
 */
#include "tools/databuilder/Materials.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/textures/Texture2D.h"
#include "tools/databuilder/BuiltinShaders.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

Shader* FindNamedShader(const std::vector<RecordEntry>& shaderAssets, const std::string& name)
{
    // The name table and the asset list run in parallel: entry i of one names the shader in entry
    // i of the other.
    for (size_t i = 0; i < shaderAssets.size(); ++i)
        if (name == kNamedShaderSources[i].name)
            return static_cast<Shader*>(shaderAssets[i].object);
    return nullptr;
}

Material* MakeSceneMaterial(std::vector<ObjectFileEntry>& sceneAssets, Shader* shader, const float colour[4],
                            const std::string& name)
{
    // Path IDs count from 1, so with one asset in the list the material gets 2. This holds only
    // while assets are appended in the order of their IDs.
    const int64_t pathID = (int64_t)sceneAssets.size() + 1;
    Material* material = MakeObjectAt<Material>("sharedassets0.assets", pathID);
    material->SetName(name.c_str());
    material->SetShader(shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] =
        TorvoColor{colour[0], colour[1], colour[2], colour[3]};
    sceneAssets.push_back({pathID, material});
    return material;
}

int WriteMaterials(const std::map<std::string, std::string>& sample,
                   const std::vector<RecordEntry>& shaderAssets, std::map<std::string, Texture2D*>& textures,
                   std::vector<ObjectFileEntry>& sceneAssets, std::map<std::string, Material*>& materials)
{
    for (int i = 1; i <= kMaterialCount; ++i)
    {
        const std::string key = "material." + std::to_string(i);
        const std::string text = Get(sample, key.c_str());
        // An empty text moves on to the next number instead of ending the loop, so later materials
        // are still made.
        if (text.empty())
            continue;
        const std::vector<std::string> f = SplitFields(text, '|');
        float colour[4] = {};
        const auto [option, texture] =
            f.size() == 4 ? SplitOption(f[3]) : std::pair<std::string, std::string>();
        // The field count is tested first because the later tests index into `f`. Adding the four
        // channels tests them together, as one infinite or NaN channel makes the sum non-finite.
        std::string problem;
        if (f.size() < 3 || f.size() > 4 || f[0].empty())
            problem = "expected \"name | shader | r g b a\", optionally followed by \"| texture name\"";
        else if (materials.count(f[0]) != 0)
            problem = "a material \"" + f[0] + "\" is listed twice";
        else if (FindNamedShader(shaderAssets, f[1]) == nullptr)
            problem = "no shader named \"" + f[1] + "\"";
        else if (!ParseFloats(f[2], colour, 4) ||
                 !std::isfinite(colour[0] + colour[1] + colour[2] + colour[3]))
            problem = "expected a colour \"r g b a\", got \"" + f[2] + "\"";
        else if (f.size() == 4 && (option != "texture" || textures.count(texture) == 0))
            problem = "expected \"texture name\" (a \"texture.N\" or atlas name), got \"" + f[3] + "\"";
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
            return 2;
        }
        Material* material =
            MakeSceneMaterial(sceneAssets, FindNamedShader(shaderAssets, f[1]), colour, f[0]);
        // The texture is stored by instance ID. Its name was found in `textures` above, so the []
        // lookup adds no empty entry.
        if (f.size() == 4)
            material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].texture =
                textures[texture]->GetInstanceID();
        materials[f[0]] = material;
    }
    return 0;
}
