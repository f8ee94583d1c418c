#pragma once
// Order-2 spherical harmonics of an RGB signal: 27 floats, coefficient k (0..8) of colour channel
// c (0 r, 1 g, 2 b) at element c * 9 + k.
struct Vector3f;
struct ColorRGBAf;

struct SphericalHarmonicsL2
{
    static constexpr int kCoefficientCount = 9;
    static constexpr int kChannelCount = 3;
    static constexpr int kFloatCount = kCoefficientCount * kChannelCount;

    float sh[kFloatCount];

    float GetCoefficient(int channel, int k) const { return sh[channel * kCoefficientCount + k]; }
    float& GetCoefficient(int channel, int k) { return sh[channel * kCoefficientCount + k]; }

    void SetZero()
    {
        for (float& f : sh)
            f = 0.0f;
    }
    // Same as SetZero.
    void Clear() { SetZero(); }

    void Add(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds r, g, b to the constant coefficient of each channel, unscaled.
    void AddAmbient(const ColorRGBAf& color);
    // Adds a directional light coming from the given direction (used as given, not normalised);
    // the colour's alpha is ignored.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);

    bool operator==(const SphericalHarmonicsL2& other) const;
    bool operator!=(const SphericalHarmonicsL2& other) const { return !(*this == other); }
};
