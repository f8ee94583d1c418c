/*
 * Shows dialogs and popups by name and supplies two small components that interface objects use.
 * Both show calls first search the scene for the name; on a miss the prefab is cloned, named,
 * placed and sent its setup message, and then the callbacks are attached. The label component
 * gathers its text meshes on first use and writes to that cached set afterwards. The template
 * component records its children's positions on waking, and a later rebuild puts the template's
 * copies at those positions. Class registration for all of them, and for the popup's callback
 * component, closes the file.
 */
#include "game/ui/PopupSpawner.h"

#include "engine/scripting/api/core/ApiEnums.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/SpriteAtlasData.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/PopupDialog.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace popup_spawner
{
// Asks the engine's own conversion to bool instead of comparing the pointer with null; the tests
// of engine objects in this file go through it.
bool Alive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}
} // namespace popup_spawner

TE::GameObject* PopupSpawner::Spawn(const char* path, rt::String* name, rt::Object* argument)
{
    // The checked cast and the test below cover every bad outcome at once: whatever did not come
    // out as a live game object raises with the path in the message.
    auto* object = rt::As<TE::GameObject>(TE::Object::Instantiate(TE::Resources::Load(rt::StringNew(path))));
    if (!popup_spawner::Alive(object))
        rt::RaiseInvalidOperationException("the prefab at %s is no game object", path);
    // ShowDialog and ShowPopup search by this name, so without it the next call would miss this
    // object and spawn a second one.
    object->set_name(name);
    TE::GameObject* camera = TE::GameObject::FindGameObjectWithTag(rt::StringNew(kCameraTag));
    // The offset runs along the world's z axis, whichever way the camera faces: a camera at (2, 3,
    // -10) gives (2, 3, -8.5). With no camera the object lands at (0, 0, 1.5).
    const TE::Vector3 at = popup_spawner::Alive(camera) ? camera->get_transform()->get_position() : TE::Vector3{};
    object->get_transform()->set_position(TE::Vector3{at.x, at.y, at.z + kCameraDistance});
    // Sent last, so the receiver finds the object already named and placed. The callers attach
    // callbacks only after this returns.
    object->SendMessage(rt::StringNew(kSetupMessage), argument);
    return object;
}

TE::GameObject* PopupSpawner::ShowDialog(rt::String* name, rt::Object* argument, DialogNotification* closed)
{
    // A hit returns before the argument and the callback are used, so repeated calls for one name
    // neither set the dialog up again nor add the callback twice.
    if (TE::GameObject* existing = TE::GameObject::Find(name); popup_spawner::Alive(existing))
        return existing;
    TE::GameObject* object = Spawn(kDialogPath, name, argument);
    // The callback is optional, and an object without a dialog component is still returned, just
    // with nothing attached.
    if (closed != nullptr)
        if (auto* dialog = object->GetComponent<DialogWindow>(); popup_spawner::Alive(dialog))
            dialog->add_Closed(closed);
    return object;
}

// Kind 3 passes both tests: the child is hidden first, then the message goes out. Kind 2 only
// sends the message, and other kinds leave the object as it is.
void PopupSpawner::ApplyKind(TE::GameObject* object, int32_t kind)
{
    if (kind == 3)
        HideOptionalChild(object);
    if (kind == 2 || kind == 3)
        object->SendMessage(rt::StringNew(kSecondMessage));
}

TE::GameObject* PopupSpawner::ShowPopup(int32_t kind, rt::String* name, rt::Object* argument,
                                        DialogNotification* first, DialogNotification* second)
{
    if (TE::GameObject* existing = TE::GameObject::Find(name); popup_spawner::Alive(existing))
    {
        // Activated before ApplyKind, so the message it may send goes to an active object. The
        // argument and both callbacks are not applied on this path.
        existing->SetActive(true);
        ApplyKind(existing, kind);
        return existing;
    }
    TE::GameObject* object = Spawn(kPopupPath, name, argument);
    // Comes after Spawn, so the second message follows the setup message.
    ApplyKind(object, kind);
    if (auto* popup = object->GetComponent<PopupDialog>(); popup_spawner::Alive(popup))
    {
        if (first != nullptr)
            popup->add_FirstCallback(first);
        if (second != nullptr)
            popup->add_SecondCallback(second);
    }
    return object;
}

// A dead object or a missing child is passed over quietly, so prefabs without the optional child
// can be given here too.
void PopupSpawner::HideOptionalChild(TE::GameObject* object)
{
    if (!popup_spawner::Alive(object))
        return;
    if (TE::Transform* child = object->get_transform()->Find(rt::StringNew(kOptionalChildName));
        popup_spawner::Alive(child))
        child->get_gameObject()->SetActive(false);
}

// The set is fixed by the first call: text meshes added below the object later are not picked up.
void LabelGroup::CacheTextMeshes()
{
    if (m_cached)
        return;
    m_cached = true;
    rt::Array<TE::Component*>* found = get_gameObject()->GetComponentsInChildren(TE::TypeOf<TE::TextMesh>());
    // A null result counts as zero, so the cache becomes an empty array and SetText can loop over
    // it without a null test.
    const int32_t count = found != nullptr ? found->Length() : 0;
    m_textMeshes = rt::NewArray<TE::TextMesh*>(count);
    for (int32_t i = 0; i < count; ++i)
        (*m_textMeshes)[i] = rt::As<TE::TextMesh>((*found)[i]);
}

