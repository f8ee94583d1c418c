// Telling the GI kit when the environment lighting or a realtime light changed, by digests: the ambient
// settings reduce to one 128-bit digest and each light to one; only a changed digest leads to kit
// commands, and a light is known to the kit by its digest (a changed light is removed under its old one
// and added under its new one). Digests chain SpookyHash V2: every append hashes the bytes with the
// current two words as seeds.
#include "engine/gi/GIChangeDetection.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/camera/Light.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/utilities/Hash.h"
#include "engine/gi/EnlightenRuntimeManager.h"
#include "engine/gi/GILightUpdates.h"
#include "engine/gi/GIMaterialUpdates.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/shaders/Material.h"

namespace gi
{
// The two words are both seed and result, so the order and the split of appends are part of the
// value: A then B differs from B then A, and two appends of 4 bytes differ from one of 8. Digests
// compare equal only if both sides were built by the same sequence.
void Digest::Append(const void* bytes, size_t count)
{
    SpookyHash128(bytes, count, &h1, &h2);
}

int32_t QuantiseGIValue(float v)
{
    // v * 1000 + 0.5 must fit an int32 before it is converted; NaN counts as 0.
    const double scaled = double(v) * 1000.0 + 0.5;
    // NaN is the one value unequal to itself. It must be caught before the clamp, which would hand
    // it on to an undefined integer conversion.
    if (!(scaled == scaled))
        return 0;
    // A double holds both int32 limits exactly, so the clamped value fits; in float the upper
    // limit would round up to 2^31 and overflow.
    return int32_t(std::clamp(scaled, double(INT32_MIN), double(INT32_MAX)));
}

namespace
{
bool ActiveColourSpaceLinear()
{
    return GetActiveColorSpace() == 1;
}

void AppendInt(Digest& digest, int32_t value)
{
    digest.Append(&value, 4);
}

void AppendFloat(Digest& digest, float value)
{
    digest.Append(&value, 4);
}

void AppendColour(Digest& digest, const float (&c)[4])
{
    digest.Append(c, 16);
}

// Folds a finished digest in as 16 bytes, so the inner one keeps its own chain from (0, 0)
// whatever was appended outside before it.
void AppendDigest(Digest& digest, const Digest& other)
{
    const uint64_t words[2] = {other.h1, other.h2};
    digest.Append(words, 16);
}

// The intensity is applied before the gamma conversion, so a channel of 0.5 at intensity 2
// converts 1.0. Alpha is scaled too but not converted.
void SkyLinear(const RenderSettings& settings, const ColorRGBAf& colour, float (&out)[4])
{
    const float k = settings.GetAmbientIntensity();
    out[0] = GammaToLinearSpace(colour.r * k);
    out[1] = GammaToLinearSpace(colour.g * k);
    out[2] = GammaToLinearSpace(colour.b * k);
    out[3] = colour.a * k;
}

bool RealtimeGIOn()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr && settings->GetGISettings().m_EnableRealtimeLightmaps;
}

bool RealtimeEnvironmentActive()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (!settings)
        return false;
    return UsesRealtimeEnvironmentLighting(settings->GetGISettings());
}
} // namespace

