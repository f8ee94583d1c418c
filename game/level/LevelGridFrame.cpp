/*
 * Builds the frame in one pass of SetUp: backdrop, view with its camera, then the outline, each
 * made from a resource loaded by path. The pass reads the level's grid size and construction
 * position, so the grid has to be set before it runs. A missing backdrop is passed over, while a
 * missing view, camera or outline ends the pass there.
 */
#include "game/level/LevelGridFrame.h"

#include <algorithm>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
TE::GameObject* LoadResource(const char* path)
{
    return rt::As<TE::GameObject>(TE::Resources::Load(rt::StringNew(path)));
}

TE::GameObject* InstantiateResource(const char* path)
{
    // Null comes back both for a missing resource and for a failed copy, so callers have one thing
    // to test.
    TE::GameObject* prefab = LoadResource(path);
    if (!TE::Object::op_Implicit(prefab))
        return nullptr;
    auto* instance = rt::As<TE::GameObject>(TE::Object::Instantiate(static_cast<TE::Object*>(prefab)));
    return TE::Object::op_Implicit(instance) ? instance : nullptr;
}
} // namespace

void GridFrameOutline::Ctor()
{
    MonoBehaviour::Ctor();
    m_visible = true;
    m_autoSize = true;
}

void LevelGridFrame::Ctor()
{
    GameBehaviour::Ctor();
}

void LevelGridFrame::SetUp(LevelManager* level)
{
    m_levelManager = level;
    TE::MonoBehaviour* controller = GameBehaviour::get_GlobalController();
    const bool hasController = TE::Object::op_Implicit(controller);
    m_backdrop = InstantiateResource(kBackdropResource);
    if (m_backdrop != nullptr && hasController)
    {
        // The parent comes first, because the local position is measured from it. Without a
        // controller the backdrop stays where it was created.
        m_backdrop->get_transform()->set_parent(controller->get_transform());
        m_backdrop->get_transform()->set_localPosition(TE::Vector3::get_forward() * kBackdropDepth);
    }
    // Loaded but not copied yet: the copy is made once the view's camera has been found.
    m_outlinePrefab = LoadResource(kOutlineResource);
    m_view = InstantiateResource(kViewResource);
    if (m_view == nullptr)
    {
        m_done = true;
        return;
    }
    const TE::Vector3 origin =
        hasController ? controller->get_transform()->get_position() : TE::Vector3{0.0f, 0.0f, 0.0f};
    m_view->get_transform()->set_position(origin + TE::Vector3::get_forward());
    m_viewCamera = m_view->GetComponent<TE::Camera>();
    if (!TE::Object::op_Implicit(m_viewCamera))
        return;
    if (!TE::Object::op_Implicit(m_outlinePrefab))
        return;
    m_outline = rt::As<TE::GameObject>(TE::Object::Instantiate(static_cast<TE::Object*>(m_outlinePrefab)));
    if (!TE::Object::op_Implicit(m_outline))
        return;
    if (auto* outline = m_outline->GetComponent<GridFrameOutline>(); TE::Object::op_Implicit(outline))
    {
        // Half the larger side plus a margin of 1: a grid 7 wide and 4 high gives 7 * 0.5 + 1 =
        // 4.5. The outline starts with automatic sizing on, so it is turned off for this value to
        // hold.
        outline->m_size = static_cast<float>(std::max(level->m_gridWidth, level->m_gridRows)) * 0.5f + 1.0f;
        outline->m_autoSize = false;
    }
    m_outline->set_name(rt::StringNew(kOutlineName));
    // Row 0 is centred on the construction position, so the middle of 4 rows lies 4 * 0.5 - 0.5 =
    // 1.5 above it.
    TE::Vector3 at = level->m_constructionPosition +
                     TE::Vector3::get_up() * (0.5f * static_cast<float>(level->m_gridRows)) -
                     TE::Vector3::get_up() * 0.5f;
    // Cells are centred on whole columns: 5 columns from -2 to 2 have their middle at 0, 4 columns
    // from -1 to 2 have it at 0.5.
    if (level->m_gridWidth % 2 == 0)
        at = at + TE::Vector3::get_right() * 0.5f;
    m_outline->get_transform()->set_position(at);
    m_done = true;
}

void GridFrameOutline::RegisterClass(rt::Image* image)
{
    using O = GridFrameOutline;
    rt::ClassBuilder<O, TE::MonoBehaviour>(image, game::kGameNamespace, "GridFrameOutline",
                                           rt::TypeAttr::Public)
        .constructor<&O::Ctor>()
        .TORVO_RT_FIELD(O, m_size, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(O, m_visible, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(O, m_autoSize, rt::FieldAttr::Public);
}

void LevelGridFrame::RegisterClass(rt::Image* image)
{
    using F = LevelGridFrame;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<F, GameBehaviour>(image, game::kGameNamespace, "LevelGridFrame", rt::TypeAttr::Public)
        .constructor<&F::Ctor>()
        .TORVO_RT_FIELD(F, m_levelManager, P)
        .TORVO_RT_FIELD(F, m_backdrop, P)
        .TORVO_RT_FIELD(F, m_outlinePrefab, P)
        .TORVO_RT_FIELD(F, m_view, P)
        .TORVO_RT_FIELD(F, m_viewCamera, P)
        .TORVO_RT_FIELD(F, m_outline, P)
        .TORVO_RT_FIELD(F, m_done, P)
        .TORVO_RT_METHOD(F, SetUp);
}
