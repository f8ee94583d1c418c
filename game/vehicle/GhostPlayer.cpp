/*
 * Collects the positions of a run and turns them into XML text and back. Add fills the list that
 * Ctor makes; ToXml writes that list in order, and FromXml rebuilds it through the same Add, so
 * the order survives the round trip. The element and attribute names are spelled out separately in
 * the writer and the reader, so a change to one needs the same change in the other. Malformed XML
 * or a wrong root ends in a warning and an empty replay, not in an exception for the caller.
 */
#include "game/vehicle/GhostPlayer.h"

#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"
#include "platform/runtime/lib/Xml.h"
#include "platform/runtime/lib/XmlSerialization.h"

namespace
{
void LogGhost(const std::string& text)
{
    TorvoEngine::Debug::LogWarning(rt::StringNew(text.c_str()));
}
// Seven significant digits, the form the ghost files keep.
rt::String* FloatText(float value)
{
    // Rounding means a reloaded position can differ slightly from the recorded one: 1234.5678 is
    // written as 1234.568.
    return rt::SingleToString(value, rt::StringNew("G7"));
}
} // namespace

void GhostPlayer::Ctor()
{
    // Add uses the list without a null check, so it has to exist from construction on.
    Coords = rt::NewObject<rt::List<Coord*>>();
}

void GhostPlayer::Add(float x, float y, float z)
{
    auto* c = rt::New<Coord>();
    c->x = x;
    c->y = y;
    c->z = z;
    Coords->Add(c);
}

rt::String* GhostPlayer::ToXml()
{
    auto* settings = rt::NewObject<rt::XmlWriterSettings>();
    settings->m_indent = true;
    rt::XmlWriter* w = rt::XmlWriter::Create(settings);
    w->WriteStartDocument();
    w->WriteStartElement(RT_STR("GhostPlayer"));
    w->WriteStartElement(RT_STR("Coords"));
    // Testing Coords in the loop condition lets a null list come out as an empty Coords element.
    for (int32_t i = 0; Coords != nullptr && i < Coords->get_Count(); ++i)
    {
        Coord* c = Coords->get_Item(i);
        w->WriteStartElement(RT_STR("Coord"));
        w->WriteAttributeString(RT_STR("x"), FloatText(c->x));
        w->WriteAttributeString(RT_STR("y"), FloatText(c->y));
        w->WriteAttributeString(RT_STR("z"), FloatText(c->z));
        w->WriteEndElement();
    }
    // The loop closes just its own Coord elements; this call closes the still open Coords and
    // GhostPlayer, so it must run before the text is taken.
    w->WriteEndDocument();
    return w->ToString();
}

GhostPlayer* GhostPlayer::FromXml(rt::String* xml)
{
    auto* ghost = rt::NewObject<GhostPlayer>();
    // Null gives an empty replay without a warning, unlike the two refusals below.
    if (xml == nullptr)
        return ghost;
    auto* doc = rt::NewObject<rt::XmlDocument>();
    try
    {
        doc->LoadXml(xml);
    }
    catch (const rt::ManagedException&)
    {
        LogGhost("Ghost: the replay text is not well-formed XML; the replay is empty.");
        return ghost;
    }
    rt::XmlElement* root = doc->get_DocumentElement();
    if (root == nullptr || rt::StringToUtf8(root->get_Name()) != "GhostPlayer")
    {
        LogGhost("Ghost: the replay has no GhostPlayer root; the replay is empty.");
        return ghost;
    }
    rt::XmlElement* list = root->SelectSingleChild(RT_STR("Coords"));
    // A root without Coords gives an empty replay silently. The index counts child nodes of other
    // names too: with Coord, Note and a bad Coord, the warning names position 2.
    for (int32_t i = 0; list != nullptr && i < list->get_ChildNodes()->get_Count(); ++i)
    {
        rt::XmlElement* e = list->get_ChildNodes()->get_Item(i);
        if (rt::StringToUtf8(e->get_Name()) != "Coord")
            continue;
        float v[3] = {0, 0, 0};
        const char* names[3] = {"x", "y", "z"};
        bool ok = true;
        // The first failure ends the loop, so a position is added with all three floats or not at
        // all: with an unreadable y, z is never looked at.
        for (int k = 0; k < 3 && ok; ++k)
        {
            rt::String* key = rt::StringNew(names[k]);
            ok = e->HasAttribute(key) && rt::SingleTryParse(e->GetAttribute(key), &v[k]);
        }
        if (!ok)
        {
            LogGhost("Ghost: skipped position " + std::to_string(i) + " with a missing or unreadable float.");
            continue;
        }
        ghost->Add(v[0], v[1], v[2]);
    }
    return ghost;
}

void GhostPlayer::RegisterClass(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t T = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    const char* ns = game::kGameNamespace;
    // The floats are attributes of each "Coord" element, as the ghost files keep them.
    rt::ClassBuilder<Coord>(image, ns, "Coord", T)
        .TORVO_RT_FIELD(Coord, x, P, {rt::Attr<rt::XmlAttributeAttribute>()})
        .TORVO_RT_FIELD(Coord, y, P, {rt::Attr<rt::XmlAttributeAttribute>()})
        .TORVO_RT_FIELD(Coord, z, P, {rt::Attr<rt::XmlAttributeAttribute>()});
    rt::ClassBuilder<GhostPlayer>(image, ns, "GhostPlayer", T)
        .TORVO_RT_FIELD(GhostPlayer, Coords, P)
        .constructor<&GhostPlayer::Ctor>()
        .TORVO_RT_METHOD(GhostPlayer, Add);
}
