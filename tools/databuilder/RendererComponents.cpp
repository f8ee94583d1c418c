// The renderer components of scripted and prefab objects; see RendererComponents.h.
#include "tools/databuilder/RendererComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AvatarRootSearch.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/meshes/LineRenderer.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshEditing.h"
#include "engine/meshes/SkinnedMeshRenderer.h"
#include "engine/meshes/SpriteRenderer.h"
#include "engine/meshes/WindZone.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/text/GUITexture.h"
#include "engine/textures/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

namespace
{
// A tube along y from 0 to `length`, twelve sides, `rings` rings, skinned on two bones: bone 0 at the base,
// bone 1 at half the length (its bind pose moves it back to the origin); the rings of the middle fifth blend
// from the first bone to the second. Positions and normals only: with the skin set first they make up the
// first vertex stream, the layout GPU skinning writes.
void BuildSkinnedTube(Mesh& mesh, float length, float radius, int32_t rings)
{
    constexpr int32_t kSides = 12;
    const uint32_t count = (uint32_t)(rings * kSides);
    std::vector<float> positions, normals;
    std::vector<BoneInfluence> skin(count);
    for (int32_t r = 0; r < rings; ++r)
    {
        const float t = (float)r / (float)(rings - 1);
        const float blend = std::clamp((t - 0.4f) / 0.2f, 0.0f, 1.0f);
        const float w = blend * blend * (3.0f - 2.0f * blend);
        for (int32_t side = 0; side < kSides; ++side)
        {
            const float a = 6.2831853f * (float)side / (float)kSides;
            const float c = std::cos(a), n = std::sin(a);
            positions.insert(positions.end(), {radius * c, length * t, radius * n});
            normals.insert(normals.end(), {c, 0.0f, n});
            BoneInfluence& influence = skin[(size_t)(r * kSides + side)];
            influence.weight[0] = 1.0f - w;
            influence.weight[1] = w;
            influence.boneIndex[0] = 0;
            influence.boneIndex[1] = 1;
        }
    }
    std::vector<uint32_t> triangles;
    for (int32_t r = 0; r + 1 < rings; ++r)
        for (int32_t side = 0; side < kSides; ++side)
        {
            const uint32_t a = (uint32_t)(r * kSides + side);
            const uint32_t b = (uint32_t)(r * kSides + (side + 1) % kSides);
            const uint32_t c = a + kSides, d = b + kSides;
            triangles.insert(triangles.end(), {a, c, d, a, d, b});
        }
    mesh.SetName("Tube");
    SetMeshVertices(mesh, positions.data(), count);
    SetMeshBoneWeights(mesh, skin.data(), count);
    SetMeshNormals(mesh, normals.data(), count);
    SetMeshIndices(mesh, triangles.data(), (uint32_t)triangles.size(), 0, kPrimitiveTriangles, true);
    Matrix4x4f poses[2] = {Matrix4x4f(Matrix4x4f::kIdentity), Matrix4x4f(Matrix4x4f::kIdentity)};
    poses[1].SetTranslate(Vector3f(0.0f, -0.5f * length, 0.0f));
    SetMeshBindposes(mesh, poses, 2);
}
} // namespace

