/*
 * Moves a content object up and down, one position per frame. Start sets the first position and
 * the reference height; Update then works out the bounds, applies at most one of drag, axis or
 * coasting, adds the automatic drift and writes the result to the transform. Dragging feeds
 * AddSample, which turns recent movements into the velocity that Coast spends and reduces once the
 * finger is up. Start has to run before Update, since the upper bound uses the reference height.
 * The continue handler is separate and works through the session and a stored flag.
 */
#include "game/liveops/DragScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/GameTags.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/GameSession.h"
#include "game/services/InputLockRegistry.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/ui/GameData.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/SpriteSize.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
float ContentHeight(TE::GameObject* content)
{
    SpriteSize* size = TE::Object::RtIsNull(content) ? nullptr : content->GetComponent<SpriteSize>();
    return TE::Object::RtIsNull(size) ? 0.0f : size->get_Height();
}

float Length(TE::Vector3 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

void DragScrollView::Ctor()
{
    MonoBehaviour::Ctor();
    m_samples = rt::NewObject<rt::List<DragSample*>>();
}

void DragScrollView::Start()
{
    m_autoScroll = true;
    // For a height of 40 the start is -20 - 10 + 3 = -27, below the -10 that LowerY has as its
    // fixed bound, so the content enters from underneath.
    m_position = TE::Vector3{0.0f, -0.5f * ContentHeight(m_content) - 10.0f + 3.0f, 0.0f};
    ScreenRelativeSprite* sprite =
        TE::Object::RtIsNull(m_reference) ? nullptr : m_reference->GetComponent<ScreenRelativeSprite>();
    // Without the reference sprite the height is 0 and MaxY loses its first term: with a content
    // height of 40 it then gives 10.
    m_referenceHeight = TE::Object::RtIsNull(sprite) ? 0.0f : sprite->GetWorldSize().y;
}

float DragScrollView::AspectScale(int32_t width, int32_t height)
{
    const float aspect = height == 0 ? 1.0f : static_cast<float>(width) / static_cast<float>(height);
    return aspect / 1.3333334f;
}

float DragScrollView::LowerY(float contentHeight, float y)
{
    // While the view is still under the fixed bound, its own y is the bound, so it may rise but
    // not sink, and it does not jump. For a height of 40, y = -27 gives -27 and y = 5 gives -10.
    return std::min(10.0f - 0.5f * contentHeight, y);
}

float DragScrollView::Coast(float deltaTime)
{
    const float step = deltaTime * m_velocity.y;
    // The exponent counts sixtieths of a second, so the decay does not depend on the frame rate:
    // one frame of 1/30 s multiplies by 0.925 squared, about 0.856, just as two frames of 1/60 s
    // do.
    const float decay = std::pow(0.925f, deltaTime / 0.016666668f);
    m_velocity = TE::Vector3{m_velocity.x * decay, m_velocity.y * decay, m_velocity.z * decay};
    return step;
}

void DragScrollView::AddSample(float dx, float dy, float dz)
{
    const float now = TE::Time::get_time();
    // Samples older than a tenth of a second go first, so the velocity reflects the end of the
    // drag. A finger held still keeps adding zero movements, and once these have pushed the
    // earlier ones out the velocity is zero and the release does not coast.
    while (m_samples->get_Count() > 0 && m_samples->get_Item(0)->m_time < now - 0.1f)
        m_samples->RemoveAt(0);
    auto* sample = rt::NewObject<DragSample>();
    sample->m_time = now;
    sample->m_dx = dx;
    sample->m_dy = dy;
    sample->m_dz = dz;
    m_samples->Add(sample);
    TE::Vector3 sum{};
    for (int32_t i = 0; i < m_samples->get_Count(); ++i)
    {
        sum.x += m_samples->get_Item(i)->m_dx;
        sum.y += m_samples->get_Item(i)->m_dy;
        sum.z += m_samples->get_Item(i)->m_dz;
    }
    // The list holds at least the new sample, so both ends exist. Movements of 0.1, 0.1 and 0.2 at
    // times 1.00, 1.04 and 1.08 sum to 0.4 over 0.08 s, a velocity of 5. A single sample has no
    // span, and its plain movement is taken instead of a division by zero.
    const float span = m_samples->get_Item(m_samples->get_Count() - 1)->m_time - m_samples->get_Item(0)->m_time;
    m_velocity = span > 0.0f ? TE::Vector3{sum.x / span, sum.y / span, sum.z / span} : sum;
}

void DragScrollView::Update()
{
    const float k = AspectScale(TE::Screen::get_width(), TE::Screen::get_height());
    TE::Transform* content = TE::Deref(m_content)->get_transform();
    content->set_localScale(TE::Vector3{k, k, k});
    const float height = ContentHeight(m_content);
    TE::GameObject* cameraObject = game::FindTagged(kCameraTag);
    TE::Camera* camera = TE::Object::RtIsNull(cameraObject) ? nullptr : cameraObject->GetComponent<TE::Camera>();
    InputLockRegistry* registry = InputLockRegistry::get_Instance();
    PointerRecord* input = registry != nullptr ? registry->GetActiveTarget() : nullptr;
    const float maxY = MaxY(k, height);
    float y = m_position.y;
    const float lower = LowerY(height, y);
    const float dt = TE::Time::get_deltaTime();
    // Tested before the press below, so a press reported in the same frame switches the drift off
    // again.
    if (input != nullptr && input->doubleTap)
        m_autoScroll = true;
    auto worldPoint = [&](PointerRecord* p)
    {
        return TE::Object::RtIsNull(camera) ? TE::Vector3{p->position.x, p->position.y, 0}
                                            : camera->ScreenToWorldPoint(TE::Vector3{p->position.x, p->position.y, 0});
    };
    if (input != nullptr && input->wentDown)
    {
        m_autoScroll = false;
        // A press only records the point; movement starts with the next held frame, measured from
        // here.
        m_lastPoint = worldPoint(input);
    }
    else
    {
        // A held finger wins over the axis, and the axis over coasting, so the velocity does not
        // decay in a frame that the axis moves.
        if (input != nullptr && input->held)
        {
            const TE::Vector3 p = worldPoint(input);
            const TE::Vector3 d{p.x - m_lastPoint.x, p.y - m_lastPoint.y, p.z - m_lastPoint.z};
            AddSample(d.x, d.y, d.z);
            m_lastPoint = p;
            y = TE::Mathf::Clamp(y + d.y, lower, maxY);
        }
        else if (const float a = TE::Input::GetAxis(RT_STR(kAxis)); a != 0.0f)
            y = TE::Mathf::Clamp(y - 20.0f * a, lower, maxY);
        else if (Length(m_velocity) > 0.01f)
            y = TE::Mathf::Clamp(y + Coast(dt), lower, maxY);
    }
    if (m_autoScroll)
        y = std::min(y + 2.0f * dt, maxY);
    m_position.y = y;
    content->set_position(m_position);
}

void DragScrollView::OnContinuePressed()
{
    GameSession* session = GameSession::get_Instance();
    if (TE::Object::RtIsNull(session))
        return;
    // Built once, so the flag tested below and the flag set at the end share one key.
    rt::String* key = rt::StringConcat(session->GetMode4TextOrRandom(), RT_STR(kContinueSuffix));
    if (m_mode == 1)
        session->LoadFixedScene(true);
    else if (m_mode == 0)
    {
        if (GameProgress::GetInt(key, 0, kLocalStore, nullptr) == 1)
        {
            if (!rt::StringIsNullOrEmpty(session->get_ReturnScene()))
                session->LoadNamedScene(session->get_ReturnScene(), true);
        }
        else
        {
            // Episode 0 of the session: its index and name stored, the level scene loads in mode 4.
            GameData* data = session->get_GameData();
            rt::List<EpisodeRecord*>* episodes = TE::Object::RtIsNull(data) ? nullptr : data->get_Episodes();
            EpisodeRecord* episode = episodes != nullptr && episodes->get_Count() > 0 ? episodes->get_Item(0) : nullptr;
            if (TE::Object::RtIsNull(episode) || TE::Object::RtIsNull(SceneLoader::get_Instance()))
                TE::Debug::LogWarning(RT_STR("DragScrollView: no episode 0 to continue to."));
            else
            {
                session->m_episodeIndex = 0;
                session->m_currentLevelName = episode->m_name;
                SceneLoader::get_Instance()->LoadScene(rt::StringNew(game::kSceneLevel), 4, true, true);
            }
        }
    }
    // Set after the test above, so the first press with this key still reads the default 0.
    // Without a session the method has already returned and nothing is marked.
    GameProgress::SetInt(key, 1, kLocalStore);
}

void DragScrollView::RegisterClass(rt::Image* image)
{
    using D = DragScrollView;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<DragSample>(image, game::kGameNamespace, "DragSample", rt::TypeAttr::Public)
        .field("time", &DragSample::m_time, rt::FieldAttr::Public)
        .field("dx", &DragSample::m_dx, rt::FieldAttr::Public)
        .field("dy", &DragSample::m_dy, rt::FieldAttr::Public)
        .field("dz", &DragSample::m_dz, rt::FieldAttr::Public);
    rt::ClassBuilder<D, TE::MonoBehaviour>(image, game::kGameNamespace, "DragScrollView", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(D, m_mode, P)
        .TORVO_RT_FIELD(D, m_reference, P)
        .TORVO_RT_FIELD(D, m_content, P)
        .TORVO_RT_FIELD(D, m_position, Priv)
        .TORVO_RT_FIELD(D, m_autoScroll, Priv)
        .TORVO_RT_FIELD(D, m_lastPoint, Priv)
        .TORVO_RT_FIELD(D, m_samples, Priv)
        .TORVO_RT_FIELD(D, m_velocity, Priv)
        .TORVO_RT_FIELD(D, m_referenceHeight, Priv)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Start)
        .TORVO_RT_METHOD(D, Update)
        .TORVO_RT_METHOD(D, AddSample)
        .TORVO_RT_METHOD(D, OnContinuePressed);
}
