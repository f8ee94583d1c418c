#include "engine/text/TextClasses.h"

#include "engine/text/Font.h"
#include "engine/text/TextMesh.h"

TORVO_TEXT_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)

void RegisterTextClassCallbacks()
{
    using TextRenderingPrivate::GUIElement;
    using TextRenderingPrivate::GUIText;
    using TextRenderingPrivate::TextMesh;
    RegisterClassCallbacks(GUIElement::kClassID, &GUIElement::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(GUIText::kClassID, &GUIText::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    TORVO_TEXT_CLASSES(TORVO_PLACEHOLDER_REGISTER)
    RegisterClassCallbacks(TextMesh::kClassID, &TextMesh::RegisterClassInfoStatic, nullptr,
                           &TextMesh::PostInitializeClass, nullptr);
    RegisterFontClass();
}
