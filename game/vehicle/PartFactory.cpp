#include "game/vehicle/PartFactory.h"

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/level/PropController.h"
#include "game/level/parts/EnginePart.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/ElasticLinkPart.h"
#include "game/vehicle/parts/PartStubs.h"
#include "game/vehicle/parts/ExplosivePart.h"
#include "game/vehicle/parts/GrapplePart.h"
#include "game/vehicle/parts/PistonPart.h"
#include "game/vehicle/parts/Rope.h"
#include "game/vehicle/parts/SpringPart.h"
#include "game/vehicle/parts/SwitchPart.h"
#include "game/vehicle/parts/ToggleConnectorPart.h"
#include "game/vehicle/parts/TetheredLiftPart.h"
#include "game/vehicle/parts/CharacterPart.h"
#include "game/vehicle/parts/PropellerPart.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

bool PartFactory::IsRound(int32_t type)
{
    return type == 6 || type == 7 || type == 13 || type == 49;
}

rt::Class* PartFactory::PartClassOf(int32_t type)
{
    switch (type)
    {
    case vehicle::kTypeRope:
        return rt::ClassOf<Rope>();
    case vehicle::kTypeElasticLink:
        return rt::ClassOf<ElasticLinkPart>();
    case 43:
        return rt::ClassOf<TetheredLiftPart>();
    case 8:
        return rt::ClassOf<SpringPart>();
    case 38:
        return rt::ClassOf<PistonPart>();
    case 46:
        return rt::ClassOf<ToggleConnectorPart>();
    case 40:
        return rt::ClassOf<GrapplePart>();
    case 44:
        return rt::ClassOf<DecouplerPart>();
    case 49:
        return rt::ClassOf<RollingSoundPart>();
    case 47:
        return rt::ClassOf<ExplosivePart>();
    // The driver carries the face.
    case vehicle::kTypeDriver:
        return rt::ClassOf<CharacterPart>();
    // The thrust parts: the propeller, the rocket and the rotor.
    case 4:
    case 22:
    case 31:
        return rt::ClassOf<PropellerPart>();
    // The switched engine parts with their running sounds.
    case 16:
    case 25:
    case 26:
        return rt::ClassOf<EnginePart>();
    default:
        return rt::ClassOf<BasePart>();
    }
}

void PartFactory::Configure(BasePart* part, int32_t type)
{
    part->m_partType = type;
    part->m_connections = vehicle::kConnectAll;
    part->m_secondaryConnections = vehicle::kConnectNone;
    part->m_jointStrength = 1;
    // Frames and the driver carry the vehicle: they join every neighbour that allows it.
    part->m_connectionRule = type == 5 || type == 18 || type == vehicle::kTypeDriver ? 1 : 2;
    if (type == vehicle::kTypeRope)
    {
        part->m_connections = vehicle::kConnectNone;
        part->m_secondaryConnections = vehicle::kConnectHorizontal;
        part->m_connectionRule = 1;
        part->m_tapAction = 1;
    }
    if (auto* propeller = rt::As<PropellerPart>(part))
    {
        // A thrust part needs one unit of power; the rotor lifts (its thrust along its up axis).
        part->m_powerNeed = 1.0f;
        propeller->m_baseForce = kPropellerForce;
        propeller->m_baseMaxSpeed = kPropellerMaxSpeed;
        propeller->m_isRotor = type == 31;
        propeller->m_directionIndex = type == 31 ? vehicle::kDirUp : vehicle::kDirRight;
    }
    if (type == 18 || type == 20)
    {
        part->m_mass = 2.0f;
        part->m_jointStrength = 3;
    }
}

