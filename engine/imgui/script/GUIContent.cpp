// TorvoEngine.GUIContent: a control's text, image and tooltip, with the shared temporaries that controls
// given a bare text or image draw with.
#include "engine/imgui/script/IMGUIScript.h"

#include "engine/scripting/api/rendering/Texture.h"

namespace TorvoEngine
{
namespace
{
// The one empty string: an equal new one on every temporary content was an allocation per control.
rt::String* Empty()
{
    return rt::StringEmpty();
}

GUIContent* NewContent()
{
    auto* content = rt::New<GUIContent>();
    content->Ctor();
    return content;
}
} // namespace

void GUIContent::StaticCtor()
{
    s_Text = NewContent();
    s_Image = NewContent();
    s_TextImage = NewContent();
    none = NewContent();
}

void GUIContent::Ctor()
{
    m_Text = Empty();
    m_Image = nullptr;
    m_Tooltip = Empty();
}

void GUIContent::CtorWithText(rt::String* text)
{
    Ctor();
    m_Text = text;
}

void GUIContent::CtorCopy(GUIContent* source)
{
    Ctor();
    if (source == nullptr)
        rt::RaiseNullReferenceException();
    m_Text = source->m_Text;
    m_Image = source->m_Image;
    m_Tooltip = source->m_Tooltip;
}

void GUIContent::set_text(rt::String* text)
{
    m_Text = text;
}

GUIContent* GUIContent::get_none()
{
    rt::ClassRunStaticConstructor(rt::ClassOf<GUIContent>());
    return none;
}

GUIContent* GUIContent::TempContentText(rt::String* text)
{
    rt::ClassRunStaticConstructor(rt::ClassOf<GUIContent>());
    s_Text->m_Text = text;
    s_Text->m_Tooltip = Empty();
    return s_Text;
}

GUIContent* GUIContent::TempContentImage(Texture* image)
{
    rt::ClassRunStaticConstructor(rt::ClassOf<GUIContent>());
    s_Image->m_Image = image;
    s_Image->m_Tooltip = Empty();
    return s_Image;
}

void GUIContent::ClearTemporaries()
{
    rt::ClassRunStaticConstructor(rt::ClassOf<GUIContent>());
    s_Text->m_Text = nullptr;
    s_Text->m_Tooltip = Empty();
    s_Image->m_Image = nullptr;
    s_Image->m_Tooltip = Empty();
    s_TextImage->m_Text = nullptr;
    s_TextImage->m_Image = nullptr;
}

void GUIContent::MarshalToNative(GUIContent*)
{
    rt::RaiseReferenceFieldMarshalException("GUIContent", "m_Image");
}

void GUIContent::MarshalFromNative(GUIContent* content)
{
    MarshalToNative(content);
}
} // namespace TorvoEngine
