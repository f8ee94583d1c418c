// The camera components of scripted and prefab objects; see CameraComponents.h.
#include "tools/databuilder/CameraComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/camera/CameraClasses.h"
#include "engine/camera/Flare.h"
#include "engine/camera/Light.h"
#include "engine/camera/Projector.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/objects/TagManager.h"
#include "engine/shaders/Material.h"
#include "engine/textures/Texture2D.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

std::optional<std::string> WriteCameraComponent(const ComponentLine& sampleLine,
                                                const ObjectComponentSources& from)
{
    auto& kind = sampleLine.kind;
    auto& f = sampleLine.f;
    auto& gameObject = sampleLine.gameObject;
    auto& to = sampleLine.to;
    auto& sceneAssetFile = from.sceneAssetFile;
    auto& tags = from.tags;
    auto& textures = from.textures;
    auto& findShader = from.findShader;
    auto& makeMaterial = from.makeMaterial;
    // A camera of its own beside the scene's root camera: "orthographic S" (the view's
    // half height; perspective without it), "depth D" (cameras draw in rising depth),
    // "clear N" (1 skybox, 2 colour, 3 depth, 4 nothing), "background r g b a",
    // "layers Name Name ..." (the layers it draws; all without it) and "clip N F" (its near and
    // far planes, 0 < N < F).
    if (kind == "camera")
    {
        if (gameObject.QueryComponent<Camera>() != nullptr)
            return "the object has a camera already";
        Camera* camera = AddSampleComponent<Camera>(gameObject, to);
        for (const std::string& field : f)
        {
            if (field.empty())
                continue;
            const auto [name, rest] = SplitOption(field);
            float v[4];
            if (name == "orthographic" && ParseFloats(rest, v, 1) && v[0] > 0)
            {
                camera->SetOrthographic(true);
                camera->SetOrthographicSize(v[0]);
            }
            else if (name == "depth" && ParseFloats(rest, v, 1))
                camera->SetDepth(v[0]);
            else if (name == "clear" && ParseFloats(rest, v, 1) && v[0] >= 1 && v[0] <= 4)
                camera->SetClearFlags((uint32_t)v[0]);
            else if (name == "background" && ParseFloats(rest, v, 4))
                camera->SetBackgroundColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
            else if (name == "layers" && !rest.empty())
            {
                uint32_t mask = 0;
                if (std::string problem = ParseLayerMask(*tags, rest, &mask); !problem.empty())
                    return problem;
                camera->SetCullingMask(mask);
            }
            else if (name == "clip" && ParseFloats(rest, v, 2) && v[0] > 0 && v[1] > v[0])
            {
                camera->SetNear(v[0]);
                camera->SetFar(v[1]);
            }
            else
                return "\"" + field +
                       "\" is not one of \"orthographic S\" (above 0), \"depth D\", \"clear "
                       "N\" "
                       "(1 to 4), \"background r g b a\", \"layers Name ...\", \"clip N F\" (0 < N < F)";
        }
        return std::string();
    }
    // A light: "type spot|directional|point", "color r g b a", "intensity I" and "range R"
    // (0 or more), "spotAngle A" (1 to 179), "renderMode N" (0 automatic, 1 important, 2
    // not important), "shadows none|hard|soft", "layers Name ..." (the layers it lights;
    // all without it), "halo on" and "flare NAME" (a lens flare of four elements along its
    // axis, each the whole of texture NAME of "texture.N").
    if (kind == "light")
    {
        if (gameObject.QueryComponent<Light>() != nullptr)
            return "the object has a light already";
        Light* light = AddSampleComponent<Light>(gameObject, to);
        for (const std::string& field : f)
        {
            if (field.empty())
                continue;
            const auto [name, rest] = SplitOption(field);
            const std::string word = Trim(rest);
            float v[4];
            if (name == "type" && (word == "spot" || word == "directional" || word == "point"))
                light->SetType(word == "spot"          ? kLightSpot
                               : word == "directional" ? kLightDirectional
                                                       : kLightPoint);
            else if (name == "color" && ParseFloats(rest, v, 4))
                light->SetColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
            else if (name == "intensity" && ParseFloats(rest, v, 1) && v[0] >= 0)
                light->SetIntensity(v[0]);
            else if (name == "range" && ParseFloats(rest, v, 1) && v[0] >= 0)
                light->SetRange(v[0]);
            else if (name == "spotAngle" && ParseFloats(rest, v, 1) && v[0] >= 1 && v[0] <= 179)
                light->SetSpotAngle(v[0]);
            else if (name == "renderMode" && (word == "0" || word == "1" || word == "2"))
                light->SetRenderMode(word[0] - '0');
            else if (name == "shadows" && (word == "none" || word == "hard" || word == "soft"))
                light->SetShadows(word == "none" ? 0 : word == "hard" ? 1 : 2);
            else if (name == "layers" && !rest.empty())
            {
                uint32_t mask = 0;
                if (std::string problem = ParseLayerMask(*tags, rest, &mask); !problem.empty())
                    return problem;
                light->SetCullingMask(mask);
            }
            else if (name == "halo" && word == "on")
                light->SetDrawHalo(true);
            else if (name == "flare" && textures.count(word) != 0)
            {
                Flare* flare = AddFileObject<Flare>(sceneAssetFile);
                flare->SetName((gameObject.GetName() + std::string(" Flare")).c_str());
                flare->SetTexture(textures[word]->GetInstanceID());
                flare->SetTextureLayout(kFlareLayoutFirstGrid); // the whole texture
                // position along the axis, size, colour
                const float elements[4][6] = {{0.0f, 12.0f, 1.0f, 1.0f, 1.0f, 1.0f},
                                              {0.45f, 3.0f, 0.4f, 0.8f, 1.0f, 1.0f},
                                              {1.25f, 5.0f, 1.0f, 0.7f, 0.3f, 1.0f},
                                              {1.7f, 2.0f, 0.5f, 1.0f, 0.6f, 1.0f}};
                for (const auto& e : elements)
                {
                    FlareElement element;
                    element.m_Position = e[0];
                    element.m_Size = e[1];
                    element.m_Color = ColorRGBAf(e[2], e[3], e[4], e[5]);
                    flare->GetElements().push_back(element);
                }
                light->SetFlare(flare->GetInstanceID());
            }
            else
                return "\"" + field +
                       "\" is not one of \"type spot|directional|point\", \"color r g b a\", "
                       "\"intensity I\", \"range R\" (0 or more), \"spotAngle A\" (1 to 179), "
                       "\"renderMode N\" (0 to 2), \"shadows none|hard|soft\", \"layers Name ...\", "
                       "\"halo on\", \"flare NAME\" (a texture.N name)";
        }
        return std::string();
    }
    // A projector at the object, looking along its z axis: "shader NAME" (a named shader of
    // the bundle), "texture NAME" (of "texture.N", its "_ShadowTex"), "strength S" (0 to 1,
    // the material colour's alpha), "size S" (an orthographic projector's half height;
    // perspective without it), "fov F", "clip near far" and "ignore Name ..." (layers it
    // does not project on).
    if (kind == "projector")
    {
        if (gameObject.QueryComponent<Projector>() != nullptr)
            return "the object has a projector already";
        Projector* projector = AddSampleComponent<Projector>(gameObject, to);
        std::string shader = "Projector-Blob", texture;
        float strength = 1.0f;
        for (const std::string& field : f)
        {
            if (field.empty())
                continue;
            const auto [name, rest] = SplitOption(field);
            const std::string word = Trim(rest);
            float v[2];
            if (name == "shader" && findShader(word) != nullptr)
                shader = word;
            else if (name == "texture" && textures.count(word) != 0)
                texture = word;
            else if (name == "strength" && ParseFloats(rest, v, 1) && v[0] >= 0 && v[0] <= 1)
                strength = v[0];
            else if (name == "size" && ParseFloats(rest, v, 1) && v[0] > 0)
            {
                projector->SetOrthographic(true);
                projector->SetOrthographicSize(v[0]);
            }
            else if (name == "fov" && ParseFloats(rest, v, 1) && v[0] > 0 && v[0] < 180)
                projector->SetFieldOfView(v[0]);
            else if (name == "clip" && ParseFloats(rest, v, 2) && v[0] > 0 && v[1] > v[0])
            {
                projector->SetNearClipPlane(v[0]);
                projector->SetFarClipPlane(v[1]);
            }
            else if (name == "ignore" && !rest.empty())
            {
                uint32_t mask = 0;
                if (std::string problem = ParseLayerMask(*tags, rest, &mask); !problem.empty())
                    return problem;
                projector->SetIgnoreLayers(mask);
            }
            else
                return "\"" + field +
                       "\" is not one of \"shader NAME\", \"texture NAME\" (a texture.N name), "
                       "\"strength S\" (0 to 1), \"size S\" (above 0), \"fov F\", \"clip near far\", "
                       "\"ignore Name ...\"";
        }
        const float colour[4] = {1, 1, 1, strength};
        Material* material = makeMaterial(findShader(shader), colour, gameObject.GetName());
        if (!texture.empty())
            material->GetSavedProperties().m_TexEnvs[FastPropertyName("_ShadowTex")].texture =
                textures[texture]->GetInstanceID();
        projector->SetMaterial(material->GetInstanceID());
        return std::string();
    }
    // A reflection probe at the object: "mode baked|realtime|custom" (realtime without it),
    // "refresh everyframe|ondemand", "slicing all|face|none" (all faces in one step, one
    // face per step, at once), "resolution N" (the face size), "box sx sy sz" (its box's
    // full size), "offset x y z" (the box centre from the object), "importance N",
    // "clip near far", "clear N" (1 skybox, 2 colour), "background r g b a" and
    // "intensity I" and "hdr on|off" (a floating-point capture; on without it).
    if (kind == "reflectionprobe")
    {
        if (gameObject.QueryComponent<ReflectionProbe>() != nullptr)
            return "the object has a reflection probe already";
        ReflectionProbe* probe = AddSampleComponent<ReflectionProbe>(gameObject, to);
        probe->m_Mode = 1;
        for (const std::string& field : f)
        {
            if (field.empty())
                continue;
            const auto [name, rest] = SplitOption(field);
            const std::string word = Trim(rest);
            float v[4];
            if (name == "mode" && (word == "baked" || word == "realtime" || word == "custom"))
                probe->m_Mode = word == "baked" ? 0 : word == "realtime" ? 1 : 2;
            else if (name == "refresh" && (word == "everyframe" || word == "ondemand"))
                probe->m_RefreshMode = word == "everyframe" ? 1 : 2;
            else if (name == "slicing" && (word == "all" || word == "face" || word == "none"))
                probe->m_TimeSlicingMode = word == "all" ? 0 : word == "face" ? 1 : 2;
            else if (name == "resolution" && ParseFloats(rest, v, 1) && v[0] >= 1)
                probe->m_Resolution = (int32_t)v[0];
            else if (name == "box" && ParseFloats(rest, v, 3))
                probe->m_BoxSize = Vector3f(v[0], v[1], v[2]);
            else if (name == "offset" && ParseFloats(rest, v, 3))
                probe->m_BoxOffset = Vector3f(v[0], v[1], v[2]);
            else if (name == "importance" && ParseFloats(rest, v, 1))
                probe->m_Importance = (int32_t)v[0];
            else if (name == "clip" && ParseFloats(rest, v, 2) && v[0] > 0 && v[1] > v[0])
            {
                probe->m_NearClip = v[0];
                probe->m_FarClip = v[1];
            }
            else if (name == "clear" && (word == "1" || word == "2"))
                probe->m_ClearFlags = word[0] - '0';
            else if (name == "background" && ParseFloats(rest, v, 4))
                probe->m_BackgroundColor = ColorRGBAf(v[0], v[1], v[2], v[3]);
            else if (name == "intensity" && ParseFloats(rest, v, 1) && v[0] >= 0)
                probe->m_Intensity = v[0];
            else if (name == "hdr" && (word == "on" || word == "off"))
                probe->m_HDR = word == "on";
            else
                return "\"" + field +
                       "\" is not one of \"hdr on|off\", \"mode baked|realtime|custom\", "
                       "\"refresh "
                       "everyframe|ondemand\", \"slicing all|face|none\", \"resolution N\", "
                       "\"box sx sy sz\", \"offset x y z\", \"importance N\", \"clip near "
                       "far\", "
                       "\"clear 1|2\", \"background r g b a\", \"intensity I\"";
        }
        return std::string();
    }
    return std::nullopt;
}
