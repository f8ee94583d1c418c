#pragma once
// A texture bound to a named texture slot: the texture's device texture ID and dimension, and the
// dimension the slot was declared with (6 accepts any). Binding a texture of another dimension reports
// the mismatch and keeps the texture bound.
#include <cstdint>

#include "engine/shaders/FastPropertyName.h"

struct TextureBinding
{
    uint32_t textureID = 0;
    int32_t textureDimension = 0;
    int32_t declaredDimension = 6; // set with the slot, never by Assign

    // Stores the texture; unless it clears the slot (ID and dimension 0), a dimension the slot was not
    // declared with logs "Error assigning %s texture to %s texture property '%s': Dimensions must match".
    static void Assign(TextureBinding& binding, uint32_t textureID, int32_t textureDimension,
                       FastPropertyName name);
};

// The message label of a dimension code: "NONE", "1D", "2D", "3D", "cubemap", "2DArray", "any".
const char* TextureDimensionLabel(int32_t dimension);
