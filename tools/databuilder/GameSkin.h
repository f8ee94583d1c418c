// The built-in GUI skin "GameSkin/GameSkin.guiskin": its styles over the skin pictures of the default
// resource file.
#pragma once

#include <functional>

class MonoBehaviour;
class Texture2D;
namespace TextRenderingPrivate
{
class Font;
}

// Fills the skin behaviour's script instance with the styles of the controls (button, box, label, window,
// text field, sliders, scroll bars, toggle), each state's background looked up by its picture's name, and
// the skin's font (text fields insert only the characters their style's font, else the skin's, has).
// False when the behaviour has no skin instance.
bool FillGameSkin(MonoBehaviour& skin, const std::function<Texture2D*(const char* name)>& picture,
                  TextRenderingPrivate::Font* font);
