/*
 * Records which texture a slot holds and then checks its dimension against the one the slot was
 * declared with, so a mismatch is reported but the texture stays bound.
 */
#include "engine/shaders/TextureBinding.h"

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"

const char* TextureDimensionLabel(int32_t dimension)
{
    static const char* const kLabels[] = {"NONE", "1D", "2D", "3D", "cubemap", "2DArray", "any"};
    // A code outside 0 to 6 reads as "any" instead of indexing past the table.
    return dimension >= 0 && dimension < 7 ? kLabels[dimension] : "any";
}

void TextureBinding::Assign(TextureBinding& binding, uint32_t textureID, int32_t textureDimension,
                            FastPropertyName name)
{
    binding.textureID = textureID;
    binding.textureDimension = textureDimension;
    // ID 0 with dimension 0 clears the slot, which suits every declared dimension.
    if (textureID == 0 && textureDimension == 0)
        return;
    if (binding.declaredDimension == 6 || binding.declaredDimension == textureDimension)
        return;
    TORVO_ERROR(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                       TextureDimensionLabel(textureDimension), TextureDimensionLabel(binding.declaredDimension),
                       name.GetName())
                    .c_str());
}
