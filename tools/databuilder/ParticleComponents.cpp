// The particle components of scripted and prefab objects; see ParticleComponents.h.
#include "tools/databuilder/ParticleComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/physics/Collider.h"
#include "tools/databuilder/BuiltinResources.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

namespace
{
// "particles = legacy | field | ...": a legacy ellipsoid particle emitter with its animator. Fields:
// "emission MIN MAX" (per second, per burst with "oneshot"), "energy MIN MAX" (seconds), "size MIN MAX",
// "ellipsoid X Y Z" (half axes), "range R" (inner limit of the shell, 0 to 1), "velocity X Y Z" (world),
// "local X Y Z" (emitter axes), "random X Y Z" (random velocity extents), "tangent X Y Z", "spin DEG RND"
// (degrees per second), "rotation" (random start rotation), "oneshot", "emitterspace" (particles follow the
// emitter), "damping D", "force X Y Z", "randomforce X Y Z", "grow G", "fixedcolour" (no colour keys),
// "colours C0 C1 C2 C3 C4" (RGBA words, red in the low byte, from birth to death) and "autodestruct".
std::string BuildLegacyParticles(const std::vector<std::string>& f, EllipsoidParticleEmitter& emitter,
                                 ParticleAnimator& animator)
{
    LegacyEmitterSettings& e = emitter.GetSettings();
    LegacyAnimatorSettings& a = animator.GetSettings();
    for (size_t k = 1; k < f.size(); ++k)
    {
        const std::string field = Trim(f[k]);
        const auto [name, rest] = SplitOption(field);
        float v[5] = {};
        const auto vector = [&](Vector3f& out) {
            if (!ParseFloats(rest, v, 3) || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
                return false;
            out = Vector3f(v[0], v[1], v[2]);
            return true;
        };
        const auto range = [&](float& lo, float& hi) {
            if (!ParseFloats(rest, v, 2) || !(v[0] >= 0) || !(v[1] >= v[0]) || !std::isfinite(v[1]))
                return false;
            lo = v[0], hi = v[1];
            return true;
        };
        bool ok = true;
        if (name == "emission")
            ok = range(e.minEmission, e.maxEmission);
        else if (name == "energy")
            ok = range(e.minEnergy, e.maxEnergy);
        else if (name == "size")
            ok = range(e.minSize, e.maxSize);
        else if (name == "ellipsoid")
            ok = vector(emitter.ellipsoid);
        else if (name == "range" && ParseFloats(rest, v, 1) && v[0] >= 0 && v[0] <= 1)
            emitter.minEmitterRange = v[0];
        else if (name == "velocity")
            ok = vector(e.worldVelocity);
        else if (name == "local")
            ok = vector(e.localVelocity);
        else if (name == "random")
            ok = vector(e.rndVelocity);
        else if (name == "tangent")
            ok = vector(e.tangentVelocity);
        else if (name == "spin" && ParseFloats(rest, v, 2) && std::isfinite(v[0]) && std::isfinite(v[1]))
            e.angularVelocity = v[0], e.rndAngularVelocity = v[1];
        else if (field == "rotation")
            e.rndRotation = true;
        else if (field == "oneshot")
            e.oneShot = true;
        else if (field == "emitterspace")
            e.useWorldSpace = false;
        else if (name == "damping" && ParseFloats(rest, v, 1) && v[0] >= 0 && v[0] <= 1)
            a.damping = v[0];
        else if (name == "force")
            ok = vector(a.force);
        else if (name == "randomforce")
            ok = vector(a.rndForce);
        else if (name == "grow" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
            a.sizeGrow = v[0];
        else if (field == "fixedcolour")
            a.doesAnimateColor = false;
        else if (name == "colours")
        {
            // Five words, decimal or 0x hexadecimal.
            const char* at = rest.c_str();
            for (int i = 0; i < 5 && ok; ++i)
            {
                char* end = nullptr;
                const unsigned long word = std::strtoul(at, &end, 0);
                ok = end != at && word <= 0xFFFFFFFFul;
                a.colorAnimation[i] = uint32_t(word);
                at = end;
            }
            ok = ok && Trim(at).empty();
        }
        else if (field == "autodestruct")
            animator.SetAutodestruct(true);
        else
            ok = false;
        if (!ok)
            return "\"" + field +
                   "\" is not one of \"emission|energy|size MIN MAX\", \"ellipsoid|velocity|local|random|tangent|"
                   "force|randomforce X Y Z\", \"range R\", \"spin DEG RND\", \"damping D\", \"grow G\", "
                   "\"colours C0 C1 C2 C3 C4\", \"rotation\", \"oneshot\", \"emitterspace\", \"fixedcolour\", "
                   "\"autodestruct\"";
    }
    return std::string();
}
} // namespace

std::optional<std::string> WriteParticleComponent(const ComponentLine& sampleLine,
                                                  const ObjectComponentSources& from)
{
    auto& kind = sampleLine.kind;
    auto& f = sampleLine.f;
    auto& gameObject = sampleLine.gameObject;
    auto& to = sampleLine.to;
    auto& namedObject = sampleLine.namedObject;
    auto& textures = from.textures;
    auto& findShader = from.findShader;
    auto& setParticleMaterial = from.setParticleMaterial;
    // "particles.renderer = SHADER | field | ...": the particle system's renderer, drawing
    // with a material of that shader, and these fields: "mode billboard|stretch|horizontal|
    // vertical|mesh MESH" (a built-in mesh), "sort distance|oldest|youngest", "sheet X Y"
    // (the system's texture-sheet animation over tiles X x Y, whole sheet), "texture NAME"
    // (of "texture.N"), "colour r g b a" (the material's, 1 1 1 1 without it), "max S" and
    // "min S" (the drawn size limits as fractions of the view width), "length L" and
    // "speed V" (a streak's length per size and per unit of speed).
    // With a legacy emitter on the object, "particles.renderer = SHADER | field | ..." adds
    // its renderer instead, with these fields: "mode billboard|forward|sorted|stretch|
    // horizontal|vertical", "tiles X Y" (UV animation over X x Y tiles), "cycles C" (passes
    // through the tiles in one life), "texture NAME", "colour r g b a", "max S" (largest
    // size as a fraction of the view width), "length L", "speed V" and "camera C" (share of
    // the camera's velocity taken off before stretching).
    if (kind == "particles.renderer" && gameObject.QueryComponent<ParticleEmitter>() != nullptr)
    {
        if (gameObject.QueryComponent<ParticleRenderer>() != nullptr)
            return "the legacy emitter has a renderer already";
        if (f.empty() || findShader(Trim(f[0])) == nullptr)
            return "no shader named \"" + (f.empty() ? std::string() : Trim(f[0])) + "\"";
        float colour[4] = {1, 1, 1, 1};
        std::string texture;
        ParticleRenderer* renderer = AddSampleComponent<ParticleRenderer>(gameObject, to);
        for (size_t k = 1; k < f.size(); ++k)
        {
            const std::string field = Trim(f[k]);
            const auto [name, rest] = SplitOption(field);
            float v[4] = {};
            static const char* const kModes[] = {"billboard",  "forward",    "sorted",
                                                 "stretch",    "horizontal", "vertical"};
            const auto modeIndex = std::find(std::begin(kModes), std::end(kModes), rest);
            if (name == "mode" && modeIndex != std::end(kModes))
                renderer->renderMode = int32_t(modeIndex - std::begin(kModes));
            else if (name == "tiles" && ParseFloats(rest, v, 2) && v[0] >= 1 && v[1] >= 1 &&
                     v[0] <= 1024 && v[1] <= 1024)
            {
                renderer->uvAnimation.xTile = int32_t(v[0]);
                renderer->uvAnimation.yTile = int32_t(v[1]);
            }
            else if (name == "cycles" && ParseFloats(rest, v, 1) && v[0] >= 0 && v[0] <= 1e6f)
                renderer->uvAnimation.cycles = v[0];
            else if (name == "texture" && textures.count(rest) != 0)
                texture = rest;
            else if (name == "colour" && ParseFloats(rest, v, 4))
                std::copy(v, v + 4, colour);
            else if (name == "max" && ParseFloats(rest, v, 1) && v[0] >= 0 && std::isfinite(v[0]))
                renderer->maxParticleSize = v[0];
            else if (name == "length" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
                renderer->lengthScale = v[0];
            else if (name == "speed" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
                renderer->velocityScale = v[0];
            else if (name == "camera" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
                renderer->cameraVelocityScale = v[0];
            else
                return "\"" + field +
                       "\" is not one of \"mode billboard|forward|sorted|stretch|horizontal|"
                       "vertical\", \"tiles X Y\", \"cycles C\", \"texture NAME\" (of "
                       "\"texture.N\"), \"colour r g b a\", \"max S\", \"length L\", \"speed "
                       "V\", \"camera C\"";
        }
        renderer->CheckConsistency();
        setParticleMaterial(*renderer, Trim(f[0]), colour, texture);
        return std::string();
    }
    if (kind == "particles.renderer")
    {
        ParticleSystem* system = gameObject.QueryComponent<ParticleSystem>();
        if (system == nullptr)
            return "the object has no particle system (its \"particles\" line comes first)";
        if (gameObject.QueryComponent<ParticleSystemRenderer>() != nullptr)
            return "the particle system has a renderer already";
        if (f.empty() || findShader(Trim(f[0])) == nullptr)
            return "no shader named \"" + (f.empty() ? std::string() : Trim(f[0])) + "\"";
        float colour[4] = {1, 1, 1, 1};
        std::string texture;
        ParticleSystemRenderer* renderer = AddSampleComponent<ParticleSystemRenderer>(gameObject, to);
        ParticleRendererSettings& settings = renderer->GetSettings();
        for (size_t k = 1; k < f.size(); ++k)
        {
            const std::string field = Trim(f[k]);
            const auto [name, rest] = SplitOption(field);
            const auto mode = SplitOption(rest);
            float v[4] = {};
            static const char* const kModes[] = {"billboard", "stretch", "horizontal", "vertical"};
            static const char* const kSorts[] = {"distance", "oldest", "youngest"};
            const auto modeIndex = std::find(std::begin(kModes), std::end(kModes), rest);
            const auto sortIndex = std::find(std::begin(kSorts), std::end(kSorts), rest);
            if (name == "mode" && modeIndex != std::end(kModes))
                settings.renderMode = uint16_t(modeIndex - std::begin(kModes));
            else if (name == "mode" && mode.first == "mesh" &&
                     BuiltinResourceInstanceID(mode.second) != 0)
            {
                settings.renderMode = kParticleRenderMesh;
                renderer->SetMesh(0, BuiltinResourceInstanceID(mode.second));
            }
            else if (name == "sort" && sortIndex != std::end(kSorts))
                settings.sortMode = uint16_t(1 + (sortIndex - std::begin(kSorts)));
            else if (name == "sheet" && ParseFloats(rest, v, 2) && v[0] >= 1 && v[1] >= 1 &&
                     v[0] <= 1024 && v[1] <= 1024)
            {
                UVModule& uv = system->GetModules().uvModule;
                uv.enabled = true;
                uv.tilesX = int32_t(v[0]);
                uv.tilesY = int32_t(v[1]);
                uv.CheckConsistency();
            }
            else if (name == "texture" && textures.count(rest) != 0)
                texture = rest;
            else if (name == "colour" && ParseFloats(rest, v, 4))
                std::copy(v, v + 4, colour);
            else if ((name == "max" || name == "min") && ParseFloats(rest, v, 1) && v[0] >= 0)
                (name == "max" ? settings.maxParticleSize : settings.minParticleSize) = v[0];
            else if (name == "length" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
                settings.lengthScale = v[0];
            else if (name == "speed" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
                settings.velocityScale = v[0];
            else
                return "\"" + field +
                       "\" is not one of \"mode billboard|stretch|horizontal|vertical|mesh "
                       "MESH\", \"sort distance|oldest|youngest\", \"sheet X Y\", \"texture "
                       "NAME\" (of \"texture.N\"), \"colour r g b a\", \"max S\", \"min S\", "
                       "\"length L\", \"speed V\"";
        }
        renderer->CheckConsistency();
        setParticleMaterial(*renderer, Trim(f[0]), colour, texture);
        return std::string();
    }
    // "particles = system | field | ...": a particle system with the engine's settings
    // but not looping (the effect pools recycle a system once it stops playing), and
    // these fields: "duration D", "loop yes|no", "rate R" (per second), "burst T MIN MAX"
    // (up to four), "lifetime A [B]", "speed A [B]", "size A [B]" (a constant, or a
    // random pick between A and B), "colour r g b a" (0 to 1), "shape sphere|hemisphere
    // R", "shape cone ANGLE R", "gravity G" (the gravity modifier), "seed S" (a fixed
    // seed instead of a new one at every start), "idle" (not playing on awake: a
    // sub-emitter), "plane @Name" (a collision plane), "bounce B" and "loss L" (of the
    // plane collisions), "world 3d|2d" (collisions with the colliders of that physics
    // world instead), "quality high|medium|low" (of the world collisions: medium and low
    // share the quality level's particle raycast budget, low casts every fifth frame),
    // "messages" (collision messages), "birth|collision|death @Name" (a
    // sub-emitter, a particle system made before), "trigger @Name" (a collider the
    // trigger module tests) and "trigger inside|outside|enter|exit ignore|kill|callback".
    if (kind == "particles" && !f.empty() && Trim(f[0]) == "legacy")
    {
        if (gameObject.QueryComponent<ParticleEmitter>() != nullptr)
            return "the object has a legacy particle emitter already";
        EllipsoidParticleEmitter* emitter = AddSampleComponent<EllipsoidParticleEmitter>(gameObject, to);
        ParticleAnimator* animator = AddSampleComponent<ParticleAnimator>(gameObject, to);
        return BuildLegacyParticles(f, *emitter, *animator);
    }
    if (kind == "particles")
    {
        if (f.empty() || Trim(f[0]) != "system")
            return "expected \"system\" or \"legacy\"";
        if (gameObject.QueryComponent<ParticleSystem>() != nullptr)
            return "the object has a particle system already";
        ParticleSystem* system = AddSampleComponent<ParticleSystem>(gameObject, to);
        system->SetLooping(false);
        ParticleSystemModules& m = system->GetModules();
        Transform* otherTransform = nullptr;
        for (size_t k = 1; k < f.size(); ++k)
        {
            const std::string field = Trim(f[k]);
            const auto [name, rest] = SplitOption(field);
            float v[4] = {};
            const auto range = [&](MinMaxCurve& curve, float lowest)
            {
                if (ParseFloats(rest, v, 1) && std::isfinite(v[0]) && v[0] >= lowest)
                    v[1] = v[0];
                else if (!(ParseFloats(rest, v, 2) && std::isfinite(v[0]) &&
                           std::isfinite(v[1]) && v[0] >= lowest && v[1] >= v[0]))
                    return false;
                SetMinMaxConstants(curve, v[0], v[1]);
                return true;
            };
            const auto shape = SplitOption(rest);
            if (name == "duration" && ParseFloats(rest, v, 1) && v[0] > 0)
                m.settings.lengthInSec = v[0];
            else if (name == "loop" && (rest == "yes" || rest == "no"))
                m.settings.looping = rest == "yes";
            else if (name == "rate" && ParseFloats(rest, v, 1) && v[0] >= 0)
                SetMinMaxConstants(m.emissionModule.rate, v[0], v[0]);
            else if (name == "burst" && ParseFloats(rest, v, 3) && v[0] >= 0 && v[1] >= 0 &&
                     v[2] >= v[1] && v[2] < 1e6f &&
                     m.emissionModule.m_BurstCount < EmissionModule::kMaxBursts)
            {
                const int32_t i = m.emissionModule.m_BurstCount++;
                m.emissionModule.time[i] = v[0];
                m.emissionModule.cnt[i] = int32_t(v[1]);
                m.emissionModule.cntmax[i] = int32_t(v[2]);
            }
            else if (name == "lifetime" && range(m.initialModule.startLifetime, 0.05f))
                continue;
            else if (name == "speed" && range(m.initialModule.startSpeed, -100000.0f))
                continue;
            else if (name == "size" && range(m.initialModule.startSize, 0.0f))
                continue;
            else if (name == "colour" && ParseFloats(rest, v, 4) &&
                     std::all_of(v, v + 4, [](float c) { return c >= 0 && c <= 1; }))
            {
                m.initialModule.startColor.minMaxState = kGradientOneColor;
                m.initialModule.startColor.maxColor =
                    ColorRGBA32::FromColorRGBA(ColorRGBAf(v[0], v[1], v[2], v[3]));
            }
            else if (name == "shape" &&
                     (shape.first == "sphere" || shape.first == "hemisphere") &&
                     ParseFloats(shape.second, v, 1) && v[0] >= 0)
            {
                m.shapeModule.enabled = true;
                m.shapeModule.type =
                    shape.first == "sphere" ? kShapeSphereVolume : kShapeHemisphereVolume;
                m.shapeModule.radius = v[0];
            }
            else if (name == "shape" && shape.first == "cone" &&
                     ParseFloats(shape.second, v, 2) && v[0] >= 0 && v[0] <= 90 && v[1] >= 0)
            {
                m.shapeModule.enabled = true;
                m.shapeModule.type = kShapeConeBase;
                m.shapeModule.angle = v[0];
                m.shapeModule.radius = v[1];
            }
            else if (name == "gravity" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
                m.initialModule.gravityModifier = v[0];
            else if (name == "idle" && rest.empty())
                m.settings.playOnAwake = false;
            else if (name == "plane" && namedObject(rest, &otherTransform) != nullptr &&
                     std::find(std::begin(m.collisionModule.planes),
                               std::end(m.collisionModule.planes),
                               PPtr<Transform>()) != std::end(m.collisionModule.planes))
            {
                m.collisionModule.enabled = true;
                m.collisionModule.type = kCollisionPlanes;
                *std::find(std::begin(m.collisionModule.planes), std::end(m.collisionModule.planes),
                           PPtr<Transform>()) = otherTransform;
            }
            else if ((name == "bounce" || name == "loss") && ParseFloats(rest, v, 1) &&
                     v[0] >= 0 && v[0] <= (name == "bounce" ? 2.0f : 1.0f))
            {
                MinMaxCurve& curve = name == "bounce" ? m.collisionModule.m_Bounce
                                                      : m.collisionModule.m_EnergyLossOnCollision;
                SetMinMaxConstants(curve, v[0], v[0]);
            }
            else if (name == "messages" && rest.empty())
                m.collisionModule.collisionMessages = true;
            else if (name == "world" && (rest == "3d" || rest == "2d"))
            {
                m.collisionModule.enabled = true;
                m.collisionModule.type = kCollisionWorld;
                m.collisionModule.collisionMode = rest == "3d" ? kCollision3D : kCollision2D;
            }
            else if (name == "quality" && (rest == "high" || rest == "medium" || rest == "low"))
                m.collisionModule.quality = rest == "high"     ? kCollisionQualityHigh
                                            : rest == "medium" ? kCollisionQualityMedium
                                                               : kCollisionQualityLow;
            else if ((name == "birth" || name == "collision" || name == "death") &&
                     namedObject(rest, &otherTransform) != nullptr &&
                     otherTransform->GetGameObject().QueryComponent<ParticleSystem>() != nullptr &&
                     &otherTransform->GetGameObject() != &gameObject)
            {
                SubModule& sub = m.subModule;
                PPtr<ParticleSystem>* slots[2] = {&sub.subEmitterBirth, &sub.subEmitterBirth1};
                if (name == "collision")
                    slots[0] = &sub.subEmitterCollision, slots[1] = &sub.subEmitterCollision1;
                else if (name == "death")
                    slots[0] = &sub.subEmitterDeath, slots[1] = &sub.subEmitterDeath1;
                PPtr<ParticleSystem>* slot = slots[0]->GetInstanceID() == 0 ? slots[0] : slots[1];
                if (slot->GetInstanceID() != 0)
                    return "\"" + field + "\": both " + name + " sub-emitters are taken";
                sub.enabled = true;
                *slot = otherTransform->GetGameObject().QueryComponent<ParticleSystem>();
            }
            else if (name == "trigger" && !rest.empty() && rest[0] == '@' &&
                     namedObject(rest, &otherTransform) != nullptr &&
                     otherTransform->GetGameObject().QueryComponent<Collider>() != nullptr)
            {
                TriggerModule& trigger = m.triggerModule;
                auto free = std::find(std::begin(trigger.collisionShapes),
                                      std::end(trigger.collisionShapes), PPtr<Torvo::Component>());
                if (free == std::end(trigger.collisionShapes))
                    return "\"" + field + "\": six trigger colliders are taken";
                trigger.enabled = true;
                *free = otherTransform->GetGameObject().QueryComponent<Collider>();
            }
            else if (name == "trigger" && (shape.first == "inside" || shape.first == "outside" ||
                                           shape.first == "enter" || shape.first == "exit") &&
                     (shape.second == "ignore" || shape.second == "kill" ||
                      shape.second == "callback"))
            {
                TriggerModule& trigger = m.triggerModule;
                int32_t& action = shape.first == "inside"    ? trigger.inside
                                  : shape.first == "outside" ? trigger.outside
                                  : shape.first == "enter"   ? trigger.enter
                                                             : trigger.exit;
                action = shape.second == "ignore" ? kTriggerIgnore
                         : shape.second == "kill" ? kTriggerKill
                                                  : kTriggerCallback;
            }
            else if (name == "seed" && ParseFloats(rest, v, 1) && v[0] >= 0 &&
                     v[0] < 4294967296.0f && v[0] == std::floor(v[0]))
            {
                m.settings.autoRandomSeed = false;
                m.settings.randomSeed = uint32_t(v[0]);
            }
            else
                return "\"" + field +
                       "\" is not one of \"duration D\", \"loop yes|no\", \"rate R\", "
                       "\"burst T MIN MAX\" (up to four), \"lifetime A [B]\", \"speed A "
                       "[B]\", "
                       "\"size A [B]\", \"colour r g b a\", \"shape sphere|hemisphere R\", "
                       "\"shape cone ANGLE R\", \"gravity G\", \"seed S\", \"idle\", "
                       "\"plane @Name\" (up to six), \"bounce B\" (0 to 2), \"loss L\" (0 to "
                       "1), \"world 3d|2d\", \"quality high|medium|low\", \"messages\", "
                       "\"birth|collision|death @Name\" (a particle system "
                       "made before, two of each), \"trigger @Name\" (a collider, up to six), "
                       "\"trigger inside|outside|enter|exit ignore|kill|callback\"";
        }
        m.settings.Validate();
        m.ValidateModules();
        return std::string();
    }
    return std::nullopt;
}
