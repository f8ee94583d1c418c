/*
 * Builds a scene's lighting objects from the sample's keys and, for realtime GI, writes data files
 * beside them. Render settings are handled on their own; the rest runs as probes, then baked
 * lightmaps, then GI, because the later parts reuse the probes and the single lightmap settings
 * object that an earlier part may have made. New objects are appended to the caller's list, whose
 * length supplies the next path ID. The GI files, the mapping and the renderers are tied together
 * by hashes derived from the scene path.
 */
#include "tools/databuilder/SceneLighting.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/camera/LightProbes.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/math/MathUtility.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/utilities/Hash.h"
#include "engine/gi/GIDataReaders.h"
#include "engine/gi/GIFixtureWriter.h"
#include "engine/gi/RadiosityDataStore.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/shaders/Material.h"
#include "engine/textures/Texture2D.h"
#include "tools/databuilder/Materials.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

// Without either key this adds nothing and answers 0. The settings object joins the scene's
// objects, while its material is made through `sceneAssets`; the two are linked by instance ID.
int WriteRenderSettings(const std::map<std::string, std::string>& sample,
                        const std::vector<RecordEntry>& shaderAssets,
                        std::vector<ObjectFileEntry>& sceneAssets, const char* sceneFile,
                        std::vector<ObjectFileEntry>& sceneObjects)
{
    // Tested first because the halo is read only inside the skybox branch, where a strength given
    // alone would go unnoticed.
    if (Get(sample, "skybox.colour").empty() && !Get(sample, "halo.strength").empty())
    {
        std::fprintf(stderr, "torvo_databuilder: halo.strength needs skybox.colour (the scene's render settings)\n");
        return 2;
    }
    if (const std::string sky = Get(sample, "skybox.colour"); !sky.empty())
    {
        float colour[4];
        Shader* shader = FindNamedShader(shaderAssets, "Skybox-Color");
        if (!ParseFloats(sky, colour, 4) || shader == nullptr)
        {
            std::fprintf(stderr, "torvo_databuilder: skybox.colour expects r g b a\n");
            return 2;
        }
        // This value stays when the sample gives no strength; a given one must parse and lie
        // within 0 to 1.
        float halo = 0.5f;
        if (const std::string strength = Get(sample, "halo.strength");
            !strength.empty() && (!ParseFloats(strength, &halo, 1) || halo < 0.0f || halo > 1.0f))
        {
            std::fprintf(stderr, "torvo_databuilder: halo.strength expects a number from 0 to 1\n");
            return 2;
        }
        // IDs follow the list's length: with four objects present the new one gets 5. The object
        // must be appended before another ID is taken, or two would share a number.
        const int64_t pathID = (int64_t)sceneObjects.size() + 1;
        RenderSettings* settings = MakeObjectAt<RenderSettings>(sceneFile, pathID);
        Material* skybox = MakeSceneMaterial(sceneAssets, shader, colour, "Skybox");
        settings->SetSkyboxMaterialID(skybox->GetInstanceID());
        settings->SetHaloStrength(halo);
        sceneObjects.push_back({pathID, settings});
    }
    return 0;
}