BasePart* PartFactory::CreatePartTemplate(int32_t type)
{
    const char* name = vehicle::PartTypeName(type);
    if (name == nullptr)
        return nullptr;
    auto* go = rt::NewObject<GameObject>(rt::StringNew(name));
    go->SetActive(false);
    if (IsRound(type))
        vehicle::physics::AddSphereCollider(go, 0.5f);
    else
        vehicle::physics::AddBoxCollider(go, Vector3{1.0f, 1.0f, 1.0f});
    auto* part = rt::As<BasePart>(go->AddComponent(rt::ClassGetTypeObject(PartClassOf(type))));
    Configure(part, type);
    if (auto* rope = rt::As<Rope>(part))
    {
        // The rope's node: a small ball with a body of its own, under the inactive template (so it
        // stays out of the world while its copies, made at the top of the scene, are active).
        auto* node = rt::NewObject<GameObject>(RT_STR("RopeNode"));
        node->get_transform()->set_parent(go->get_transform());
        vehicle::physics::AddSphereCollider(node, kRopeNodeRadius);
        node->AddComponent<Rigidbody>()->set_mass(kRopeNodeMass);
        rope->m_nodePrefab = node;
    }
    if (auto* link = rt::As<ElasticLinkPart>(part))
    {
        // The loose end a link without a partner hangs on (a small ball with a body, under the
        // inactive template like the rope's node) and the band drawn between the anchors.
        auto* end = rt::NewObject<GameObject>(RT_STR("ElasticLinkEnd"));
        end->get_transform()->set_parent(go->get_transform());
        vehicle::physics::AddSphereCollider(end, kRopeNodeRadius);
        end->AddComponent<Rigidbody>()->set_mass(kRopeNodeMass);
        link->m_endPrefab = end;
        auto* band = rt::NewObject<GameObject>(rt::StringNew(ElasticLinkPart::kBandName));
        band->get_transform()->set_parent(go->get_transform());
        link->m_band = band;
    }
    if (auto* piston = rt::As<PistonPart>(part))
    {
        // The band and the base visual, and the head: a box with a body and its own visual, under the
        // inactive template like the rope's node.
        for (const char* name : {PistonPart::kBandName, PistonPart::kVisualName})
            rt::NewObject<GameObject>(rt::StringNew(name))->get_transform()->set_parent(go->get_transform());
        auto* head = rt::NewObject<GameObject>(RT_STR("PistonHead"));
        head->get_transform()->set_parent(go->get_transform());
        vehicle::physics::AddBoxCollider(head, Vector3{0.8f, 0.3f, 0.8f});
        head->AddComponent<Rigidbody>();
        rt::NewObject<GameObject>(rt::StringNew(PistonPart::kVisualName))->get_transform()->set_parent(head->get_transform());
        piston->m_headPrefab = head;
        piston->InitializeComponent();
    }
    if (auto* toggle = rt::As<ToggleConnectorPart>(part))
    {
        // The eight arms, the prop controller the state goes to and the extension.
        for (const char* name : ToggleConnectorPart::kArmNames)
            rt::NewObject<GameObject>(rt::StringNew(name))->get_transform()->set_parent(go->get_transform());
        auto* props = rt::NewObject<GameObject>(RT_STR("Props"));
        props->get_transform()->set_parent(go->get_transform());
        props->AddComponent<PropController>();
        auto* extension = rt::NewObject<GameObject>(RT_STR("Extension"));
        extension->get_transform()->set_parent(go->get_transform());
        toggle->m_extension = extension;
        toggle->m_extensionTarget = ToggleConnectorPart::kRetractedScale;
        toggle->InitializeComponent();
    }
    if (auto* explosive = rt::As<ExplosivePart>(part))
    {
        rt::NewObject<GameObject>(rt::StringNew(ExplosivePart::kVisualName))->get_transform()->set_parent(go->get_transform());
        explosive->m_explosionForce = kExplosionForce;
        explosive->m_explosionRadius = kExplosionRadius;
        explosive->InitializeComponent();
    }
    if (auto* grapple = rt::As<GrapplePart>(part))
    {
        // The connector pieces, the arm and the ready visual, and the head: a small ball with a body
        // and its grip, under the inactive template like the rope's node.
        for (const char* name : GrapplePart::kConnectorNames)
            rt::NewObject<GameObject>(rt::StringNew(name))->get_transform()->set_parent(go->get_transform());
        for (const char* name : {GrapplePart::kArmName, GrapplePart::kReadyName})
            rt::NewObject<GameObject>(rt::StringNew(name))->get_transform()->set_parent(go->get_transform());
        auto* head = rt::NewObject<GameObject>(RT_STR("GrappleHead"));
        head->get_transform()->set_parent(go->get_transform());
        vehicle::physics::AddSphereCollider(head, 0.25f);
        head->AddComponent<Rigidbody>();
        head->AddComponent<GrappleHead>();
        grapple->m_headPrefab = head;
        grapple->m_minLength = kGrappleMinLength;
        grapple->m_maxLength = kGrappleMaxLength;
        grapple->m_reelSpeed = kGrappleReelSpeed;
        grapple->m_spring = kGrappleSpring;
        grapple->InitializeComponent();
    }
    if (auto* propeller = rt::As<PropellerPart>(part))
    {
        // The blade the propeller turns: a child at the hub.
        auto* blade = rt::NewObject<GameObject>(RT_STR("Blade"));
        blade->get_transform()->set_parent(go->get_transform());
        blade->get_transform()->set_localPosition(Vector3{0.0f, 0.0f, 0.0f});
        propeller->m_blade = blade->get_transform();
    }
    return part;
}

Contraption* PartFactory::CreateVehiclePrefab()
{
    auto* go = rt::NewObject<GameObject>(RT_STR("Contraption"));
    go->AddComponent<Rigidbody>();
    return go->AddComponent<Contraption>();
}
