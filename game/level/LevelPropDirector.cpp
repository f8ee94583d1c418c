/*
 * A rebuild request runs at once or waits in a coroutine, and both ways end in BuildNow, which
 * looks for a batcher when needed and remembers it. The scene's director is held in one static
 * pointer, set on waking and tested again at each lookup.
 */
#include "game/level/LevelPropDirector.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void LevelPropDirector::OnDestroy()
{
    // A director clears the pointer just when it holds it: if B woke after A, destroying A leaves
    // B registered.
    if (s_instance == this)
        s_instance = nullptr;
}

LevelPropDirector* LevelPropDirector::get_Instance()
{
    return TorvoEngine::Object::op_Implicit(s_instance) ? s_instance : nullptr;
}

void LevelPropDirector::RebuildProps(bool deferred)
{
    if (deferred)
        StartCoroutine(RebuildLater());
    else
        BuildNow();
}

void LevelPropDirector::BuildNow()
{
    // Each lookup runs only while the field tests false, so a found batcher is reused and a
    // vanished one is looked up again.
    if (!TorvoEngine::Object::op_Implicit(m_batcher))
        m_batcher = GetComponent<PropMeshBatcher>();
    if (!TorvoEngine::Object::op_Implicit(m_batcher))
        m_batcher = PropMeshBatcher::get_Instance();
    if (TorvoEngine::Object::op_Implicit(m_batcher))
        m_batcher->Build();
}

rt::Iterator LevelPropDirector::RebuildLater()
{
    co_yield nullptr;
    // The director may have been destroyed during the wait, so it is tested before its members are
    // used.
    if (TorvoEngine::Object::op_Implicit(this))
        BuildNow();
}

void LevelPropDirector::RegisterClass(rt::Image* image)
{
    PropMeshBatcher::RegisterClass(image);
    using D = LevelPropDirector;
    rt::ClassBuilder<D, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "LevelPropDirector",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(D, s_instance, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(D, m_mode, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_batcher, rt::FieldAttr::Public)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, OnDestroy)
        .TORVO_RT_METHOD(D, get_Instance, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(D, get_Mode)
        .TORVO_RT_METHOD(D, ToggleMode)
        .TORVO_RT_METHOD(D, RebuildProps)
        .TORVO_RT_METHOD(D, BuildNow)
        .TORVO_RT_METHOD(D, RebuildLater);
}
