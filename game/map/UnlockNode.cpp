/*
 * Switches a map node between its two looks and plays the reveal of a part. Looks change through
 * the enabled flags of renderers and colliders, not by deactivating objects. Awake has to run
 * first, since it finds the groups that the show and hide methods and RevealPart work on.
 * RevealPart fills the after group and starts two countdowns; Update runs them down and records
 * how far the animation has come, and OnEnable resumes from that record. Lookups go through Live,
 * so a node lacking a piece skips that piece's effect.
 */
#include "game/map/UnlockNode.h"

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/level/ResourceIndexer.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace unlock_node
{
// The one test for a usable engine object. Update applies it after a plain null test, because a
// kept reference can be non-null and still fail here.
bool Live(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// A missing parent gives null instead of a failure, so lookups can be chained: without the reveal
// holder, RevealPart simply gets null for all three pieces.
TE::GameObject* ChildObject(TE::GameObject* parent, const char* name)
{
    if (!Live(parent))
        return nullptr;
    TE::Transform* child = parent->get_transform()->Find(rt::StringNew(name));
    return Live(child) ? child->get_gameObject() : nullptr;
}

// The clone of the prefab under the parent at the local position and uniform scale, its material chosen.
TE::GameObject* PlaceCopy(TE::GameObject* prefab, TE::Transform* parent, TE::Vector3 position, float scale)
{
    auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    if (!Live(copy))
        return nullptr;
    // Only a renderer on the copy's own object is changed, not those of its children. When no
    // alternate material is available the copy keeps the one from its prefab.
    if (auto* renderer = copy->GetComponent<TE::Renderer>(); Live(renderer))
        if (TE::Material* material = UnlockNode::RevealMaterial(renderer); Live(material))
            renderer->set_material(material);
    TE::Transform* t = copy->get_transform();
    // The parent comes first: position and scale are local values, and writing them afterwards
    // makes them hold in the new parent's space.
    t->set_parent(parent);
    t->set_localPosition(position);
    t->set_localScale(TE::Vector3{scale, scale, scale});
    return copy;
}
} // namespace unlock_node

using unlock_node::ChildObject;
using unlock_node::Live;

// Both groups start switched off, so the node shows neither look until ShowBefore or ShowAfter is
// called. A node may lack the before group; m_beforeGroup is then left as it was.
void UnlockNode::Awake()
{
    TE::GameObject* self = get_gameObject();
    if (TE::GameObject* before = ChildObject(self, kBeforeGroupName))
    {
        m_beforeGroup = before;
        SetGroupEnabled(m_beforeGroup, false);
    }
    m_afterGroup = ChildObject(self, kAfterGroupName);
    SetGroupEnabled(m_afterGroup, false);
}

// Walks the tree depth first and gives each object the same state. Earlier differences between the
// objects are not remembered: switching the after group on also turns on the cover's renderer that
// step one of the reveal had hidden.
void UnlockNode::SetGroupEnabled(TE::GameObject* group, bool enabled)
{
    if (!Live(group))
        return;
    if (auto* renderer = group->GetComponent<TE::Renderer>(); Live(renderer))
        renderer->set_enabled(enabled);
    if (auto* collider = group->GetComponent<TE::Collider>(); Live(collider))
        collider->set_enabled(enabled);
    TE::Transform* t = group->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        SetGroupEnabled(t->GetChild(i)->get_gameObject(), enabled);
}

bool UnlockNode::HasBeforeGroup()
{
    return Live(m_beforeGroup);
}

// On a node without a before group this leaves nothing of either group visible; HasBeforeGroup
// lets a caller ask first.
void UnlockNode::ShowBefore()
{
    SetGroupEnabled(m_afterGroup, false);
    SetGroupEnabled(m_beforeGroup, true);
}

void UnlockNode::ShowAfter()
{
    if (HasBeforeGroup())
        SetGroupEnabled(m_beforeGroup, false);
    SetGroupEnabled(m_afterGroup, true);
}

void UnlockNode::HideAll()
{
    SetGroupEnabled(m_afterGroup, false);
    if (HasBeforeGroup())
        SetGroupEnabled(m_beforeGroup, false);
}

// Works from the name of the renderer's shared material. "RevealGlow" gives index 1 and "Metal"
// index 0, as does a missing renderer or material. If the list has just one entry, index 1 is past
// its end and the result is null, which PlaceCopy takes as "keep the material".
TE::Material* UnlockNode::RevealMaterial(TE::Renderer* renderer)
{
    TE::Material* shared = Live(renderer) ? renderer->get_sharedMaterial() : nullptr;
    rt::String* name = Live(shared) ? shared->get_name() : nullptr;
    const bool alternate = name != nullptr && rt::StringStartsWith(name, rt::StringNew(kAlternateMaterialPrefix),
                                                                   rt::StringComparison::CurrentCulture);
    ResourceIndexer* indexer = ResourceIndexer::get_Instance();
    rt::List<TE::Material*>* materials = Live(indexer) ? indexer->get_AlternateMaterials() : nullptr;
    const int32_t index = alternate ? 1 : 0;
    return materials != nullptr && index < materials->get_Count() ? materials->get_Item(index) : nullptr;
}

// Finds the pieces, places the copies under the stage and starts both countdowns; the timed
// effects themselves happen in Update. Each call places a further set of copies and starts the
// countdowns afresh.
void UnlockNode::RevealPart(int32_t partType)
{
    rt::Frame frame;
    TE::GameObject* holder = ChildObject(m_afterGroup, kRevealHolderName);
    m_revealRoot = ChildObject(holder, kRevealRootName);
    m_hiddenPiece = ChildObject(holder, kHiddenPieceName);
    m_burst = ChildObject(holder, kBurstName);
    TE::Transform* root = Live(m_revealRoot) ? m_revealRoot->get_transform() : nullptr;
    // The prefab is tested in the loop condition, so without one no copy is made. The copies share
    // one position and scale.
    for (int32_t i = 0; i < kDecorationCopies && Live(m_decorationPrefab); ++i)
        unlock_node::PlaceCopy(m_decorationPrefab, root, TE::Vector3{0.0f, 0.0f, kDecorationDepth}, kDecorationScale);
    // The part's picture: the first child of its prefab, as the part picker shows it.
    GameData* data = Data();
    // A part type without a prefab, or a prefab without children, only loses the picture; the
    // countdowns below still start.
    BasePart* part = Live(data) ? data->GetPartPrefab(partType) : nullptr;
    TE::Transform* partTransform = Live(part) ? part->get_transform() : nullptr;
    if (Live(partTransform) && partTransform->get_childCount() > 0)
        unlock_node::PlaceCopy(partTransform->GetChild(0)->get_gameObject(), root, TE::Vector3{0.0f, 0.0f, 0.0f},
                               kPictureScale);
    // Both countdowns start now and run side by side, so the burst follows the animation by 3.8 -
    // 2.8 = 1 second.
    m_stepOneRunning = true;
    m_stepOneTime = kStepOneSeconds;
    m_stepTwoRunning = true;
    m_stepTwoTime = kStepTwoSeconds;
}

void UnlockNode::Update()
{
    const float dt = TE::Time::get_deltaTime();
    if (m_stepOneRunning)
    {
        m_stepOneTime -= dt;
        // Frames of 0.5 s take 2.8 down to 0.3 after five and to -0.2 after the sixth, which fires
        // the step. Clearing the flag makes it fire once. A single frame of 4 s fires both steps,
        // this one first.
        if (m_stepOneTime <= 0.0f)
        {
            m_stepOneRunning = false;
            if (Live(m_revealRoot))
            {
                GameData* data = Data();
                // The sound object serves as the holder of a clip: its source is read for the
                // clip, and the audio manager does the playing.
                TE::GameObject* sound = Live(data) ? data->m_wheelPartRevealSound : nullptr;
                auto* source = Live(sound) ? sound->GetComponent<TE::AudioSource>() : nullptr;
                if (Live(source) && GameAudioManager::IsInstantiated())
                    GameAudioManager::get_Instance()->Play(source->get_clip());
                if (auto* animation = m_revealRoot->GetComponent<TE::Animation>(); Live(animation))
                {
                    animation->Play();
                    m_playingAnimation = animation;
                }
            }
            // Outside the stage's test, so the cover goes away even when there is no stage to
            // animate.
            if (Live(m_hiddenPiece))
                if (auto* renderer = m_hiddenPiece->GetComponent<TE::Renderer>(); Live(renderer))
                    renderer->set_enabled(false);
        }
    }
    if (m_stepTwoRunning)
    {
        m_stepTwoTime -= dt;
        if (m_stepTwoTime <= 0.0f)
        {
            m_stepTwoRunning = false;
            if (Live(m_burst))
                if (auto* particles = m_burst->GetComponent<TE::ParticleSystem>(); Live(particles))
                    particles->Play();
        }
    }
    // Records the position in each frame of the animation, as there is no later chance once the
    // node is deactivated. Dropping the reference when the animation ends keeps OnEnable from
    // starting a finished reveal again.
    if (m_playingAnimation != nullptr)
    {
        if (!Live(m_playingAnimation) || !m_playingAnimation->get_isPlaying())
            m_playingAnimation = nullptr;
        else if (TE::AnimationState* state = PlayingState())
            m_animationTime = state->get_time();
    }
}

void UnlockNode::OnEnable()
{
    if (!Live(m_playingAnimation))
        return;
    // The time is set after Play so that the recorded position, not the one Play starts from, is
    // what counts.
    m_playingAnimation->Play();
    if (TE::AnimationState* state = PlayingState())
        state->set_time(m_animationTime);
}

GameData* UnlockNode::Data()
{
    return Live(m_gameData) ? m_gameData : rt::As<GameData>(get_GameData());
}

// Needs a live m_playingAnimation; both callers test it beforehand. They also accept null, which
// leaves the time untouched.
TE::AnimationState* UnlockNode::PlayingState()
{
    TE::AnimationClip* clip = m_playingAnimation->get_clip();
    return Live(clip) ? m_playingAnimation->get_Item(clip->get_name()) : nullptr;
}

// The two public fields are inputs this class only reads; the private ones hold what Awake,
// RevealPart and Update work out. RevealMaterial, Data and PlayingState are not registered and
// serve C++ callers alone.
void UnlockNode::RegisterClass(rt::Image* image)
{
    using U = UnlockNode;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t Priv = rt::FieldAttr::Private;
    rt::ClassBuilder<U, GameBehaviour>(image, game::kGameNamespace, "UnlockNode",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(U, m_gameData, Pub)
        .TORVO_RT_FIELD(U, m_decorationPrefab, Pub)
        .TORVO_RT_FIELD(U, m_beforeGroup, Priv)
        .TORVO_RT_FIELD(U, m_afterGroup, Priv)
        .TORVO_RT_FIELD(U, m_revealRoot, Priv)
        .TORVO_RT_FIELD(U, m_hiddenPiece, Priv)
        .TORVO_RT_FIELD(U, m_burst, Priv)
        .TORVO_RT_FIELD(U, m_stepOneRunning, Priv)
        .TORVO_RT_FIELD(U, m_stepOneTime, Priv)
        .TORVO_RT_FIELD(U, m_stepTwoRunning, Priv)
        .TORVO_RT_FIELD(U, m_stepTwoTime, Priv)
        .TORVO_RT_FIELD(U, m_playingAnimation, Priv)
        .TORVO_RT_FIELD(U, m_animationTime, Priv)
        .constructor<&U::Ctor>()
        .TORVO_RT_METHOD(U, Awake)
        .TORVO_RT_METHOD(U, HasBeforeGroup)
        .TORVO_RT_METHOD(U, ShowBefore)
        .TORVO_RT_METHOD(U, ShowAfter)
        .TORVO_RT_METHOD(U, HideAll)
        .TORVO_RT_METHOD(U, RevealPart)
        .TORVO_RT_METHOD(U, Update)
        .TORVO_RT_METHOD(U, OnEnable)
        .TORVO_RT_METHOD(U, SetGroupEnabled, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
