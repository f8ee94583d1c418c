/*
 * Swaps the displayed model: the former instance is destroyed, a new one is made from the prefab
 * and parented here, then layer, sorting and materials are applied through its hierarchy. The
 * stored instance links the two methods, as it tells ClearModel what to remove.
 */
#include "game/liveops/TintedModelHolder.h"

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/ui/LayerUtil.h"
#include "game/ui/RenderUtil.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

// Does nothing before a first model has been shown, so ShowModel can call it unconditionally.
void TintedModelHolder::ClearModel()
{
    if (!TE::Object::RtIsNull(m_instance))
        TE::Object::Destroy(m_instance);
}

void TintedModelHolder::ShowModel(TE::GameObject* prefab)
{
    ClearModel();
    m_instance = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
    if (TE::Object::RtIsNull(m_instance))
        return;
    TE::Transform* model = m_instance->get_transform();
    // The parent goes first because the three local values below are relative to it; being
    // neutral, they give the model this object's own position, rotation and scale.
    model->set_parent(get_transform());
    model->set_localPosition(TE::Vector3{0, 0, 0});
    model->set_localRotation(TE::Quaternion{0, 0, 0, 1});
    model->set_localScale(TE::Vector3{1, 1, 1});
    LayerUtil::SetLayerRecursive(m_instance, get_gameObject()->get_layer(), true);
    RenderUtil::SetSortingOrderRecursive(m_instance, 1);
    RenderUtil::SetSortingLayerRecursive(m_instance, rt::StringNew(kSortingLayer));
    // Each renderer draws its own copy of its material with the holder's shader and tint.
    for (TE::Renderer* renderer : *m_instance->GetComponentsInChildren<TE::Renderer>(false))
    {
        TE::Material* material = renderer->get_material();
        // A renderer without a material is passed over and the remaining ones are still tinted.
        if (TE::Object::RtIsNull(material))
            continue;
        material->set_shader(m_shader);
        material->set_color(m_tint);
        renderer->set_sharedMaterial(material);
    }
}

void TintedModelHolder::RegisterClass(rt::Image* image)
{
    using H = TintedModelHolder;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<H, TE::MonoBehaviour>(image, game::kGameNamespace, "TintedModelHolder", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(H, m_shader, P)
        .TORVO_RT_FIELD(H, m_tint, P)
        .TORVO_RT_FIELD(H, m_instance, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, ShowModel)
        .TORVO_RT_METHOD(H, ClearModel);
}