int WriteSceneLighting(const std::map<std::string, std::string>& sample, const char* sceneFile,
                       std::vector<ObjectFileEntry>& sceneObjects,
                       const std::vector<Texture2D*>& lightmapTextures,
                       const std::vector<std::pair<SampleObject, MeshRenderer*>>& giObjects,
                       const std::string& scenePath, const std::string& data)
{
    // Stays null until a part below needs the settings. Each part tests it before making one, so
    // the scene gets at most one from here.
    LightmapSettings* lightmapSettings = nullptr;
    if (const std::string grid = Get(sample, "lightprobes.grid"); !grid.empty())
    {
        LightProbeGrid g;
        // The grid is parsed before an object is made, so a bad line leaves the scene's list as it
        // was.
        const std::string problem = ParseLightProbeGrid(grid, Get(sample, "lightprobes.colours"), g);
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: lightprobes.grid: %s\n", problem.c_str());
            return 2;
        }
        const int64_t probesPathID = (int64_t)sceneObjects.size() + 1;
        LightProbes* probes = MakeObjectAt<LightProbes>(sceneFile, probesPathID);
        probes->SetName("LightProbes");
        BuildLightProbeGrid(g, *probes);
        sceneObjects.push_back({probesPathID, probes});
        // Taken after the probes were appended: with four objects before, the probes get 5 and the
        // settings 6.
        const int64_t settingsPathID = (int64_t)sceneObjects.size() + 1;
        lightmapSettings = MakeObjectAt<LightmapSettings>(sceneFile, settingsPathID);
        lightmapSettings->SetLightProbesID(probes->GetInstanceID());
        sceneObjects.push_back({settingsPathID, lightmapSettings});
    }
    if (!lightmapTextures.empty())
    {
        if (lightmapSettings == nullptr)
        {
            const int64_t settingsPathID = (int64_t)sceneObjects.size() + 1;
            lightmapSettings = MakeObjectAt<LightmapSettings>(sceneFile, settingsPathID);
            sceneObjects.push_back({settingsPathID, lightmapSettings});
        }
        // Slot i names texture i, so the order of `lightmapTextures` decides the lightmap indices.
        std::vector<LightmapData> slots(lightmapTextures.size());
        for (size_t i = 0; i < slots.size(); ++i)
            slots[i].m_Lightmap.SetInstanceID(lightmapTextures[i]->GetInstanceID());
        lightmapSettings->SetLightmaps(slots);
    }

    // The realtime GI system of the objects marked "gi": each a flat surface of 16 x 16 input points, their
    // files (points, form factors, gather weights, charts, albedo) in the scene's GI folder under the
    // data folder, the scene's GI mapping (one system, one atlas of 16 x (surfaces x 16) texels padded to a
    // square) in the lightmap settings, and each surface's material reading its rectangle of the atlas
    // (the runtime binds the atlas texture to "_MainTex").
    if (!giObjects.empty())
    {
        constexpr int32_t kGIPointsPerSide = 16;
        std::vector<gi::GISurface> surfaces;
        for (const auto& [o, renderer] : giObjects)
        {
            // The mesh is told by its file name alone: "Plane.fbx" is a 10 x 10 square lying in XZ
            // and facing up, and everything else is taken as a unit square in XY facing -Z.
            const bool plane = o.mesh == "Plane.fbx";
            // Only the yaw turns the surface.
            const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 1, 0), o.yaw * kDeg2Rad);
            const Vector3f scale(o.scale[0], o.scale[1], o.scale[2]);
            const Vector3f corner = plane ? Vector3f(-5, 0, -5) : Vector3f(-0.5f, -0.5f, 0);
            const Vector3f edgeU = plane ? Vector3f(10, 0, 0) : Vector3f(1, 0, 0);
            const Vector3f edgeV = plane ? Vector3f(0, 0, 10) : Vector3f(0, 1, 0);
            const Vector3f normal = plane ? Vector3f(0, 1, 0) : Vector3f(0, 0, -1);
            auto scaled = [&](const Vector3f& v) { return Vector3f(v.x * scale.x, v.y * scale.y, v.z * scale.z); };
            // Scale comes first, then the turn, then the position. A plane scaled by (2, 1, 2)
            // without yaw at (3, 0, 0) has its corner at (-10, 0, -10) + (3, 0, 0) = (-7, 0, -10),
            // and its U edge is (20, 0, 0).
            const Vector3f c = RotateVectorByQuat(turn, scaled(corner)) +
                               Vector3f(o.position[0], o.position[1], o.position[2]);
            const Vector3f u = RotateVectorByQuat(turn, scaled(edgeU));
            const Vector3f v = RotateVectorByQuat(turn, scaled(edgeV));
            // The normal is turned but not scaled, so it keeps its unit length.
            const Vector3f n = RotateVectorByQuat(turn, normal);
            gi::GISurface surface;
            const Vector3f* in[4] = {&c, &u, &v, &n};
            float* outs[4] = {surface.corner, surface.edgeU, surface.edgeV, surface.normal};
            for (int k = 0; k < 4; ++k)
            {
                outs[k][0] = in[k]->x;
                outs[k][1] = in[k]->y;
                outs[k][2] = in[k]->z;
            }
            for (int k = 0; k < 3; ++k)
                surface.albedo[k] = o.colour[k];
            surfaces.push_back(surface);
        }
        // Hashes a label joined to the scene path. The same scene gets the same file names on each
        // build, and the label keeps the different kinds of data apart.
        auto hashOf = [&](const char* what)
        {
            const std::string key = std::string(what) + scenePath;
            uint64_t words[2] = {0, 0};
            SpookyHash128(key.data(), key.size(), &words[0], &words[1]);
            Hash128 hash;
            std::memcpy(hash.bytes, words, 16);
            return hash;
        };
        const Hash128 dataHash = hashOf("gi system ");
        const Hash128 inputHash = hashOf("gi input ");
        const Hash128 atlasHash = hashOf("gi atlas ");
        // The input hash goes to the writer here and into the system record below, and the two
        // must stay equal. The data hash instead names the files on disk.
        const gi::GISystemFiles files = gi::WriteGISystemFiles(surfaces, kGIPointsPerSide, inputHash.bytes);
        const std::string folder = data + "/" + gi::GetSceneGIFolderOfPath(scenePath);
        // Writes (extension, bytes) files under the hash's name in the scene's GI folder; false (said) on
        // a file that cannot be written.
        auto writeGIFiles =
            [&](const Hash128& hash, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& giFiles)
        {
            for (const auto& [extension, bytes] : giFiles)
            {
                const std::string path = folder + "/" + gi::GetGIDataRelativePath(hash.bytes, extension);
                std::filesystem::create_directories(std::filesystem::path(path).parent_path());
                std::ofstream file(path, std::ios::binary);
                file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
                // A stream that did not open also fails this test, so one check covers both
                // opening and writing.
                if (!file)
                {
                    std::fprintf(stderr, "torvo_databuilder: cannot write %s\n", path.c_str());
                    return false;
                }
            }
            return true;
        };
        // The files are written before the mapping mentions them, so a failed write ends here with
        // no record pointing at them.
        if (!writeGIFiles(dataHash, files.files))
            return 1;
        if (lightmapSettings == nullptr)
        {
            const int64_t settingsPathID = (int64_t)sceneObjects.size() + 1;
            lightmapSettings = MakeObjectAt<LightmapSettings>(sceneFile, settingsPathID);
            sceneObjects.push_back({settingsPathID, lightmapSettings});
        }
        // A reference into the settings object, so the records pushed below land in it directly.
        EnlightenSceneMapping& mapping = lightmapSettings->GetEnlightenSceneMapping();
        // The atlas is square with the longer side of the system's texture, which is why the
        // rectangles below are divided by this and not by width and height apart.
        const int32_t atlasSize = std::max(files.width, files.height);
        const float count = float(giObjects.size());
        for (size_t i = 0; i < giObjects.size(); ++i)
        {
            MeshRenderer* renderer = giObjects[i].second;
            EnlightenRendererInformation record;
            record.renderer = renderer->GetInstanceID();
            // Scale in x and y, then offset in x and y, within the system's own texture: the
            // surfaces stand side by side at full height. The second of four gets (0.25, 1, 0.25,
            // 0).
            record.dynamicLightmapSTInSystem = Vector4f(1.0f / count, 1.0f, float(i) / count, 0.0f);
            record.systemId = 0;
            // The instance hash depends on the object's name and the scene path, not on its place
            // in the list.
            std::memcpy(record.instanceHash.bytes, hashOf(giObjects[i].first.name.c_str()).bytes, 16);
            mapping.m_Renderers.push_back(record);
            renderer->m_LightmapIndexDynamic = 0;
            renderer->m_LightmapTilingOffsetDynamic = record.dynamicLightmapSTInSystem;
            // The surface's rectangle of the atlas: its columns of the system's texture.
            if (Material* material = dynamic_instanceID_cast<Material>(Object::IDToPointer(renderer->GetMaterialID(0))))
            {
                TorvoTexEnv& env = material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")];
                // Here the rectangle is measured in the padded square, so the height shrinks too.
                // With an atlas side of 64, the second surface gets scale 0.25 in both directions
                // and offset (0.25, 0).
                env.scale[0] = float(kGIPointsPerSide) / float(atlasSize);
                env.scale[1] = float(kGIPointsPerSide) / float(atlasSize);
                env.offset[0] = float(i) * float(kGIPointsPerSide) / float(atlasSize);
                env.offset[1] = 0.0f;
            }
        }
        // The one system covers the renderer records from 0 up to the count of GI objects, so the
        // loop above must push one record per object. Their `systemId` of 0 points back to this
        // entry.
        EnlightenSystemInformation system;
        system.rendererIndex = 0;
        system.rendererSize = int32_t(giObjects.size());
        std::memcpy(system.inputSystemHash.bytes, inputHash.bytes, 16);
        std::memcpy(system.radiositySystemHash.bytes, dataHash.bytes, 16);
        mapping.m_Systems.push_back(system);
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = atlasSize;
        std::memcpy(atlas.atlasHash.bytes, atlasHash.bytes, 16);
        mapping.m_SystemAtlases.push_back(atlas);
        // With light probes ("lightprobes.grid") the GI lights them too: one probe set over all of them,
        // each probe a quarter of the surfaces' mean bounce light as ambient.
        if (auto* probes = dynamic_instanceID_cast<LightProbes>(Object::IDToPointer(lightmapSettings->GetLightProbesID())))
        {
            // The flat list keeps the grid's order as x, y, z triples, so probe i starts at float
            // 3 * i.
            const std::vector<Vector3f>& grid = probes->GetData().positions;
            std::vector<float> positions;
            for (const Vector3f& p : grid)
                positions.insert(positions.end(), {p.x, p.y, p.z});
            // The first hash names the probe set's files and ties the records below to them; the
            // second is only passed to the writer as the set's identifier.
            const Hash128 probeHash = hashOf("gi probes ");
            const Hash128 probeGuid = hashOf("gi probe set ");
            if (!writeGIFiles(probeHash, gi::WriteGIProbeSetFiles(positions, 0.25f, probeGuid.bytes)))
                return 1;
            // The set spans the whole grid from its first probe: a grid of 8 probes gives offset 0
            // and size 8.
            ProbeSetIndex set;
            std::memcpy(set.hash.bytes, probeHash.bytes, 16);
            set.offset = 0;
            set.size = int32_t(grid.size());
            probes->GetProbeSets().push_back(set);
            // The mapping lists the same hash as the probes' own set. The bytes are copied because
            // the two records use different hash types.
            SceneHash128 mapped;
            std::memcpy(mapped.bytes, probeHash.bytes, 16);
            mapping.m_Probesets.push_back(mapped);
        }
    }
    return 0;
}