// Each property gets a digest of its own from (0, 0), and the sorted list of these is hashed as
// one block before the flags and keywords. A null material gives (0, 0), which callers can go on
// appending to.
Digest ComputeMaterialHash(Material* material)
{
    Digest digest;
    if (!material)
        return digest;
    TorvoPropertySheet& sheet = material->GetSavedProperties();
    std::vector<std::pair<uint64_t, uint64_t>> records;
    for (const auto& entry : sheet.m_TexEnvs)
    {
        Digest record;
        const char* name = entry.first.GetName();
        record.Append(name, std::strlen(name));
        record.Append(entry.second.scale, 8);
        record.Append(entry.second.offset, 8);
        records.emplace_back(record.h1, record.h2);
    }
    for (const auto& entry : sheet.m_Floats)
    {
        Digest record;
        const char* name = entry.first.GetName();
        record.Append(name, std::strlen(name));
        AppendFloat(record, entry.second);
        records.emplace_back(record.h1, record.h2);
    }
    for (const auto& entry : sheet.m_Colors)
    {
        Digest record;
        const char* name = entry.first.GetName();
        record.Append(name, std::strlen(name));
        const float c[4] = {entry.second.r, entry.second.g, entry.second.b, entry.second.a};
        AppendColour(record, c);
        records.emplace_back(record.h1, record.h2);
    }
    // Sorting makes the result independent of the order in which the property sheet lists its
    // entries; without it the same properties in another order would read as a change.
    std::sort(records.begin(), records.end());
    std::vector<uint64_t> block;
    for (const auto& record : records)
        block.insert(block.end(), {record.first, record.second});
    // A sheet without properties adds nothing, and the chain goes straight on from (0, 0) with the
    // flags.
    if (!block.empty())
        digest.Append(block.data(), block.size() * 8);
    digest.Append(&material->m_LightmapFlags, 4);
    const std::string& keywords = material->GetShaderKeywords();
    if (!keywords.empty())
        digest.Append(keywords.data(), keywords.size());
    return digest;
}

// The sun counts only by its direction: (0, 0, -1) turned by its rotation and quantised, so its
// position plays no part. With no sun, game object or transform the unturned vector stays,
// quantised to (0, 0, -999), the same as for a sun with identity rotation.
Digest ComputeSkyboxHash(RenderSettings& settings)
{
    Vector3f direction(0, 0, -1);
    if (Light* sun = settings.GetSun())
        if (GameObject* go = sun->GetGameObjectPtr())
            if (Transform* transform = go->GetTransform())
                direction = RotateVectorByQuat(transform->GetRotation(), direction);
    Digest directionDigest;
    const int32_t quantised[3] = {QuantiseGIValue(direction.x), QuantiseGIValue(direction.y),
                                  QuantiseGIValue(direction.z)};
    directionDigest.Append(quantised, 12);
    Digest digest = ComputeMaterialHash(settings.GetSkyboxMaterial());
    AppendDigest(digest, directionDigest);
    AppendInt(digest, ActiveColourSpaceLinear() ? 1 : 0);
    AppendFloat(digest, settings.GetAmbientIntensity());
    return digest;
}

// Mode 0 with a skybox material hashes the skybox, mode 1 hashes three colours, and everything
// else, including mode 0 without a material, uses the sky colour alone. Missing settings or an
// ambient intensity of zero or less return (0, 0), which UpdateGIEnvironment takes as the order to
// remove the environment.
Digest ComputeEnvironmentHash()
{
    Digest digest;
    RenderSettings* settings = GetRenderSettingsPtr();
    if (!settings || settings->GetAmbientIntensity() <= 0.0f)
        return digest;
    const int32_t linear = ActiveColourSpaceLinear() ? 1 : 0;
    if (settings->GetAmbientMode() == 0 && settings->GetSkyboxMaterial() != nullptr)
    {
        digest = ComputeSkyboxHash(*settings);
        AppendInt(digest, kEnvironmentHashConstant);
        return digest;
    }
    float colour[4];
    if (settings->GetAmbientMode() == 1)
    {
        SkyLinear(*settings, settings->GetAmbientSkyColor(), colour);
        AppendColour(digest, colour);
        SkyLinear(*settings, settings->GetAmbientEquatorColor(), colour);
        AppendColour(digest, colour);
        SkyLinear(*settings, settings->GetAmbientGroundColor(), colour);
        AppendColour(digest, colour);
        AppendInt(digest, linear);
    }
    else
    {
        SkyLinear(*settings, settings->GetAmbientSkyColor(), colour);
        // A black sky adds neither its colour nor the colour space, whatever its alpha. The
        // intensity and the constant still follow below, so the digest is not simply left at the
        // (0, 0) that means no environment.
        if (colour[0] != 0.0f || colour[1] != 0.0f || colour[2] != 0.0f)
        {
            AppendColour(digest, colour);
            AppendInt(digest, linear);
        }
    }
    AppendFloat(digest, settings->GetAmbientIntensity());
    AppendInt(digest, kEnvironmentHashConstant);
    return digest;
}

