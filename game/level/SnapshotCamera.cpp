#include "game/level/SnapshotCamera.h"

#include "game/core/GameConstants.h"
#include "game/services/CameraRoll.h"
#include "platform/runtime/ClassBuilder.h"

void SnapshotCamera::Awake()
{
    set_enabled(false);
}

void SnapshotCamera::OnEnable()
{
    m_snapshotTaken = nullptr;
}

void SnapshotCamera::SaveToPhotoLibrary()
{
    // The photo plug-in does not read its text.
    CameraRollSaveSnapshot(kPhotoText);
}

void SnapshotCamera::Update()
{
    SaveToPhotoLibrary();
    ++m_takenCount;
    SnapshotTakenHandler* handlers = m_snapshotTaken;
    m_snapshotTaken = nullptr;
    set_enabled(false);
    if (handlers != nullptr)
        handlers->Invoke();
}

void SnapshotCamera::RegisterClass(rt::Image* image)
{
    using S = SnapshotCamera;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::RegisterDelegate<SnapshotTakenHandler>(image, game::kGameNamespace, "SnapshotTakenHandler");
    rt::ClassBuilder<S, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "SnapshotCamera",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_snapshotTaken", &S::m_snapshotTaken, P)
        .field("m_takenCount", &S::m_takenCount, P)
        .constructor<&S::Ctor>()
        .method<&S::Awake>("Awake")
        .method<&S::OnEnable>("OnEnable")
        .method<&S::Update>("Update")
        .method<&S::SaveToPhotoLibrary>("SaveToPhotoLibrary", rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&S::add_SnapshotTaken>("add_SnapshotTaken")
        .method<&S::remove_SnapshotTaken>("remove_SnapshotTaken")
        .method<&S::get_TakenCount>("get_TakenCount");
}
