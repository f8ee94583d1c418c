/*
 * Keeps one part type's stock number and the look of its panel item in step with stock events.
 * Awake finds the text, may swap its shader and subscribes; from then on an event of the matching
 * type sets the text and gives the renderers under the item a material chosen by
 * GetMaterialForCount. That choice starts from the material a renderer has now, so the result of
 * one event is the input of the next.
 */
#include "game/ui/level/PartCountLabel.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/level/PartSelectorPanel.h"
#include "game/level/ResourceIndexer.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace part_count_label
{
bool LabelLive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// Gives null for a missing list or an index outside it, so callers need no range check of their
// own.
TE::Material* Entry(rt::List<TE::Material*>* list, int32_t index)
{
    return list != nullptr && index >= 0 && index < list->get_Count() ? list->get_Item(index) : nullptr;
}
} // namespace part_count_label

using part_count_label::LabelLive;

void PartCountLabel::Awake()
{
    rt::Frame frame;
    m_label = GetComponent<TE::TextMesh>();
    // The shader swap needs all of it: an existing config, its option, one of two variant names
    // and a screen wider than kWideScreen. When any is missing, the text keeps its shader and the
    // label works the same otherwise.
    if (BuildConfig::IsInstantiated())
    {
        BuildConfig* config = BuildConfig::get_Instance();
        rt::String* variant = config->get_Text3();
        const bool wideVariant =
            variant != nullptr && (rt::StringEquals(variant, rt::StringNew(kWideVariantA)) ||
                                   rt::StringEquals(variant, rt::StringNew(kWideVariantB)));
        if (config->get_Option10() && wideVariant && TE::Screen::get_width() > kWideScreen && LabelLive(m_label))
            if (auto* renderer = m_label->get_gameObject()->GetComponent<TE::Renderer>(); LabelLive(renderer))
                renderer->get_material()->set_shader(TE::Shader::Find(rt::StringNew(kWideShader)));
    }
    // Subscribed outside the config check, so the label follows the stock with or without a
    // config, and after m_label is set, which the handler uses.
    EventManager::AddListener<PartStockChangedEvent>(
        EventManager::Handler<PartStockChangedEvent, &PartCountLabel::OnPartCountChanged>(this));
}

// Builds the handler from the same method and object as Awake does; change the two together, or
// the listener would outlive the label. A label that is merely disabled stays subscribed.
void PartCountLabel::OnDestroy()
{
    EventManager::RemoveListener<PartStockChangedEvent>(
        EventManager::Handler<PartStockChangedEvent, &PartCountLabel::OnPartCountChanged>(this));
}

void PartCountLabel::OnPartCountChanged(PartStockChangedEvent event)
{
    // The event reaches the labels of other part types too, so a label drops what is not its own.
    if (event.partType != m_partType)
        return;
    rt::Frame frame;
    if (LabelLive(m_label))
        m_label->set_text(rt::StringNew(std::to_string(event.count).c_str()));
    // The item's looks: the part panel item on the parent (its object carries the copy of the part).
    TE::Transform* parent = get_transform()->get_parent();
    PartPanelItem* item = LabelLive(parent) ? parent->get_gameObject()->GetComponent<PartPanelItem>() : nullptr;
    // The text is already updated at this point; without a panel item on the parent just the
    // materials are left alone.
    if (!LabelLive(item))
        return;
    rt::Array<TE::Component*>* renderers =
        item->get_gameObject()->GetComponentsInChildren(TE::TypeOf<TE::Renderer>(), false);
    for (int32_t i = 0; renderers != nullptr && i < renderers->Length(); ++i)
    {
        auto* renderer = rt::As<TE::Renderer>((*renderers)[i]);
        // The label's own text renderer keeps its material.
        if (!LabelLive(renderer) || (LabelLive(m_label) && renderer->get_gameObject() == get_gameObject()))
            continue;
        renderer->set_sharedMaterial(GetMaterialForCount(renderer->get_sharedMaterial(), event.count));
    }
}

// The result is also the index into the registry's material lists, so kinds 1 and 2 must match the
// positions there. Kind 0 means neither prefix fits, which includes a missing material or name. A
// name that fits both prefixes counts as kind 1.
int32_t PartCountLabel::KindOf(TE::Material* material)
{
    if (!LabelLive(material))
        return 0;
    rt::String* name = material->get_name();
    if (name == nullptr)
        return 0;
    if (rt::StringStartsWith(name, rt::StringNew(kKind1Prefix), rt::StringComparison::CurrentCulture))
        return 1;
    if (rt::StringStartsWith(name, rt::StringNew(kKind2Prefix), rt::StringComparison::CurrentCulture))
        return 2;
    return 0;
}

TE::Material* PartCountLabel::GetMaterialForCount(TE::Material* material, int32_t count)
{
    rt::Frame frame;
    const int32_t kind = KindOf(material);
    if (kind == 0)
    {
        TE::Transform* parent = get_transform()->get_parent();
        auto* renderer = LabelLive(parent) ? parent->get_gameObject()->GetComponent<TE::Renderer>() : nullptr;
        rt::Array<TE::Material*>* materials = LabelLive(renderer) ? renderer->get_sharedMaterials() : nullptr;
        // The parent's material slots hold the two looks: a count of 5 takes slot 0, a count of 0
        // takes slot 1. If the slot does not exist, the material passed in is returned.
        const int32_t index = count != 0 ? 0 : 1;
        return materials != nullptr && index < materials->Length() ? (*materials)[index] : material;
    }
    ResourceIndexer* registry = ResourceIndexer::get_Instance();
    // The materials in both lists have to keep their kind's name prefix, because KindOf reads it
    // again at the next event; without it the renderer would fall to kind 0.
    return part_count_label::Entry(count != 0 ? registry->get_ActiveMaterials() : registry->get_DisabledMaterials(),
                                   kind);
}

// The part type is public because it is set for each label; the text reference is private and
// found in Awake.
void PartCountLabel::RegisterClass(rt::Image* image)
{
    using L = PartCountLabel;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "PartCountLabel",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_partType, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_label, rt::FieldAttr::Private)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Awake)
        .TORVO_RT_METHOD(L, OnDestroy)
        .TORVO_RT_METHOD(L, OnPartCountChanged)
        .TORVO_RT_METHOD(L, GetMaterialForCount);
}
