/*
 * Accumulates light into second-order spherical harmonics for red, green and blue. The adding
 * methods change sh in place, so the object must be zeroed or filled before the first of them, and
 * contributions can then come in any order apart from rounding. Ambient light touches the constant
 * term of each channel, while a directional light adds to all nine.
 */
#include "engine/core/math/SphericalHarmonicsL2.h"

#include "engine/core/math/Color.h"
#include "engine/core/math/Vector3.h"

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddAmbient(const ColorRGBAf& color)
{
    sh[0] += color.r;
    sh[9] += color.g;
    sh[18] += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color)
{
    const float x = direction.x, y = direction.y, z = direction.z;

    // The real SH basis at the direction and the convolution factors of a clamped cosine lobe.
    const float basis[kCoefficientCount] = {
        0.28209481f,
        -0.48860252f * y,
        0.48860252f * z,
        -0.48860252f * x,
        1.0925485f * x * y,
        -1.0925485f * y * z,
        0.9461747f * (z * z - 0.33333334f),
        -1.0925485f * x * z,
        0.54627424f * (x * x - y * y),
    };
    static const float kFactors[kCoefficientCount] = {
        0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
        -0.2731371f, 0.07884789f,  -0.2731371f, 0.13656855f,
    };
    // 16 pi / 17 normalises the light's intensity.
    const float kNormalization = 2.956793f;
    const float channel[kChannelCount] = {color.r * kNormalization, color.g * kNormalization,
                                          color.b * kNormalization};

    // Both tables carry the same sign per term, so the signs cancel: a red light of 1 from (0, 1,
    // 0) adds 0.4886 * 0.3257 * 2.9568, about 0.4706, to sh[1].
    for (int c = 0; c < kChannelCount; ++c)
        for (int k = 0; k < kCoefficientCount; ++k)
            sh[c * kCoefficientCount + k] += (basis[k] * kFactors[k]) * channel[c];
}

bool SphericalHarmonicsL2::operator==(const SphericalHarmonicsL2& other) const
{
    // Exact comparison: a NaN coefficient makes an object unequal even to itself.
    for (int i = 0; i < kFloatCount; ++i)
        if (sh[i] != other.sh[i])
            return false;
    return true;
}
