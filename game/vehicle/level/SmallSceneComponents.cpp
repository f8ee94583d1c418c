/*
 * Small scene components that each work alone on their own object. One keeps the transform it
 * started with, one writes into its child texts how much more an offer gives for its price than a
 * reference product, one turns its object along the line from the main camera, and one reports an
 * achievement when a bird hits it. The bonus label has the longest path: Awake collects the texts,
 * then Start takes the bonus from GetBonus, which asks GetPrice for both products. The bird report
 * is shared through a static flag by all triggers.
 */
#include "game/vehicle/level/SmallSceneComponents.h"

#include <cstring>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/level/StoreManager.h"
#include "game/level/creatures/Bird.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/StoreOffer.h"
#include "game/ui/TextMeshHelper.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

using namespace TorvoEngine;

// Position and rotation are recorded in world space but the scale is local, so whoever puts them
// back has to use the matching setters.
void InitialTransformRecord::Start()
{
    Transform* own = get_transform();
    m_initialPosition = own->get_position();
    m_initialRotation = own->get_rotation();
    m_initialScale = own->get_localScale();
}

void BundleBonusLabel::Ctor()
{
    m_referenceProduct = 36;
}

void BundleBonusLabel::Awake()
{
    m_texts = GetComponentsInChildren<TextMesh>();
}

// Looks the product up by its store identifier and gives its price as a number. 0 stands for "no
// price": store not ready, no identifier, no matching record or a text that cannot be read.
// GetBonus relies on that value to avoid dividing by zero.
float BundleBonusLabel::GetPrice(int32_t product)
{
    if (!StoreManager::IsInstantiated() || !StoreManager::get_Instance()->get_IsReady())
        return 0.0f;
    StoreManager* store = StoreManager::get_Instance();
    rt::String* id = store->GetProductId(product);
    if (rt::StringLength(id) == 0)
        return 0.0f;
    auto* match = rt::NewObject<ProductIdMatch>();
    match->m_id = id;
    rt::List<StoreProduct*>* products = store->get_Products();
    for (int32_t i = 0; products != nullptr && i < products->get_Count(); ++i)
    {
        StoreProduct* record = products->get_Item(i);
        if (record == nullptr || !rt::StringEquals(record->m_identifier, match->m_id))
            continue;
        // The local price is preferred, and the general one is used when the local text is empty.
        // The first matching record settles the result; later duplicates are not looked at.
        rt::String* text = rt::StringLength(record->m_localPrice) > 0 ? record->m_localPrice : record->m_price;
        try
        {
            return rt::SingleParse(text);
        }
        catch (const rt::ManagedException& e)
        {
            // Only a text that is not a number is turned into "no price". Any other runtime
            // exception is passed on, so that other failures are not hidden.
            if (std::strcmp(rt::ClassGetName(e.GetClass()), "FormatException") != 0)
                throw;
            return 0.0f;
        }
    }
    return 0.0f;
}

float BundleBonusLabel::GetBonus()
{
    StoreOffer* offer = Deref(m_offer);
    // The offer is refreshed first, so that the product read next is its current one.
    offer->Refresh();
    const int32_t p = offer->get_Product();
    StoreManager* store = StoreManager::IsInstantiated() ? StoreManager::get_Instance() : nullptr;
    const float b = store != nullptr ? static_cast<float>(store->GetProductAmount(p)) : 0.0f;
    const float c = store != nullptr ? static_cast<float>(store->GetProductAmount(m_referenceProduct)) : 0.0f;
    const float d = GetPrice(p);
    const float e = GetPrice(m_referenceProduct);
    // One missing amount or price makes the comparison meaningless and would put a zero under a
    // division, so the bonus is 0.
    if (b == 0.0f || c == 0.0f || d == 0.0f || e == 0.0f)
        return 0.0f;
    // Compares amount per price. An offer of 1200 for 10 gives 120 and a reference of 100 for 1
    // gives 100, so the result is 120 / 100 - 1 = 0.2, a fifth more. A worse offer gives a
    // negative number, which is not clamped.
    return (b / d) / (c / e) - 1.0f;
}

