#pragma once
// The textures of a sample and what is cut from them or packed into them, all in the first scene's
// assets: the pictures ("texture.N": PNG files and generated sheets), the baked lightmap slots
// ("lightmap.N"), the sprites ("sprite.N") and the generated atlases ("atlas.N"). Each stage answers 0,
// or 2 once the line's problem is printed.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/databuilder/ObjectFileBuild.h"
#include "tools/imagediff/ImageDiff.h"

class Sprite;
class Texture2D;

// A texture of the picture (rows top first) in `to`, named in `textures`; the problem as text, empty when
// made.
std::string AddTexture(const ObjectFileBuild& to, std::map<std::string, Texture2D*>& textures,
                       const std::string& name, const imagediff::Image& picture);

// The textures, decoded from their PNG files or generated.
int WriteTextures(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                  std::map<std::string, Texture2D*>& textures);

// The baked lightmap slots, in order from slot 0: each a texture that the lightmap settings list.
int WriteLightmaps(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                   std::map<std::string, Texture2D*>& textures, std::vector<Texture2D*>& lightmapTextures);

// The sprites, each a rectangle of one of the textures; `resourceSprites` gets those a "resource PATH"
// option lists under a resource path (Resources.Load and LoadAll find them there).
int WriteSprites(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                 std::map<std::string, Texture2D*>& textures, std::map<std::string, Sprite*>& sprites,
                 std::vector<std::pair<std::string, Sprite*>>& resourceSprites);

// The generated atlases: each description's sprites packed into one picture, which becomes a texture like
// the PNG files' ones; `atlasTables` gets its two tables (resource path, table text), which become text
// assets once the resource file is made.
int WriteAtlases(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                 std::map<std::string, Texture2D*>& textures,
                 std::vector<std::pair<std::string, std::string>>& atlasTables);
