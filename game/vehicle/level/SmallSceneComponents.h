// Small scene components beside the vehicle code: a record of an object's starting transform, a label
// that shows how much more a store bundle gives per unit of price than the reference pack, a billboard
// that faces the camera, and an achievement reported once per application run when a collision brings
// the trigger's kind of object.
#pragma once

#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
struct Collision;
struct TextMesh;
} // namespace TorvoEngine
struct StoreOffer;

struct InitialTransformRecord : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Vector3 m_initialPosition;
    TorvoEngine::Quaternion m_initialRotation;
    TorvoEngine::Vector3 m_initialScale;

    void Start();

    static void RegisterClass(rt::Image* image);
};

struct BundleBonusLabel : TorvoEngine::MonoBehaviour
{
    // Matches product records by identifier.
    struct ProductIdMatch : rt::Object
    {
        rt::String* m_id;
    };

    StoreOffer* m_offer;
    int32_t m_referenceProduct;
    rt::Array<TorvoEngine::TextMesh*>* m_texts;

    // The bonus as a whole percentage: "{0:P0}" of 0.2475 reads 25 %.
    static constexpr const char* kBonusFormat = "{0:P0}";

    void Ctor();
    void Awake();
    void Start();
    // (amount / price) of the offer's product over that of the reference, less 1; 0 when any is 0.
    float GetBonus();
    // The product's price from its record (the second price text when set); 0 when the store is not
    // ready, the product has no identifier or record, or its price text is not a number.
    static float GetPrice(int32_t product);

    static void RegisterClass(rt::Image* image);
};

struct CameraFacingBillboard : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Transform* m_upReference;

    // Forward along the line of sight from the camera; the roll from the reference's up axis, or the
    // object's own right axis without one.
    void FaceCamera();
    void LateUpdate() { FaceCamera(); }

    static void RegisterClass(rt::Image* image);
};

struct CollisionAchievementTrigger : TorvoEngine::MonoBehaviour
{
    static inline bool s_reported = false;

    static constexpr const char* kAchievement = "achievement.bird_knocked";

    void OnCollisionEnter(TorvoEngine::Collision* collision);

    static void RegisterClass(rt::Image* image);
};

void RegisterSmallSceneClasses(rt::Image* image);