std::optional<std::string> WriteRendererComponent(const ComponentLine& sampleLine,
                                                  const ObjectComponentSources& from,
                                                  std::map<std::string, Material*>& spriteMaterials)
{
    auto& kind = sampleLine.kind;
    auto& value = sampleLine.value;
    auto& f = sampleLine.f;
    auto& gameObject = sampleLine.gameObject;
    auto& to = sampleLine.to;
    auto& namedObject = sampleLine.namedObject;
    auto& sceneAssetFile = from.sceneAssetFile;
    auto& tags = from.tags;
    auto& textures = from.textures;
    auto& sprites = from.sprites;
    auto& findShader = from.findShader;
    auto& makeMaterial = from.makeMaterial;
    auto& setParticleMaterial = from.setParticleMaterial;
    auto& addRenderer = from.addRenderer;
    auto& addTextMesh = from.addTextMesh;
    if (kind == "renderer")
    {
        SampleObject o;
        std::vector<std::string> f = SplitFields(value, '|');
        std::string texture;
        if (!f.empty() && f.back().compare(0, 8, "texture ") == 0)
        {
            texture = " | " + f.back();
            f.pop_back();
        }
        // "mesh | @material:name": the renderer draws with the named "material.N" row, shared with the
        // other renderers that name it, so that they batch.
        if (texture.empty() && f.size() == 2 && Trim(f[1]).rfind("@material:", 0) == 0)
        {
            o.name = gameObject.GetName();
            o.mesh = Trim(f[0]);
            o.material = Trim(f[1]).substr(10);
            return addRenderer(gameObject, to, o);
        }
        if (f.size() != 3 && f.size() != 5)
            return "expected \"mesh | shader | r g b a\" or \"mesh | shader | r g b a | "
                   "sorting "
                   "layer | order\", then \"texture name\" if wanted, or \"mesh | @material:name\"";
        const std::string line = std::string(gameObject.GetName()) + " | " + f[0] + " | " +
                                 f[1] + " | " + f[2] + " | 0 0 0 | 0 | 1 1 1 | " +
                                 (f.size() == 5 ? f[3] + " | " + f[4] : std::string(" | 0")) +
                                 texture;
        const std::string parsed = ParseSampleObject(line, o);
        return parsed.empty() ? addRenderer(gameObject, to, o) : parsed;
    }
    if (kind == "text")
    {
        TextObject o;
        if (f.size() != 4)
            return "expected \"text | character size | anchor | r g b a\"";
        const std::string parsed = ParseTextObject(
            "text | " + f[0] + " | 0 0 0 | " + f[1] + " | " + f[2] + " | " + f[3], o);
        if (!parsed.empty())
            return parsed;
        addTextMesh(gameObject, to, o);
        return std::string();
    }
    // A GUI texture, placed by the pose in viewport units (x and y; z orders them, the
    // scale's x and y size them): "texture NAME" (of "texture.N"), "inset x y w h" (pixels),
    // "borders l r t b" (texels left unstretched), "color r g b a" (0.5 shows the texture
    // as it is). The camera draws it when "camera.guilayer" is 1.
    if (kind == "guitexture")
    {
        if (gameObject.QueryComponent<GUITexture>() != nullptr)
            return "the object has a GUI texture already";
        GUITexture* element = AddSampleComponent<GUITexture>(gameObject, to);
        for (const std::string& field : f)
        {
            if (field.empty())
                continue;
            const auto [name, rest] = SplitOption(field);
            float v[4];
            if (name == "texture" && textures.count(Trim(rest)) != 0)
                element->SetTexture(textures[Trim(rest)]);
            else if (name == "inset" && ParseFloats(rest, v, 4))
                element->SetPixelInset(Rectf{v[0], v[1], v[2], v[3]});
            else if (name == "borders" && ParseFloats(rest, v, 4) && v[0] >= 0 && v[1] >= 0 &&
                     v[2] >= 0 && v[3] >= 0)
                element->SetBorders((int32_t)v[0], (int32_t)v[1], (int32_t)v[2], (int32_t)v[3]);
            else if (name == "color" && ParseFloats(rest, v, 4))
                element->SetColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
            else
                return "\"" + field +
                       "\" is not one of \"texture NAME\" (a texture.N name), \"inset x y w h\", "
                       "\"borders l r t b\" (0 or more), \"color r g b a\"";
        }
        return std::string();
    }
    // A skinned mesh renderer: "tube LENGTH RADIUS RINGS | shader | r g b a | bones @Base
    // @Joint", then "quality 1|2|4" (bones per vertex) and "animator" if wanted. The tube
    // (BuildSkinnedTube) lies in the object's space; the two bones are the named objects'
    // transforms, at rest where the tube's base and middle are. With "animator" the
    // renderer keeps no bone transforms: the mesh names its bones and root bone (the
    // renderer's own object) by their path hashes below the nearest animator above, whose
    // skeleton gives the bones.
    if (kind == "skinned")
    {
        if (f.size() < 4 || f.size() > 6)
            return "expected \"tube LENGTH RADIUS RINGS | shader | r g b a | bones @Base "
                   "@Joint\", then \"quality 1|2|4\" and \"animator\" if wanted";
        if (gameObject.QueryComponent<Renderer>() != nullptr)
            return "the object has a renderer already";
        const auto [shape, size] = SplitOption(f[0]);
        float tube[3];
        if (shape != "tube" || !ParseFloats(size, tube, 3) || tube[0] <= 0 || tube[1] <= 0 ||
            tube[2] < 2 || tube[2] > 256)
            return "\"" + f[0] +
                   "\" is not \"tube LENGTH RADIUS RINGS\" (above 0, 2 to 256 rings)";
        Shader* shader = findShader(f[1]);
        if (shader == nullptr)
            return "no shader named \"" + f[1] + "\"";
        float colour[4];
        if (!ParseFloats(f[2], colour, 4))
            return "\"" + f[2] + "\" is not a colour \"r g b a\"";
        const auto [bonesWord, boneNames] = SplitOption(f[3]);
        std::vector<int32_t> bones;
        std::istringstream names(boneNames);
        for (std::string name; names >> name;)
        {
            Transform* bone = nullptr;
            namedObject(name, &bone);
            if (bone == nullptr)
                return "\"" + name + "\" names no game object of the object's scene";
            bones.push_back(bone->GetInstanceID());
        }
        if (bonesWord != "bones" || bones.size() != 2)
            return "\"" + f[3] + "\" is not \"bones @Base @Joint\"";
        int32_t quality = 0;
        bool fromAnimator = false;
        for (size_t k = 4; k < f.size(); ++k)
        {
            const auto [word, number] = SplitOption(f[k]);
            if (word == "animator" && number.empty() && !fromAnimator)
                fromAnimator = true;
            else if (word == "quality" && (number == "1" || number == "2" || number == "4"))
                quality = std::stoi(number);
            else
                return "\"" + f[k] + "\" is not \"quality 1|2|4\" or \"animator\"";
        }
        // Path hashes below the nearest animator at or above the renderer's object.
        std::vector<uint32_t> boneHashes;
        uint32_t rootHash = 0;
        if (fromAnimator)
        {
            Transform* animatorRoot = nullptr;
            for (Transform* t = gameObject.GetTransform(); t != nullptr && animatorRoot == nullptr;
                 t = t->GetParent())
                if (t->GetGameObject().QueryComponent<Animator>() != nullptr)
                    animatorRoot = t;
            if (animatorRoot == nullptr)
                return "\"animator\" needs an animator on the object or above it";
            auto pathHash = [&](Transform* t, uint32_t& out)
            {
                std::vector<std::string> names;
                for (; t != nullptr && t != animatorRoot; t = t->GetParent())
                    names.push_back(t->GetGameObject().GetName());
                if (t == nullptr)
                    return false;
                uint32_t reg = kEmptyPathRegister;
                for (auto name = names.rbegin(); name != names.rend(); ++name)
                    reg = AppendPathHash(reg, name->c_str());
                out = ~reg;
                return true;
            };
            if (!pathHash(gameObject.GetTransform(), rootHash))
                return "the renderer's object is not below its animator";
            for (int32_t id : bones)
            {
                uint32_t hash = 0;
                if (!pathHash(dynamic_cast<Transform*>(Object::IDToPointer(id)), hash))
                    return "a bone is not below the renderer's animator";
                boneHashes.push_back(hash);
            }
        }
        Mesh* mesh = AddFileObject<Mesh>(sceneAssetFile);
        BuildSkinnedTube(*mesh, tube[0], tube[1], (int32_t)tube[2]);
        if (fromAnimator)
        {
            mesh->m_BoneNameHashes.assign(boneHashes.data(), boneHashes.data() + boneHashes.size());
            mesh->m_RootBoneNameHash = rootHash;
        }
        auto* renderer = AddSampleComponent<SkinnedMeshRenderer>(gameObject, to);
        renderer->SetMaterialCount(1);
        Material* material = makeMaterial(shader, colour, gameObject.GetName());
        renderer->SetMaterial(material->GetInstanceID(), 0);
        renderer->SetMesh(mesh->GetInstanceID());
        if (!fromAnimator)
            renderer->SetBones(bones);
        renderer->SetQuality(quality);
        // Bounds that hold the tube bent either way about its middle.
        const float reach = 0.5f * tube[0] + tube[1];
        renderer->SetStoredAABB(
            AABB(Vector3f(0.0f, 0.5f * tube[0], 0.0f), Vector3f(reach, reach, reach)));
        return std::string();
    }
    // A sprite renderer: "NAME" (a "sprite.N" name: its rectangle of its texture, pivot in
    // the middle), then "color r g b a" (the tint), "layer NAME" (a sorting layer),
    // "order N", "flip x|y|xy" and "shader NAME" (UI-Default without it). The sprite's
    // mesh is its rectangle as a quad, made for the first renderer that draws it.
    if (kind == "sprite")
    {
        if (gameObject.QueryComponent<Renderer>() != nullptr)
            return "the object has a renderer already";
        if (f.empty() || sprites.count(Trim(f[0])) == 0)
            return "expected \"NAME\" (a \"sprite.N\" name) first";
        Sprite* sprite = sprites[Trim(f[0])];
        float colour[4] = {1, 1, 1, 1};
        std::string shaderName = "UI-Default";
        uint32_t layerID = 0;
        int32_t order = 0;
        bool flipX = false, flipY = false;
        for (size_t k = 1; k < f.size(); ++k)
        {
            const auto [name, rest] = SplitOption(f[k]);
            const std::string word = Trim(rest);
            float v[4];
            bool known = false;
            if (name == "color" && ParseFloats(rest, v, 4))
            {
                std::copy(v, v + 4, colour);
                known = true;
            }
            else if (name == "shader" && findShader(word) != nullptr)
            {
                shaderName = word;
                known = true;
            }
            else if (name == "order" && ParseFloats(rest, v, 1) && v[0] == std::floor(v[0]) &&
                     std::fabs(v[0]) <= 32767)
            {
                order = int32_t(v[0]);
                known = true;
            }
            else if (name == "flip" && (word == "x" || word == "y" || word == "xy"))
            {
                flipX = word != "y";
                flipY = word != "x";
                known = true;
            }
            else if (name == "layer")
                for (const SortingLayerEntry& layer : tags->GetSortingLayers())
                    if (layer.name == word)
                    {
                        layerID = layer.uniqueID;
                        known = true;
                    }
            if (!known)
                return "\"" + f[k] +
                       "\" is not one of \"color r g b a\", \"layer NAME\" (a sorting layer), "
                       "\"order N\", \"flip x|y|xy\", \"shader NAME\"";
        }
        SharedSpriteRenderData& data = sprite->GetRenderData().UnshareData();
        Texture2D* page = sprite->GetRenderData().texture.Dereference();
        if (data.vertices.empty() && page != nullptr)
        {
            // The rectangle in units about its middle, each corner's UV its texel place.
            const UI::Rectf& r = sprite->m_Rect;
            const float ppu = sprite->m_PixelsToUnits;
            const float w = float(page->GetDataWidth()), h = float(page->GetDataHeight());
            for (int corner = 0; corner < 4; ++corner)
            {
                const float px = r.x + ((corner == 1 || corner == 2) ? r.width : 0.0f);
                const float py = r.y + (corner >= 2 ? r.height : 0.0f);
                data.vertices.push_back(SpriteVertex{
                    Vector3f((px - r.x - 0.5f * r.width) / ppu, (py - r.y - 0.5f * r.height) / ppu, 0),
                    Vector2f(px / w, py / h)});
            }
            for (uint16_t index : {0, 1, 2, 0, 2, 3})
                data.indices.push_back(index);
            // The load makes the UVs again from the positions (texel = position x pixels per
            // unit + the rectangle's middle): the same values.
            sprite->GetRenderData().uvTransform =
                Vector4f(ppu, r.x + 0.5f * r.width, ppu, r.y + 0.5f * r.height);
        }
        auto* renderer = AddSampleComponent<SpriteRenderer>(gameObject, to);
        renderer->SetMaterialCount(1);
        Material*& material = spriteMaterials[shaderName];
        if (material == nullptr)
        {
            const float white[4] = {1, 1, 1, 1};
            material = makeMaterial(findShader(shaderName), white, "Sprites " + shaderName);
        }
        renderer->SetMaterial(material->GetInstanceID(), 0);
        renderer->SetSprite(sprite->GetInstanceID());
        renderer->SetColor(ColorRGBAf(colour[0], colour[1], colour[2], colour[3]));
        renderer->SetSortingLayerID(int32_t(layerID));
        renderer->SetSortingOrder(order);
        renderer->SetFlipX(flipX);
        renderer->SetFlipY(flipY);
        return std::string();
    }
    // A wind zone: "directional" (along the object's forward axis everywhere) or "spherical
    // R" (outward within radius R), then "main M" (its strength, 1 without it) and "pulse
    // MAGNITUDE FREQUENCY".
    if (kind == "windzone")
    {
        if (gameObject.QueryComponent<WindZone>() != nullptr)
            return "the object has a wind zone already";
        if (f.empty())
            return "expected \"directional\" or \"spherical R\"";
        WindZone* zone = AddSampleComponent<WindZone>(gameObject, to);
        const auto [mode, radius] = SplitOption(f[0]);
        float v[2];
        if (mode == "directional" && Trim(radius).empty())
            zone->SetMode(WindZone::kDirectional);
        else if (mode == "spherical" && ParseFloats(radius, v, 1) && v[0] > 0)
        {
            zone->SetMode(WindZone::kSpherical);
            zone->SetRadius(v[0]);
        }
        else
            return "\"" + f[0] + "\" is not \"directional\" or \"spherical R\" (above 0)";
        for (size_t k = 1; k < f.size(); ++k)
        {
            const auto [name, rest] = SplitOption(f[k]);
            if (name == "main" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
                zone->SetWindMain(v[0]);
            else if (name == "pulse" && ParseFloats(rest, v, 2) && v[0] >= 0 && v[1] >= 0)
            {
                zone->SetWindPulseMagnitude(v[0]);
                zone->SetWindPulseFrequency(v[1]);
            }
            else
                return "\"" + f[k] + "\" is not \"main M\" or \"pulse MAGNITUDE FREQUENCY\"";
        }
        return std::string();
    }
    // A line renderer whose points the object's scripts set: "shader | r g b a" (its
    // material, in the colour), then "width W" (at both ends; 0.1 without it) and "world"
    // (points in world space; the object's own space without it).
    if (kind == "line")
    {
        if (gameObject.QueryComponent<LineRenderer>() != nullptr)
            return "the object has a line renderer already";
        float colour[4] = {};
        if (f.size() < 2 || findShader(Trim(f[0])) == nullptr || !ParseFloats(f[1], colour, 4) ||
            !std::isfinite(colour[0] + colour[1] + colour[2] + colour[3]))
            return "expected \"shader | r g b a\" (a known shader), then \"width W\" and "
                   "\"world\" if wanted";
        LineRenderer* line = AddSampleComponent<LineRenderer>(gameObject, to);
        float width = 0.1f;
        bool world = false;
        for (size_t k = 2; k < f.size(); ++k)
        {
            const auto [name, rest] = SplitOption(f[k]);
            float v[1];
            if (name == "width" && ParseFloats(rest, v, 1) && v[0] > 0 && std::isfinite(v[0]))
                width = v[0];
            else if (name == "world" && Trim(rest).empty())
                world = true;
            else
                return "\"" + f[k] + "\" is not \"width W\" (above 0) or \"world\"";
        }
        line->SetWidth(width, width);
        line->SetUseWorldSpace(world);
        line->SetColors(ColorRGBAf(colour[0], colour[1], colour[2], colour[3]),
                        ColorRGBAf(colour[0], colour[1], colour[2], colour[3]));
        setParticleMaterial(*line, Trim(f[0]), colour, "");
        return std::string();
    }
    return std::nullopt;
}
