/*
 * Shows the currently featured part inside a frame chosen by its tier, both in a small preview and
 * in a dialog that the preview opens. Both views ask the shared provider for the part through
 * CurrentPart and build their display with FramePart, differing in scale and depth. The preview
 * rebuilds itself when the provider reports a change, while the dialog rebuilds each time it is
 * opened as a modal. The bonus percentage is written into the dialog's texts once, in Awake.
 */
#include "game/ui/menus/FeaturedPart.h"

#include <cmath>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/ui/FeaturedPartProvider.h"
#include "game/ui/GameData.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/LayerUtil.h"
#include "game/ui/TextMeshHelper.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace featured_part
{
bool Live(TE::Object* o)
{
    return !TE::Object::RtIsNull(o);
}
// A missing provider and a missing part both come back as null, so callers need a single test.
BasePart* CurrentPart()
{
    FeaturedPartProvider* provider = Singleton<FeaturedPartProvider>::s_instance;
    if (!Live(provider))
        return nullptr;
    BasePart* part = provider->get_CurrentPart();
    return Live(part) ? part : nullptr;
}
} // namespace featured_part

int32_t FeaturedPartDialog::Percentage(float factor)
{
    // Zero means that no factor is configured. Without this test it would read as -100 percent; a
    // factor of 1.25 goes on to give 25.
    if (std::isnan(factor) || TE::Mathf::Approximately(factor, 0.0f))
        return 0;
    return TE::Mathf::RoundToInt((factor - 1.0f) * 100.0f);
}

float FeaturedPartDialog::ConfiguredFactor()
{
    rt::String* section = rt::StringNew(kFactorSection);
    rt::String* key = rt::StringNew(kFactorKey);
    // The 0 for a missing entry is what Percentage turns into "no bonus".
    return GameConfiguration::HasValue(section, key) ? GameConfiguration::GetValue<float>(section, key) : 0.0f;
}

void FeaturedPartDialog::Awake()
{
    DialogWindow::Awake();
    if (!featured_part::Live(m_textRoot))
        return;
    // The true argument takes in inactive children, so texts that are hidden at this moment are
    // filled in as well.
    rt::Array<TE::Component*>* meshes = m_textRoot->GetComponentsInChildren(TE::TypeOf<TE::TextMesh>(), true);
    const std::string percent = std::to_string(Percentage(ConfiguredFactor()));
    for (int32_t i = 0; meshes != nullptr && i < meshes->Length(); ++i)
    {
        auto* mesh = rt::Cast<TE::TextMesh>((*meshes)[i]);
        // Meshes without a TextMeshHelper keep their text untouched.
        TextMeshHelper* helper = featured_part::Live(mesh) ? mesh->GetComponent<TextMeshHelper>() : nullptr;
        if (!featured_part::Live(helper))
            continue;
        helper->SetText(nullptr);
        helper->set_enabled(false);
        // Replaces each {0} in the text: with 50, "+{0}%" becomes "+50%". The search goes on
        // behind the inserted number, so the replacement itself is not scanned again.
        std::string text = rt::StringToUtf8(mesh->get_text());
        for (size_t at = text.find("{0}"); at != std::string::npos; at = text.find("{0}", at + percent.size()))
            text.replace(at, 3, percent);
        // The number goes in before wrapping, because its digits change the length of the line.
        mesh->set_text(rt::StringNew(text.c_str()));
        TextLocalization::WrapText(mesh, TextLocalization::IsCurrentLanguageSpecial() ? m_lineLengthSpecial : m_lineLength,
                                   false);
    }
}

// Builds the framed display of a part and returns the frame, which owns the copied look as its
// child; destroying the frame removes both. Null means that nothing was created.
TE::GameObject* FeaturedPartDialog::FramePart(BasePart* part, rt::Array<TE::GameObject*>* frames, TE::Transform* holder,
                                              float scale, float depth)
{
    const int32_t tier = part->m_tier;
    // The tier is the index into the frames: with three frames, tiers 0 to 2 are valid, and a tier
    // outside them or an empty slot shows nothing.
    if (frames == nullptr || tier < 0 || tier >= frames->Length() || !featured_part::Live((*frames)[tier]))
        return nullptr;
    auto* frame = rt::Cast<TE::GameObject>(TE::Object::Instantiate((*frames)[tier]));
    if (!featured_part::Live(frame))
        return nullptr;
    if (featured_part::Live(holder))
        frame->get_transform()->set_parent(holder);
    // Set after the parent, so that scale and position are measured in the holder's space.
    frame->get_transform()->set_localScale(TE::Vector3{scale, scale, scale});
    frame->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    // The part's look: a copy of the part's object, without its behaviour.
    auto* look = rt::Cast<TE::GameObject>(TE::Object::Instantiate(part->get_gameObject()));
    if (featured_part::Live(look))
    {
        // The copy is there to be looked at, so its part behaviour is switched off; other
        // components on it are left as they are.
        if (BasePart* copied = look->GetComponent<BasePart>(); featured_part::Live(copied))
            copied->set_enabled(false);
        look->get_transform()->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
        look->get_transform()->set_parent(frame->get_transform());
        // The depth is in the frame's space and shrinks with its scale: the dialog's -0.1 at scale
        // 0.7 is 0.07 units in the holder, the preview's -0.5 at 0.5 is 0.25.
        look->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, depth});
    }
    return frame;
}

void FeaturedPartDialog::OpenModalBody()
{
    // The base opens first, because ShowPart closes the dialog again when there is no part to
    // show.
    DialogWindow::OpenModalBody();
    ShowPart();
}