// Leaves scale out, so scaling a light's object does not change its digest. A light without a game
// object or transform gets the identity.
Matrix4x4f GetGILightMatrix(Light& light)
{
    Matrix4x4f matrix(Matrix4x4f::kIdentity);
    if (GameObject* go = light.GetGameObjectPtr())
        if (Transform* transform = go->GetTransform())
            matrix = transform->GetLocalToWorldMatrixNoScale();
    return matrix;
}

// This digest is the light's identity in the kit, so it must cover what MakeGILightSource sends: a
// property sent there but not hashed here could change without the kit being told. A new field in
// the light source therefore needs an append here.
Digest ComputeLightHash(Light& light)
{
    Digest digest;
    const int32_t type = int32_t(light.GetType());
    AppendInt(digest, type);
    Matrix4x4f matrix = GetGILightMatrix(light);
    if (type == kLightDirectional)
    {
        // Position does not matter for a directional light, so its translation is cleared and
        // moving it causes no kit commands.
        matrix.Get(0, 3) = matrix.Get(1, 3) = matrix.Get(2, 3) = 0.0f;
        matrix.Get(3, 3) = 1.0f;
    }
    int32_t quantised[16];
    // Quantising the matrix keeps jitter far below a thousandth from removing and adding the light
    // again each frame, unless a value sits on a rounding edge. A coordinate of 12.3456 becomes
    // 12346.
    for (int i = 0; i < 16; ++i)
        quantised[i] = QuantiseGIValue(matrix.GetPtr()[i]);
    Digest matrixDigest;
    matrixDigest.Append(quantised, 64);
    AppendDigest(digest, matrixDigest);
    AppendFloat(digest, light.GetRange());
    AppendFloat(digest, light.GetSpotAngle());
    const ColorRGBAf c = light.GetColor();
    const float colour[4] = {c.r, c.g, c.b, c.a};
    AppendColour(digest, colour);
    AppendFloat(digest, light.GetIntensity());
    AppendFloat(digest, kGIBounceIntensity);
    // These zero bytes are the same for each light and never tell two apart, but each append still
    // reseeds the chain, so dropping or merging them changes the resulting values.
    const uint8_t zeros[8] = {};
    digest.Append(zeros, 4);
    digest.Append(zeros, 4);
    digest.Append(zeros, 8);
    return digest;
}

// Appends to the list without clearing it. With mask 4, modes 0 and 4 pass, while an area light
// fails because 2 & ~4 is 2; with mask 0 only mode 0 passes.
void CollectGILights(uint32_t mask, std::vector<Light*>& out, bool includeAll)
{
    LightManager* lights = GetLightManagerPtr();
    if (!lights)
        return;
    for (Light* light = lights->First(); light; light = lights->Next(*light))
    {
        if (light->IsPersistent() || !light->GetEnabled() || !light->IsActive())
            continue;
        const uint32_t giMode = light->GetType() == kLightArea ? 2u : uint32_t(light->GetBakeMode());
        if (includeAll || (giMode & ~mask) == 0)
            out.push_back(light);
    }
}

// Without a game object or transform, position and rotation keep the defaults of GILightSource.
GILightSource MakeGILightSource(Light& light)
{
    GILightSource source;
    source.type = int32_t(light.GetType());
    const ColorRGBAf c = light.GetColor();
    source.colour[0] = c.r;
    source.colour[1] = c.g;
    source.colour[2] = c.b;
    source.colour[3] = c.a;
    source.intensity = light.GetIntensity();
    source.range = light.GetRange();
    source.spotAngle = light.GetSpotAngle();
    source.bounceIntensity = kGIBounceIntensity;
    if (GameObject* go = light.GetGameObjectPtr())
        if (Transform* transform = go->GetTransform())
        {
            const Vector3f p = transform->GetPosition();
            const Quaternionf q = transform->GetRotation();
            source.position[0] = p.x;
            source.position[1] = p.y;
            source.position[2] = p.z;
            source.rotation[0] = q.x;
            source.rotation[1] = q.y;
            source.rotation[2] = q.z;
            source.rotation[3] = q.w;
        }
    return source;
}

