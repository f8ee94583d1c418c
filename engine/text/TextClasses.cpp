#include "engine/text/TextClasses.h"

TORVO_IMPLEMENT_CLASS(TextMesh, "TextMesh")
TORVO_IMPLEMENT_ABSTRACT_CLASS(GUIElement, "GUIElement")
TORVO_IMPLEMENT_CLASS(GUIText, "GUIText")
TORVO_IMPLEMENT_CLASS(GUITexture, "GUITexture")
TORVO_IMPLEMENT_CLASS(GUILayer, "GUILayer")

void RegisterTextClassCallbacks()
{
    RegisterClassCallbacks(TextMesh::kClassID, &TextMesh::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GUIElement::kClassID, &GUIElement::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GUIText::kClassID, &GUIText::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GUITexture::kClassID, &GUITexture::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GUILayer::kClassID, &GUILayer::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
