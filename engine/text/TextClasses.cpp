#include "engine/text/TextClasses.h"

#include "engine/text/Font.h"
#include "engine/text/TextMesh.h"

TORVO_TEXT_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)

void RegisterTextClassCallbacks()
{
    TORVO_TEXT_CLASSES(TORVO_PLACEHOLDER_REGISTER)
    using TextRenderingPrivate::TextMesh;
    RegisterClassCallbacks(TextMesh::kClassID, &TextMesh::RegisterClassInfoStatic, nullptr,
                           &TextMesh::PostInitializeClass, nullptr);
    RegisterFontClass();
}