void BundleBonusLabel::Start()
{
    const float bonus = GetBonus();
    rt::String* s = rt::StringFormat(rt::StringNew(kBonusFormat), {rt::BoxValue(bonus)});
    for (int32_t i = 0; m_texts != nullptr && i < m_texts->Length(); ++i)
    {
        TextMesh* t = (*m_texts)[i];
        TextMeshHelper* helper = Deref(t->get_gameObject()->GetComponent<TextMeshHelper>());
        // The helper on the same object is emptied and switched off before the text is touched, so
        // that it does not go on managing a text that is now written directly.
        helper->SetText(nullptr);
        helper->set_enabled(false);
        // The text already on the mesh is the template: "+{0}" with a bonus string of "20%"
        // becomes "+20%". The placeholder is used up by this, so it works once per text.
        t->set_text(rt::StringFormat(t->get_text(), {s}));
    }
}

// Forward points from the camera to the object, that is, away from the viewer. The side axis comes
// from the reference's up direction if there is one, else from the object's present right axis,
// which keeps its roll. Crossing forward with side then gives an up at right angles to forward:
// forward (0, 0, 1) and side (1, 0, 0) give (0, 1, 0).
void CameraFacingBillboard::FaceCamera()
{
    Transform* own = get_transform();
    const Vector3 camera = Deref(Camera::get_main())->get_transform()->get_position();
    const Vector3 f = (own->get_position() - camera).get_normalized();
    const Vector3 side = Object::op_Implicit(m_upReference)
                             ? Vector3::Cross(m_upReference->get_rotation() * Vector3{0.0f, 1.0f, 0.0f}, f)
                             : own->get_rotation() * Vector3{1.0f, 0.0f, 0.0f};
    const Vector3 up = Vector3::Cross(f, side).get_normalized();
    own->set_rotation(Quaternion::LookRotation(f, up));
}

void CollisionAchievementTrigger::OnCollisionEnter(Collision* collision)
{
    // If the achievement manager is not up, the hit is ignored without setting the flag, so a
    // later one can still count.
    if (s_reported || !AchievementManager::IsInstantiated())
        return;
    Collider* other = Deref(collision)->get_collider();
    // The bird component must sit on the very object of the collider that was hit; one on a parent
    // is not found.
    if (!Object::op_Implicit(other) || !Object::op_Implicit(other->get_gameObject()->GetComponent<Bird>()))
        return;
    // Set before the report goes out, so further contacts do not send it again, whichever trigger
    // they hit.
    s_reported = true;
    AchievementManager::get_Instance()->ReportProgress(rt::StringNew(kAchievement), 100.0f);
}

void InitialTransformRecord::RegisterClass(rt::Image* image)
{
    using S = InitialTransformRecord;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, MonoBehaviour>(image, game::kGameNamespace, "InitialTransformRecord",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_initialPosition, F)
        .TORVO_RT_FIELD(S, m_initialRotation, F)
        .TORVO_RT_FIELD(S, m_initialScale, F)
        .TORVO_RT_METHOD(S, Start);
}

void BundleBonusLabel::RegisterClass(rt::Image* image)
{
    using S = BundleBonusLabel;
    constexpr uint32_t F = rt::FieldAttr::Public;
    // The small match record has no registration function of its own, so it is registered along
    // with the label that creates it.
    rt::ClassBuilder<ProductIdMatch>(image, game::kGameNamespace, "BundleBonusLabelProductIdMatch")
        .TORVO_RT_FIELD(ProductIdMatch, m_id, F);
    rt::ClassBuilder<S, MonoBehaviour>(image, game::kGameNamespace, "BundleBonusLabel",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_offer, F)
        .TORVO_RT_FIELD(S, m_referenceProduct, F)
        .TORVO_RT_FIELD(S, m_texts, F)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, GetBonus)
        .TORVO_RT_METHOD(S, GetPrice, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void CameraFacingBillboard::RegisterClass(rt::Image* image)
{
    using S = CameraFacingBillboard;
    rt::ClassBuilder<S, MonoBehaviour>(image, game::kGameNamespace, "CameraFacingBillboard",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_upReference, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(S, FaceCamera)
        .TORVO_RT_METHOD(S, LateUpdate);
}

void CollisionAchievementTrigger::RegisterClass(rt::Image* image)
{
    using S = CollisionAchievementTrigger;
    rt::ClassBuilder<S, MonoBehaviour>(image, game::kGameNamespace, "CollisionAchievementTrigger",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_STATIC_FIELD(S, s_reported, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(S, OnCollisionEnter);
}

void RegisterSmallSceneClasses(rt::Image* image)
{
    InitialTransformRecord::RegisterClass(image);
    BundleBonusLabel::RegisterClass(image);
    CameraFacingBillboard::RegisterClass(image);
    CollisionAchievementTrigger::RegisterClass(image);
}