void FeaturedPartDialog::ShowPart()
{
    if (featured_part::Live(m_frameInstance))
        TE::Object::Destroy(m_frameInstance);
    // Cleared at once, so the early return below does not leave a pointer to the destroyed frame.
    m_frameInstance = nullptr;
    BasePart* part = featured_part::CurrentPart();
    if (part == nullptr)
    {
        Close();
        return;
    }
    m_frameInstance = FramePart(part, m_framePrefabs, m_partHolder, 0.7f, -0.1f);
    if (!featured_part::Live(m_frameInstance))
        return;
    // Frame and part copy arrive with the layers of their own prefabs. They take over the dialog's
    // layer and its sorting layer so that they are drawn together with it.
    LayerUtil::SetLayerRecursive(m_frameInstance, get_gameObject()->get_layer(), true);
    LayerUtil::SetSortingLayerRecursive(m_frameInstance, rt::StringNew(kSortingLayer), true);
}

void FeaturedPartPreview::Awake()
{
    // The skeleton stays hidden until Refresh has a part to show.
    if (featured_part::Live(m_skeleton))
        m_skeleton->get_gameObject()->SetActive(false);
}

void FeaturedPartPreview::OnEnable()
{
    // Created once and kept, so that OnDisable removes the same delegate that was added here.
    if (m_refreshHandler == nullptr)
        m_refreshHandler = rt::NewDelegate<GameAction, &FeaturedPartPreview::Refresh>(this);
    FeaturedPartProvider::add_PartChanged(m_refreshHandler);
    // A part may have been set before this subscription, and no event would announce it again.
    Refresh();
}

void FeaturedPartPreview::OnDisable()
{
    // During shutdown the provider may already be gone, and then there is nothing to unsubscribe
    // from.
    if (Singleton<FeaturedPartProvider>::IsInstantiated() && m_refreshHandler != nullptr)
        FeaturedPartProvider::remove_PartChanged(m_refreshHandler);
}

void FeaturedPartPreview::Refresh()
{
    BasePart* part = featured_part::CurrentPart();
    // Without a part the previous display stays as it is.
    if (part == nullptr)
        return;
    // Clears the holder completely, so it must not contain anything but the framed part. Counting
    // down keeps the remaining indexes valid whether or not a child leaves the list immediately.
    if (featured_part::Live(m_partHolder))
        for (int32_t i = m_partHolder->get_childCount() - 1; i >= 0; --i)
            TE::Object::Destroy(m_partHolder->GetChild(i)->get_gameObject());
    FeaturedPartDialog::FramePart(part, m_framePrefabs, m_partHolder, 0.5f, -0.5f);
    if (featured_part::Live(m_skeleton))
        m_skeleton->get_gameObject()->SetActive(true);
}

void FeaturedPartPreview::OpenDialog()
{
    // The dialog is created on the first call and reused while it lives.
    if (!featured_part::Live(m_dialog))
    {
        // The game data's featured-part dialog, else the preview's own prefab.
        auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
        TE::GameObject* prefab = featured_part::Live(data) && featured_part::Live(data->m_featuredPartDialogPrefab)
                                     ? data->m_featuredPartDialogPrefab
                                     : m_dialogPrefab;
        if (!featured_part::Live(prefab))
            return;
        auto* copy = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
        m_dialog = featured_part::Live(copy) ? copy->GetComponent<FeaturedPartDialog>() : nullptr;
        if (!featured_part::Live(m_dialog))
            return;
        if (TE::Camera* camera = GameBehaviour::get_MainCamera(); featured_part::Live(camera))
        {
            const TE::Vector3 at = camera->get_transform()->get_position();
            // Placed 5 units beyond the camera along z: a camera at z -10 puts the dialog at -5.
            // This happens at creation, so later openings keep the position.
            m_dialog->get_transform()->set_position(TE::Vector3{at.x, at.y, at.z + 5.0f});
        }
    }
    m_dialog->Open();
}

void FeaturedPartDialog::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    // Runtime state such as the open dialog and the frame instance is kept out of serialization,
    // unlike the references stored with the object.
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    using D = FeaturedPartDialog;
    rt::ClassBuilder<D, DialogWindow>(image, game::kGameNamespace, "FeaturedPartDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_partHolder, Stored)
        .TORVO_RT_FIELD(D, m_framePrefabs, Stored)
        .TORVO_RT_FIELD(D, m_textRoot, Stored)
        .TORVO_RT_FIELD(D, m_frameInstance, P)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Awake)
        .method<&D::OpenModalBody>("OpenModal", V)
        .method<&D::OpenBody>("Open", V)
        .method<&D::CloseBody>("Close", V)
        .TORVO_RT_METHOD(D, ShowPart)
        .TORVO_RT_METHOD(D, Percentage, St);
    using F = FeaturedPartPreview;
    rt::ClassBuilder<F, TE::MonoBehaviour>(image, game::kGameNamespace, "FeaturedPartPreview",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(F, m_partHolder, Stored)
        .TORVO_RT_FIELD(F, m_framePrefabs, Stored)
        .TORVO_RT_FIELD(F, m_skeleton, Stored)
        .TORVO_RT_FIELD(F, m_dialogPrefab, Stored)
        .TORVO_RT_FIELD(F, m_dialog, P)
        .TORVO_RT_FIELD(F, m_refreshHandler, P)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Awake)
        .TORVO_RT_METHOD(F, OnEnable)
        .TORVO_RT_METHOD(F, OnDisable)
        .TORVO_RT_METHOD(F, Refresh)
        .TORVO_RT_METHOD(F, OpenDialog);
}
