#pragma once
// The small textures the engine makes at graphics start-up: plain colours for unbound texture properties, a
// normal-map default, ramps, a halo, the light attenuation and specular lookups, random rotations, dither
// masks and one default texture per dimension. They carry hide flags 61 and are never saved or unloaded.
#include <cstdint>

#include "engine/gfx/GfxDeviceTypes.h"

class Texture;
class Texture2D;
class Cubemap;

// One default texture environment: what a property of each dimension samples when nothing is bound.
struct BuiltinTexEnv
{
    TextureID texture;
    int32_t dimension = 0;
    int32_t expectedDimension = 6; // any
    int32_t propertyNameIndex = -1;
};

// Makes the textures once per run (the graphics start-up calls it) and binds the device's built-in
// texture slots.
void InitializeBuiltinTextures();
bool AreBuiltinTexturesInitialized();
// Installs InitializeBuiltinTextures as a graphics start-up callback (done with the class registration).
void InstallBuiltinTexturesStartup();

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Cubemap* GetBlackCubeTexture();
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();
TextureID GetDefaultTextureID(int32_t dimension);
const BuiltinTexEnv& GetDefaultTexEnv(int32_t dimension);

// Every built-in texture by its name (null when not made).
Texture* FindBuiltinTexture(const char* name);

// The pictures of the Texture2D rows of the default resource file, which the data builder writes: a soft
// radial falloff ("Soft.psd"), a warning sign ("WarningSign.psd"), the GUI skin's boxes ("GameSkin/...")
// and a small light square for any other row. False when the texture cannot be created.
bool GenerateBuiltinResourceTexture(const char* name, Texture2D& texture);