void LabelGroup::SetText(rt::String* text)
{
    CacheTextMeshes();
    // The cache can outlive its meshes, hence the test of each one before writing.
    for (int32_t i = 0; i < m_textMeshes->Length(); ++i)
        if (TE::TextMesh* mesh = (*m_textMeshes)[i]; popup_spawner::Alive(mesh))
            mesh->set_text(text);
}

// The flag is inverted on the way to the engine: SetHidden(true) calls SetActive(false).
void LabelGroup::SetHidden(bool hidden)
{
    if (popup_spawner::Alive(m_toggledObject))
        m_toggledObject->SetActive(!hidden);
}

SpriteAtlasData* LabelGroup::GetStateSprite(bool flag)
{
    if (!popup_spawner::Alive(m_spriteAtlas))
        return nullptr;
    return m_spriteAtlas->TryGet(rt::StringNew(flag ? kOnSprite : kOffSprite));
}

// Starts a new list each time, so a second call replaces the record instead of appending to it.
// Called when no children are left, it records nothing, and Rebuild then places no copies from it.
void TemplateChildren::RecordPositions()
{
    TE::Transform* own = get_transform();
    m_positions = rt::NewObject<rt::List<TE::Vector3>>();
    for (int32_t i = 0; i < own->get_childCount(); ++i)
        m_positions->Add(own->GetChild(i)->get_localPosition());
}

void TemplateChildren::Rebuild()
{
    if (!popup_spawner::Alive(m_template))
        return;
    TE::Transform* own = get_transform();
    TE::Transform* source = m_template->get_transform();
    const int32_t count = source->get_childCount();
    // Only the counts are compared, not the contents. Existing children are kept: 2 here and 3 in
    // the template end as 5, while calling DestroyChildren first ends with 3.
    if (own->get_childCount() == count)
        return;
    // All or nothing: with 4 positions for 5 template children none is used, which also keeps
    // get_Item within the list.
    const bool placed = m_positions != nullptr && m_positions->get_Count() >= count;
    for (int32_t i = 0; i < count; ++i)
    {
        auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(source->GetChild(i)->get_gameObject()));
        // A skipped copy does not shift the rest, since positions go by the template child's
        // index.
        if (!popup_spawner::Alive(copy))
            continue;
        // The parent is set first because the local position below is relative to it.
        copy->get_transform()->set_parent(own);
        if (placed)
            copy->get_transform()->set_localPosition(m_positions->get_Item(i));
    }
}

// Runs backwards because each child leaves the list at once and the later ones move down; counting
// up would skip every second child. The immediate removal also lets Rebuild see a child count of
// zero straight afterwards.
void TemplateChildren::DestroyChildren()
{
    TE::Transform* own = get_transform();
    for (int32_t i = own->get_childCount() - 1; i >= 0; --i)
        TE::Object::DestroyImmediate(own->GetChild(i)->get_gameObject());
}

void PopupSpawner::RegisterClass(rt::Image* image)
{
    using P = PopupSpawner;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<P>(image, game::kGameNamespace, "PopupSpawner", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(P, ShowDialog, S)
        .TORVO_RT_METHOD(P, ShowPopup, S)
        .TORVO_RT_METHOD(P, HideOptionalChild, S);
}

void PopupDialog::RegisterClass(rt::Image* image)
{
    using D = PopupDialog;
    rt::ClassBuilder<D, TE::MonoBehaviour>(image, game::kGameNamespace, "PopupDialog",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_firstCallback, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(D, m_secondCallback, rt::FieldAttr::Private)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, add_FirstCallback)
        .TORVO_RT_METHOD(D, remove_FirstCallback)
        .TORVO_RT_METHOD(D, add_SecondCallback)
        .TORVO_RT_METHOD(D, remove_SecondCallback)
        .TORVO_RT_METHOD(D, ChooseFirst)
        .TORVO_RT_METHOD(D, ChooseSecond);
}

void LabelGroup::RegisterClass(rt::Image* image)
{
    using L = LabelGroup;
    // The cache and its flag are not serialized: a stored flag that came back true would make
    // CacheTextMeshes return without collecting anything.
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "LabelGroup",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_toggledObject, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_spriteAtlas, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_textMeshes, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(L, m_cached, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, CacheTextMeshes)
        .TORVO_RT_METHOD(L, SetText)
        .TORVO_RT_METHOD(L, SetHidden)
        .TORVO_RT_METHOD(L, GetStateSprite);
}

void TemplateChildren::RegisterClass(rt::Image* image)
{
    using T = TemplateChildren;
    rt::ClassBuilder<T, GameBehaviour>(image, game::kGameNamespace, "TemplateChildren",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_template, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_positions, rt::FieldAttr::Public)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Awake)
        .TORVO_RT_METHOD(T, RecordPositions)
        .TORVO_RT_METHOD(T, Rebuild)
        .TORVO_RT_METHOD(T, DestroyChildren);
}
