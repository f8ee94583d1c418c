#include "game/level/LevelPropDirector.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void LevelPropDirector::OnDestroy()
{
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
    if (TorvoEngine::Object::op_Implicit(this))
        BuildNow();
}

void LevelPropDirector::RegisterClass(rt::Image* image)
{
    PropMeshBatcher::RegisterClass(image);
    using D = LevelPropDirector;
    rt::ClassBuilder<D, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "LevelPropDirector",
                                                    rt::TypeAttr::Public)
        .staticField("s_instance", &D::s_instance, rt::FieldAttr::Private)
        .field("m_mode", &D::m_mode, rt::FieldAttr::Public)
        .field("m_batcher", &D::m_batcher, rt::FieldAttr::Public)
        .constructor<&D::Ctor>()
        .method<&D::Awake>("Awake")
        .method<&D::OnDestroy>("OnDestroy")
        .method<&D::get_Instance>("get_Instance", rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&D::get_Mode>("get_Mode")
        .method<&D::ToggleMode>("ToggleMode")
        .method<&D::RebuildProps>("RebuildProps")
        .method<&D::BuildNow>("BuildNow")
        .method<&D::RebuildLater>("RebuildLater");
}
