/*
 * Hands the engine's class system the set-up and clean-up functions of the text module's classes,
 * leaving the font to its own registration function.
 */
#include "engine/text/TextClasses.h"

#include "engine/text/Font.h"
#include "engine/text/TextMesh.h"

void RegisterTextClassCallbacks()
{
    using TextRenderingPrivate::GUIElement;
    using TextRenderingPrivate::GUIText;
    using TextRenderingPrivate::TextMesh;
    // The last three arguments are the initialise, post-initialise and clean-up steps, as the
    // entries below show; null means that the class has none.
    RegisterClassCallbacks(GUIElement::kClassID, &GUIElement::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(GUIText::kClassID, &GUIText::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GUITexture::kClassID, &GUITexture::RegisterClassInfoStatic, nullptr, nullptr,
                           &GUITexture::ForgetGUIMaterial);
    RegisterClassCallbacks(GUILayer::kClassID, &GUILayer::RegisterClassInfoStatic, &GUILayer::InitializeClass,
                           nullptr, &GUILayer::CleanupClass);
    RegisterClassCallbacks(TextMesh::kClassID, &TextMesh::RegisterClassInfoStatic, nullptr,
                           &TextMesh::PostInitializeClass, nullptr);
    RegisterFontClass();
}
