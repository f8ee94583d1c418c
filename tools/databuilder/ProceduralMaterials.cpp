/*
 * Builds procedural textures for a sample in two stages. The first checks each row, describes its
 * pattern as a one-graph package, and keeps the serialized bytes with the size and loading mode
 * under the row's name. The second makes a material and its texture for one renderer from such an
 * entry, so the packages must be written before any material is made. Both stages must agree on
 * the UIDs and names of the inputs and the output, since these tie a material to its package.
 */
#include "tools/databuilder/ProceduralMaterials.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/utilities/Hash.h"
#include "engine/shaders/Material.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "platform/proctex/ProcTex.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

namespace
{
// Shared by the package output, the texture's record and the inputs' lists of altered textures, so
// that all three refer to the same output.
constexpr uint32_t kProceduralOutputUID = 10;
} // namespace

int WriteProceduralPackages(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                            std::map<std::string, SampleProcedural>& procedurals)
{
    for (int i = 1; i <= 2; ++i)
    {
        const std::string key = "procedural." + std::to_string(i);
        const std::string text = Get(sample, key.c_str());
        if (text.empty())
            continue;
        const std::vector<std::string> f = SplitFields(text, '|');
        // The position in this list is stored as the generator number, so its order must match the
        // numbering in proctex.
        static const char* const kPatterns[] = {"noise", "bricks", "checker", "gradient"};
        // The count serves as "no pattern found": it stays when the name is unknown or the row
        // does not have six fields.
        uint32_t generator = proctex::kGeneratorCount;
        float colours[2][3] = {};
        float numbers[2] = {0, 0};
        if (f.size() == 6)
            for (uint32_t g = 0; g < 4; ++g)
                if (f[1] == kPatterns[g])
                    generator = g;
        std::string problem;
        // The field count comes first because the later tests index up to f[5], and the ranges are
        // tested only after both numbers have parsed. The floor test refuses fractions: 8 passes,
        // 8.5 does not.
        if (f.size() != 6 || f[0].empty() || generator == proctex::kGeneratorCount ||
            !ParseFloats(f[2], colours[0], 3) || !ParseFloats(f[3], colours[1], 3) ||
            !ParseFloats(f[4], &numbers[0], 1) || !ParseFloats(f[5], &numbers[1], 1) || numbers[0] < 1 ||
            numbers[0] > 10 || numbers[0] != std::floor(numbers[0]) || (numbers[1] != 1 && numbers[1] != 4))
            problem =
                "expected \"name | bricks, checker, noise or gradient | r g b | r g b | size (1 to 10, a "
                "log2) | loading (1 or 4)\"";
        else if (procedurals.count(f[0]) != 0)
            problem = "a procedural material \"" + f[0] + "\" is listed twice";
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
            return 2;
        }
        proctex::PackageGraph graph;
        graph.name = f[0];
        proctex::PackageInput size;
        size.uid = 1;
        size.name = "$outputsize";
        size.type = proctex::kInputInteger2;
        // Both axes take the same log2, so the texture is square: 8 gives 256 x 256 pixels.
        size.defaults[0] = numbers[0];
        size.defaults[1] = numbers[0];
        proctex::PackageInput seed;
        seed.uid = 2;
        seed.name = "$randomseed";
        seed.type = proctex::kInputInteger;
        graph.inputs = {size, seed};
        proctex::PackageOutput output;
        output.uid = kProceduralOutputUID;
        output.name = "diffuse";
        output.generator = generator;
        if (generator == proctex::kGenerateBricks)
        {
            // Four bricks a row, eight rows: bricks twice as wide as they are high.
            output.params[0] = 4;
            output.params[1] = 8;
        }
        for (int c = 0; c < 3; ++c)
        {
            output.colors[0][c] = colours[0][c];
            output.colors[1][c] = colours[1][c];
        }
        graph.outputs = {output};
        proctex::Package package;
        package.graphs = {graph};
        // Creates the entry, which is new because the duplicate check has passed. A refused row
        // therefore leaves nothing in the map.
        SampleProcedural& entry = procedurals[f[0]];
        entry.bytes = proctex::WritePackage(package);
        entry.log2Size = static_cast<int32_t>(numbers[0]);
        entry.loading = static_cast<int32_t>(numbers[1]);
        entry.package = AddFileObject<SubstanceArchive>(to);
        entry.package->SetName(f[0].c_str());
        entry.package->SetAssembly(entry.bytes);
        std::printf("  procedural material %s: %s, %d x %d pixels, loading behaviour %d\n", f[0].c_str(),
                    kPatterns[generator], 1 << entry.log2Size, 1 << entry.log2Size, entry.loading);
    }
    return 0;
}

