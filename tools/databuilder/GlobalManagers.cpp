/*
 * Creates the player, quality and graphics settings objects in the managers file and fills them
 * from the sample's keys or from the built shaders. The two functions that read keys return 0 on
 * success, or print a message and return 2 at the first value they reject. Values are checked
 * before they are stored, and an empty value leaves the field as the new object had it.
 */
#include "tools/databuilder/GlobalManagers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/objects/GameManager.h"
#include "engine/interfaces/PlayerSettings.h"
#include "tools/databuilder/BuiltinShaders.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

// The player pointer is set before anything is checked, so after a return of 2 it still points at
// an object with its names filled in. Callers must go by the return code, not by the pointer.
int WritePlayerSettings(const std::map<std::string, std::string>& sample, const char* managersFile,
                        PlayerSettings*& player)
{
    player = MakeObjectAt<PlayerSettings>(managersFile, kPlayerSettings + 1);
    player->productName = Get(sample, "product");
    player->companyName = Get(sample, "company");
    // Only the exact text "1" turns this on; any other value, an empty one included, turns it off.
    player->gpuSkinning = Get(sample, "gpuskinning") == "1";
    if (const std::string orientation = Get(sample, "orientation"); !orientation.empty())
    {
        // The settings' codes of the fixed orientations, in this order; 4 rotates automatically.
        const char* const kOrientations[] = {"portrait", "portrait-upside-down", "landscape-right",
                                             "landscape-left", "auto"};
        int32_t code = -1;
        // The position in the list is the stored code, so the order of the names matters:
        // "landscape-left" gives 3. A code still at -1 afterwards means that no name matched.
        for (int32_t i = 0; i < 5; ++i)
            if (orientation == kOrientations[i])
                code = i;
        if (code < 0)
        {
            std::fprintf(stderr,
                         "torvo_databuilder: %s: expected portrait, portrait-upside-down, landscape-left, "
                         "landscape-right or auto, got \"%s\"\n",
                         PlaceOf("orientation").c_str(), orientation.c_str());
            return 2;
        }
        player->defaultScreenOrientation = code;
        // A fixed orientation also allows its opposite, but not the other pair: "portrait" (0)
        // permits both portrait directions and neither landscape one. For "auto" (4) both flags
        // are false, so all four directions are allowed.
        const bool upright = code == 0 || code == 1, sideways = code == 2 || code == 3;
        player->allowedAutorotateToPortrait = !sideways;
        player->allowedAutorotateToPortraitUpsideDown = !sideways;
        player->allowedAutorotateToLandscapeRight = !upright;
        player->allowedAutorotateToLandscapeLeft = !upright;
    }
    return 0;
}

// The keys are handled one after another, so when a later one is rejected the earlier ones are
// already stored. All three change only the quality level that is current in the new object; other
// levels keep their values.
int WriteQualitySettings(const std::map<std::string, std::string>& sample, const char* managersFile,
                         QualitySettings*& quality)
{
    quality = MakeObjectAt<QualitySettings>(managersFile, kQualitySettings + 1);
    if (const std::string budget = Get(sample, "quality.raycastbudget"); !budget.empty())
    {
        float value = 0;
        // The range test is written as a negated "inside" so that NaN, which fails every
        // comparison, is rejected too. The floor test turns away fractions such as 2.5, and a
        // float holds every whole number up to 1000000 exactly, so the cast below loses nothing.
        if (!ParseFloats(budget, &value, 1) || !(value >= 0 && value <= 1e6f) || value != std::floor(value))
        {
            std::fprintf(stderr, "torvo_databuilder: quality.raycastbudget expects a whole number from 0 to "
                                 "1000000\n");
            return 2;
        }
        quality->GetLevels()[size_t(quality->GetCurrentIndex())].particleRaycastBudget = int32_t(value);
    }
    if (const std::string samples = Get(sample, "quality.antialiasing"); !samples.empty())
    {
        if (samples != "0" && samples != "2" && samples != "4" && samples != "8")
        {
            std::fprintf(stderr, "torvo_databuilder: quality.antialiasing expects 0, 2, 4 or 8\n");
            return 2;
        }
        // The text is one of four known digits by now, so std::stoi cannot throw here; the same
        // holds for the anisotropic mode below.
        quality->GetLevels()[size_t(quality->GetCurrentIndex())].antiAliasing = std::stoi(samples);
    }
    if (const std::string mode = Get(sample, "quality.anisotropic"); !mode.empty())
    {
        if (mode != "0" && mode != "1" && mode != "2")
        {
            std::fprintf(stderr, "torvo_databuilder: quality.anisotropic expects 0, 1 or 2\n");
            return 2;
        }
        quality->GetLevels()[size_t(quality->GetCurrentIndex())].anisotropicTextures = std::stoi(mode);
    }
    return 0;
}

GraphicsSettings* MakeGraphicsSettings(const char* managersFile,
                                       const std::vector<RecordEntry>& shaderAssets)
{
    GraphicsSettings* graphics = MakeObjectAt<GraphicsSettings>(managersFile, kGraphicsSettings + 1);
    // Entry i of shaderAssets must be the shader built from kNamedShaderSources[i], and the list
    // must not be longer than that table, because the name is read from the table and the object
    // from the list. Names are compared exactly; a shader that matches none of the six is passed
    // over, and a slot whose shader is not in the list keeps what the new object had.
    for (size_t i = 0; i < shaderAssets.size(); ++i)
        if (std::strcmp(kNamedShaderSources[i].name, "Internal-ScreenSpaceShadows") == 0)
            graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader.ref =
                PPtr<Object>(shaderAssets[i].object);
        else if (std::strcmp(kNamedShaderSources[i].name, "Internal-PrePassLighting") == 0)
            graphics->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferred).m_Shader.ref =
                PPtr<Object>(shaderAssets[i].object);
        else if (std::strcmp(kNamedShaderSources[i].name, "Internal-DeferredShading") == 0)
            graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader.ref =
                PPtr<Object>(shaderAssets[i].object);
        else if (std::strcmp(kNamedShaderSources[i].name, "Internal-DeferredReflections") == 0)
            graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).m_Shader.ref =
                PPtr<Object>(shaderAssets[i].object);
        else if (std::strcmp(kNamedShaderSources[i].name, "Internal-Halo") == 0)
            graphics->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader.ref =
                PPtr<Object>(shaderAssets[i].object);
        else if (std::strcmp(kNamedShaderSources[i].name, "Internal-Flare") == 0)
            graphics->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader.ref =
                PPtr<Object>(shaderAssets[i].object);
    return graphics;
}
