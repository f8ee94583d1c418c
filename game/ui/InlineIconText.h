// Inline icons in text meshes: every registered keyword in the mesh's text becomes the text mesh's inline
// quad tag, a rectangle of an atlas sprite drawn inside the text, with the atlas materials installed as the
// renderer's extra materials (icons that share a material share its slot). And a companion that forces a
// shader and a colour on a text mesh's material whenever its text changes.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"
#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct TextMesh;
struct Renderer;
struct Shader;
struct GameObject;
} // namespace TorvoEngine

namespace game
{
// The quad tag's format: size, the sprite's texture rectangle (x, y, width, height) and the material slot.
// WrapText knows its opening "<quad" and closing ">".
inline constexpr const char* kIconTagFormat = "<quad material={5} size={0} x={1} y={2} width={3} height={4}>";
// The text with icons is framed by the separator; doubled separators collapse to one.
inline constexpr const char16_t* kIconSeparator = u" ";
inline constexpr const char16_t* kIconCollapsed = u"  ";
} // namespace game

struct InlineIconText : TorvoEngine::MonoBehaviour
{
    TorvoEngine::TextMesh* m_textMesh;
    rt::String* m_sourceText;
    bool m_initialised;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake() { Init(); }
    void Start() { ApplyIcons(); }
    void Init();
    // Replaces the keywords of the mesh's current text by their tags (see the file comment).
    void ApplyIcons();
    bool ContainsIconKeyword();
    // The icon text on the component's object (added when missing), applied.
    static void EnsureAndApply(TorvoEngine::Component* component);
    static void ApplyToAll(rt::Array<TorvoEngine::Component*>* components);
};

struct TextShaderOverride : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Shader* m_shader;
    TorvoEngine::Renderer* m_renderer;
    TorvoEngine::Color m_color;

    void Ctor();
    void OnTextChanged(TorvoEngine::GameObject* changed);
};

void RegisterInlineIconClasses(rt::Image* image);
