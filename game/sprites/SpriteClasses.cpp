/*
 * Adds the atlas table and the sprite, text, localisation and effect classes to one runtime image
 * by calling their own RegisterClass functions in turn.
 */
#include "game/sprites/SpriteClasses.h"

#include "game/level/ResourceIndexer.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/sprites/SlicedSpriteMesh.h"
#include "game/sprites/SpriteAnimation.h"
#include "game/sprites/SpriteAtlasData.h"
#include "game/sprites/SpriteEffects.h"
#include "game/sprites/SpriteFrameSelector.h"
#include "game/sprites/SpriteTables.h"
#include "game/sprites/SpriteText.h"
#include "game/ui/LocalizationManager.h"

void RegisterSpriteClasses(rt::Image* image)
{
    SpriteAtlasData::RegisterClass(image);
    SharedLookupTable::RegisterClass(image);
    ScreenRelativeSprite::RegisterClass(image);
    // Registers its nested Frame, Animation and AnimationStartedHandler types as well, so they
    // need no call of their own here.
    SpriteAnimation::RegisterClass(image);
    SpriteFrameSelector::RegisterClass(image);
    SpriteFont::RegisterClass(image);
    SpriteText::RegisterClass(image);
    SlicedSpriteMesh::RegisterClass(image);
    LocalizationManager::RegisterClass(image);
    ResourceIndexer::RegisterClass(image);
    RuntimeMaterialCopy::RegisterClass(image);
    // This class, SpriteFlash and AtlasCellQuad keep their registration beside their code in
    // SpriteEffects.cpp.
    LocalizedSprite::RegisterClass(image);
    SpriteFlash::RegisterClass(image);
    AtlasCellQuad::RegisterClass(image);
    TextSpriteTable::RegisterClass(image);
    MaterialSwapTable::RegisterClass(image);
}