// Does its work only when the digest differs from the stored one. With no update manager it
// returns before storing the digest, so the change is still noticed once there is one.
void EnlightenRuntimeManager::UpdateGIEnvironment()
{
    // Switching realtime environment lighting off yields (0, 0), which then differs from the
    // stored digest and leads to the removal below.
    const Digest digest = RealtimeEnvironmentActive() ? ComputeEnvironmentHash() : Digest();
    const std::pair<uint64_t, uint64_t> hash{digest.h1, digest.h2};
    if (hash == m_EnvironmentHash || !m_UpdateManager)
        return;
    if (hash != std::pair<uint64_t, uint64_t>{0, 0})
    {
        // At resolution 8 this is 8 * 8 * 96 = 6144 bytes. The buffer is kept between captures and
        // replaced only when the size changes.
        const uint32_t size = uint32_t(m_EnvironmentResolution * m_EnvironmentResolution * 96);
        if (size != m_EnvironmentBufferSize)
        {
            Geo::GeoAlignedFree(m_EnvironmentBuffer);
            m_EnvironmentBuffer = static_cast<float*>(Geo::GeoAlignedMalloc(size, 16));
            // A failed allocation records size 0, so the next change of digest tries to allocate
            // again.
            m_EnvironmentBufferSize = m_EnvironmentBuffer ? size : 0;
        }
        // If there is no buffer or the capture fails, the old environment is removed rather than
        // left in place. The digest is stored either way, so a capture runs once per change, not
        // once per frame.
        if (m_EnvironmentBuffer && CaptureGIEnvironment(m_EnvironmentResolution, m_EnvironmentBuffer))
            m_UpdateManager->UpdateEnvironment(kEnvironmentGuid, m_EnvironmentResolution, m_EnvironmentBuffer);
        else
            m_UpdateManager->RemoveEnvironment(kEnvironmentGuid);
    }
    else
        m_UpdateManager->RemoveEnvironment(kEnvironmentGuid);
    m_UpdateManager->MarkAllForUpdate();
    m_EnvironmentHash = hash;
}

// Builds the wanted set of digest and instance ID pairs afresh, compares it with m_Lights and
// sends the kit only the differences. An unchanged light costs a hash but no command.
void EnlightenRuntimeManager::UpdateGILights()
{
    if (!m_UpdateManager)
        return;
    std::vector<Light*> collected;
    // Without realtime GI the mask is 0, so lights of mode 4 drop out of the wanted set and are
    // removed from the kit by the ordinary comparison.
    CollectGILights(RealtimeGIOn() ? 4u : 0u, collected, false);
    SortedHashMap<int32_t> wanted;
    for (Light* light : collected)
    {
        const Digest digest = ComputeLightHash(*light);
        wanted.Add({HashFromGuid({digest.h1, digest.h2}), light->GetInstanceID()});
    }
    std::vector<std::pair<Hash128, int32_t>> added, removed;
    if (ComputeAddedAndRemoved(m_Lights, wanted, added, removed) == 0)
        return;
    // The GUID is rebuilt from the stored key, not from the light, which may have changed or been
    // destroyed since it was added.
    for (const auto& entry : removed)
        m_UpdateManager->RemoveLight(GuidFromBytes(entry.first.bytes));
    m_Lights.RemoveKeys(removed);
    for (const auto& entry : added)
    {
        // The entry is recorded even if its light can no longer be found, so the next frame does
        // not see it as newly added.
        m_Lights.Add(entry);
        Light* light = dynamic_instanceID_cast<Light>(Object::IDToPointer(entry.second));
        if (light)
            UpdateGILight(GuidFromBytes(entry.first.bytes), MakeGILightSource(*light), m_UpdateManager,
                          GetLightFalloffTable());
    }
}
} // namespace gi