Material* MakeProceduralMaterial(const ObjectFileBuild& to,
                                 std::map<std::string, SampleProcedural>& procedurals, Shader* shader,
                                 const float colour[4], const std::string& name, const std::string& row)
{
    // The row must already be in the map: indexing with an unknown name would add an empty entry
    // with a null package.
    const SampleProcedural& p = procedurals[row];
    ProceduralMaterial* material = AddFileObject<ProceduralMaterial>(to);
    material->SetName(name.c_str());
    material->SetShader(shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] =
        TorvoColor{colour[0], colour[1], colour[2], colour[3]};
    ProceduralTexture* texture = AddFileObject<ProceduralTexture>(to);
    texture->SetName((row + "_Diffuse").c_str());
    ProceduralTextureRecord& record = texture->GetRecord();
    record.Format = 1; // RAW: the kit's RGBA8 pixels as they are
    record.m_Mipmaps = 1;
    record.AlphaSourceIsGrayscale = false;
    // The output's UID goes in the upper 32 bits, with the lower half zero. The cast has to come
    // before the shift, as shifting a 32-bit value by 32 is undefined.
    record.m_SubstanceTextureUID = static_cast<uint64_t>(kProceduralOutputUID) << 32;
    // Texture and material refer to each other: this is the way back, and the material's texture
    // list below is the way forward.
    texture->m_SubstanceMaterial = material;
    material->SetPackage(p.package);
    material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
    material->SetLoadingBehavior(p.loading);
    material->GetData().m_PrototypeName = row;
    // Repeats the names and UIDs that WriteProceduralPackages gave the graph's inputs, in the same
    // order; change both together.
    const struct
    {
        const char* name;
        int32_t type;
        uint32_t uid;
        float value;
    } inputs[] = {{"$outputsize", SubstanceInput::kInteger2, 1, float(p.log2Size)},
                  {"$randomseed", SubstanceInput::kInteger, 2, 0.0f}};
    for (uint32_t i = 0; i < 2; ++i)
    {
        SubstanceInput input;
        input.name = inputs[i].name;
        input.label = inputs[i].name;
        input.internalType = inputs[i].type;
        input.internalIdentifier = inputs[i].uid;
        input.internalIndex = i;
        input.value.scalar[0] = inputs[i].value;
        // A pair gets its value twice, so size 8 becomes (8, 8), while the single-valued seed
        // leaves the second element at 0.
        input.value.scalar[1] = inputs[i].type == SubstanceInput::kInteger2 ? inputs[i].value : 0.0f;
        input.alteredTexturesUID = {kProceduralOutputUID};
        material->GetInputs().push_back(input);
    }
    // A copy, so that adding the name leaves the stored package bytes as they are. With the name
    // in the key, two renderers that share a package get different hashes.
    std::vector<uint8_t> key = p.bytes;
    key.insert(key.end(), name.begin(), name.end());
    // The hash function takes these as seeds as well as results, so they start at fixed values to
    // give the same key for the same input.
    uint64_t hash[2] = {0, 0};
    SpookyHash128(key.data(), key.size(), &hash[0], &hash[1]);
    std::memcpy(material->GetData().m_Hash.bytes, hash, sizeof(hash));
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].texture = texture->GetInstanceID();
    return material;
}
