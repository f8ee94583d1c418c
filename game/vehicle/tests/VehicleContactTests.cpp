// The running vehicle's contacts: the ground flags by layer or tag and the impacts they raise, then the
// sounds of impacts, engines, detaching parts, power-ups and rolling, and the dust and detach effects.
#include <gtest/gtest.h>

#include "game/vehicle/tests/VehicleTestFixture.h"

namespace vehicle_tests
{
namespace
{
std::map<gametest::NativeObject*, std::string> g_tags;
Vector3 g_pointVelocity{};

// Contacts of parts: the flags and times they set, and the impact that fires once.
class VehicleContact : public VehicleRun
{
protected:
    void SetUp() override
    {
        VehicleRun::SetUp();
        g_tags.clear();
        g_pointVelocity = Vector3{0, 0, 0};
        s_colliders.clear();
        BasePart::s_lastDustTime = 0.0f;
        gametest::ReplaceBody<Id::ContactPoint_ColliderFromInstanceId>(
            [](int32_t id) -> Collider*
            {
                auto it = s_colliders.find(id);
                return it != s_colliders.end() ? it->second : nullptr;
            });
        Register<Id::GameObject_get_tag>(
            [](GameObject* g) -> rt::String*
            {
                auto it = g_tags.find(gametest::NativeOf(g));
                return rt::StringNew(it != g_tags.end() ? it->second.c_str() : "Untagged");
            });
        Register<Id::Rigidbody_INTERNAL_CALL_GetPointVelocity>([](Rigidbody*, Vector3*, Vector3* out)
                                                               { *out = g_pointVelocity; });
        // Slots that resolved an earlier body resolve again.
        for (Id id :
             {Id::GameObject_get_tag, Id::Rigidbody_INTERNAL_CALL_GetPointVelocity, Id::Time_get_time})
            TorvoEngine::icall::g_slots[static_cast<int>(id)].store(nullptr);
        m_savedLayers[0] = BasePart::s_groundLayer;
        m_savedLayers[1] = BasePart::s_secondLayer;
        BasePart::s_groundLayer = kGround;
        BasePart::s_secondLayer = kPlatform;
        gametest::Engine().time = 7.0f;
        m_part = MakePart(5);
        vehicle->AddPart(m_part);
        m_part->m_assignedIndex = 0;
        m_part->m_contraption = vehicle; // as the running copy's assembly sets it
        Register<Id::Time_get_time>([]() -> float { return gametest::Engine().time; });
        TorvoEngine::icall::g_slots[static_cast<int>(Id::Time_get_time)].store(nullptr);
        gametest::AddSibling(m_part, rt::ClassOf<Rigidbody>());
        auto* component = rt::NewObject<ConnectedComponent>();
        vehicle->m_connectedComponents->Add(component);
    }
    void TearDown() override
    {
        BasePart::s_groundLayer = m_savedLayers[0];
        BasePart::s_secondLayer = m_savedLayers[1];
        BasePart::s_lastDustTime = 0.0f;
        gametest::Engine().time = 0.0f;
        gametest::PutBackBodies();
        VehicleRun::TearDown();
    }
    // A contact with a new object on the layer, with the tag, moving by the normal (0, 1, 0); the
    // contact names the object's collider by an id the engine resolves.
    Collision* Touch(int32_t layer, const char* tag, BasePart* otherPart = nullptr)
    {
        Component* other =
            otherPart != nullptr ? static_cast<Component*>(otherPart) : gametest::Create<GameBehaviour>();
        g_poses[gametest::NativeOf(other->get_gameObject())].layer = layer;
        if (tag != nullptr)
            g_tags[gametest::NativeOf(other->get_gameObject())] = tag;
        auto* collision = rt::NewObject<Collision>();
        collision->m_Collider =
            static_cast<Collider*>(gametest::AddSibling(other, rt::ClassOf<BoxCollider>()));
        collision->m_Contacts = rt::NewArray<ContactPoint>(1);
        (*collision->m_Contacts)[0].m_Normal = Vector3{0, 1, 0};
        const int32_t id = static_cast<int32_t>(s_colliders.size()) + 1;
        s_colliders[id] = collision->m_Collider;
        (*collision->m_Contacts)[0].m_OtherColliderInstanceID = id;
        return collision;
    }
    static inline std::map<int32_t, Collider*> s_colliders;
    static constexpr int32_t kGround = 12, kPlatform = 13;
    BasePart* m_part = nullptr;
    int32_t m_savedLayers[2] = {-1, -1};
};
} // namespace

TEST_F(VehicleContact, TheGroundByLayerOrTagSetsTheFlagsAndOnlyAPartOnTheDriversComponentStampsTheVehicle)
{
    struct Case
    {
        const char* name;
        int32_t layer;
        const char* tag;
        bool onCore;
        bool touching, vehicleContact, rolling;
    };
    const Case cases[] = {
        {"ground layer, on the driver's component", kGround, nullptr, true, true, true, false},
        {"ground tag, off the driver's component", 0, BasePart::kGroundTag, false, true, false, false},
        {"a roll surface", 0, BasePart::kRollSurfaceTag, true, false, false, true},
        {"anything else", kPlatform, nullptr, true, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_part->m_touchingGround = false;
        m_part->m_touchingRollSurface = false;
        m_part->m_lastContactTime = 0.0f;
        vehicle->set_AttachedGroundContact(false);
        vehicle->m_coreComponents->Clear();
        if (c.onCore)
            vehicle->m_coreComponents->Add(0);
        m_part->OnCollisionEnter(Touch(c.layer, c.tag));
        EXPECT_EQ(m_part->m_touchingGround, c.touching);
        EXPECT_EQ(vehicle->get_AttachedGroundContact(), c.vehicleContact);
        EXPECT_EQ(m_part->m_lastContactTime, c.vehicleContact ? 7.0f : 0.0f);
        EXPECT_EQ(m_part->m_touchingRollSurface, c.rolling);
    }
    // Leaving: the ground clears the touching flag, a platform the rolling flag.
    m_part->m_touchingGround = true;
    m_part->m_touchingRollSurface = true;
    m_part->OnCollisionExit(Touch(kPlatform, nullptr));
    EXPECT_TRUE(m_part->m_touchingGround);
    EXPECT_FALSE(m_part->m_touchingRollSurface);
    m_part->OnCollisionExit(Touch(0, BasePart::kGroundTag));
    EXPECT_FALSE(m_part->m_touchingGround);
    // Staying on a platform stamps the part and its component; other objects do not.
    gametest::Engine().time = 9.0f;
    m_part->OnCollisionStay(Touch(0, nullptr));
    EXPECT_EQ(m_part->m_lastContactTime, 0.0f);
    m_part->OnCollisionStay(Touch(kPlatform, nullptr));
    EXPECT_EQ(m_part->m_lastContactTime, 9.0f);
    EXPECT_EQ(vehicle->GetComponentContactTime(0), 9.0f);
}

// The impact test follows the dust: it runs only for a contact that raised dust (the dust window
// has passed and a dust-tagged collider was touched), measures the speed at that contact, and fires
// once; parts of one component never report each other.
TEST_F(VehicleContact, AnImpactIsTestedAtTheContactThatRaisedDustAndFiresOnce)
{
    enum class Contact
    {
        Dusty,
        Plain,
        PlainThenDusty, // two contacts: a plain one first, along x, then the dusty one along y
        DustyNeighbour, // a dust-tagged part of the same component
    };
    const struct
    {
        const char* name;
        Contact contact;
        float sinceLastDust;
        Vector3 velocity;
        float threshold;
        bool reportedBefore;
        bool fired;
    } cases[] = {
        {"a dusty contact faster than the threshold", Contact::Dusty, 1.0f, {0, 9, 0}, 3.0f, false, true},
        {"within the dust window", Contact::Dusty, 0.1f, {0, 9, 0}, 3.0f, false, false},
        {"a contact without dust", Contact::Plain, 1.0f, {0, 9, 0}, 3.0f, false, false},
        {"slower along the normal", Contact::Dusty, 1.0f, {5, 2, 0}, 3.0f, false, false},
        {"measured at the dusty contact", Contact::PlainThenDusty, 1.0f, {0, 9, 0}, 3.0f, false, true},
        {"a part of the same component", Contact::DustyNeighbour, 1.0f, {0, 9, 0}, 3.0f, false, false},
        {"a threshold of 0 turns impacts off", Contact::Dusty, 1.0f, {0, 9, 0}, 0.0f, false, false},
        {"already reported", Contact::Dusty, 1.0f, {0, 9, 0}, 3.0f, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_part->m_impactThreshold = c.threshold;
        m_part->m_impactReported = c.reportedBefore;
        BasePart::s_lastDustTime = gametest::Engine().time - c.sinceLastDust;
        g_pointVelocity = c.velocity;
        Collision* collision = nullptr;
        switch (c.contact)
        {
        case Contact::Dusty:
            collision = Touch(0, BasePart::kDustTag);
            break;
        case Contact::Plain:
            collision = Touch(0, nullptr);
            break;
        case Contact::PlainThenDusty:
        {
            collision = Touch(0, nullptr);
            Collision* dusty = Touch(0, BasePart::kDustTag);
            ContactPoint plain = (*collision->m_Contacts)[0];
            plain.m_Normal = Vector3{1, 0, 0};
            collision->m_Contacts = rt::NewArray<ContactPoint>(2);
            (*collision->m_Contacts)[0] = plain;
            (*collision->m_Contacts)[1] = (*dusty->m_Contacts)[0];
            break;
        }
        case Contact::DustyNeighbour:
        {
            BasePart* neighbour = MakePart(5);
            neighbour->m_assignedIndex = 0;
            collision = Touch(0, BasePart::kDustTag, neighbour);
            break;
        }
        }
        const float before = BasePart::s_lastDustTime;
        m_part->OnCollisionEnter(collision);
        EXPECT_EQ(m_part->m_impactReported, c.fired);
        const bool dust =
            c.contact != Contact::Plain && c.contact != Contact::DustyNeighbour && c.sinceLastDust > 0.25f;
        EXPECT_EQ(BasePart::s_lastDustTime != before, dust) << "the dust window restarts with the dust";
    }
    // A part without a body raises no dust and has no impact speed.
    BasePart* bodiless = MakePart(5);
    bodiless->m_impactThreshold = 1.0f;
    BasePart::s_lastDustTime = 0.0f;
    bodiless->OnCollisionEnter(Touch(0, BasePart::kDustTag));
    EXPECT_FALSE(bodiless->m_impactReported);
}

namespace
{
// The parts' sounds: the game data's lists of sound prefabs, the audio manager placing them, the
// random pick fixed to the first entry and released sounds kept alive for the checks.
class VehicleSound : public VehicleContact
{
protected:
    void SetUp() override
    {
        VehicleContact::SetUp();
        Keep<Id::Random_RandomRangeInt>([](int32_t, int32_t) -> int32_t { return 0; });
        Keep<Id::Object_Destroy>(
            [](Object* o, float delay)
            {
                if (delay <= 0.0f)
                    gametest::Destroy(o);
            });
        Keep<Id::Transform_INTERNAL_set_position>([](Transform* t, Vector3* v) { PoseOf(t).local = *v; });
        Keep<Id::Object_Internal_CloneSingleWithParent>(
            [](Object* original, Transform* parent, bool) -> Object*
            {
                auto* clone = rt::As<GameObject>(
                    Object::Internal_InstantiateSingle(original, Vector3{}, Quaternion{0, 0, 0, 1}));
                gametest::NativeOf(clone)->parent =
                    parent != nullptr ? rt::GCHandleNew(parent->get_gameObject()) : 0;
                return clone;
            });
        m_audio = gametest::Create<GameAudioManager>();
        GameAudioManager::s_instance = m_audio;
        m_data = gametest::Create<GameData>();
        GameBehaviour::s_gameData = m_data;
        m_data->m_impactLightA = List("LightA");
        m_data->m_impactHeavyA = List("HeavyA");
        m_data->m_impactLightB = List("LightB");
        m_data->m_impactHeavyB = List("HeavyB");
        m_data->m_detachSoundsA = List("DetachA");
        m_data->m_detachSoundsB = List("DetachB");
        m_data->m_rollingSounds = List("Rolling");
    }
    void TearDown() override
    {
        GameAudioManager::s_instance = nullptr;
        GameBehaviour::s_gameData = nullptr;
        for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it)
            if (it->second != nullptr)
                rt::RegisterInternalCall(it->first, it->second);
        for (auto& slot : TorvoEngine::icall::g_slots)
            slot.store(nullptr);
        VehicleContact::TearDown();
    }
    template <Id I> void Keep(TorvoEngine::icall::FnPtr<I> body)
    {
        const char* name = TorvoEngine::icall::Traits<I>::kName;
        m_kept.push_back({name, rt::LookupInternalCall(name)});
        Register<I>(body);
        TorvoEngine::icall::g_slots[static_cast<int>(I)].store(nullptr);
    }
    static rt::List<GameObject*>* List(const char* name)
    {
        GameObject* prefab = gametest::Create<GameBehaviour>()->get_gameObject();
        prefab->set_name(rt::StringNew(name));
        auto* list = rt::NewList<GameObject*>();
        list->Add(prefab);
        return list;
    }
    // The names of the sounds placed so far, in order.
    std::vector<std::string> Placed()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < m_audio->m_positionedSources->get_Count(); ++i)
            names.push_back(rt::StringToUtf8(m_audio->m_positionedSources->get_Item(i)->get_name()));
        return names;
    }
    GameAudioManager* m_audio = nullptr;
    GameData* m_data = nullptr;
    std::vector<std::pair<const char*, const void*>> m_kept;
};
} // namespace

TEST_F(VehicleSound, AnImpactPlaysItsMaterialsLightOrHeavyListByTheStrongestContactPush)
{
    struct Case
    {
        int32_t material;
        Vector3 relative;
        const char* sound; // null: nothing plays
        float volume;
    };
    const Case cases[] = {
        {1, Vector3{0, 2.4f, 0}, nullptr, 0.0f}, // slower than 2.5
        {1, Vector3{3, 3, 0}, "OneShot_LightA", 0.125f},
        {2, Vector3{0, 4, 0}, "OneShot_LightB", 0.25f},
        {1, Vector3{0, 9, 0}, "OneShot_HeavyA", 1.0f},
        {2, Vector3{0, 9, 0}, "OneShot_HeavyB", 1.0f},
        {1, Vector3{20, 2, 0}, nullptr, 0.0f}, // fast, but a push of 2 along the normal
        {0, Vector3{0, 9, 0}, nullptr, 0.0f},  // no sounds of its own
    };
    auto& engine = gametest::Engine();
    for (const Case& c : cases)
    {
        m_audio->m_positionedSources->Clear();
        // Each case a second later than the last: no repeat guard between cases.
        engine.realtime += 1.0f;
        m_part->m_materialClass = c.material;
        Collision* collision = Touch(0, nullptr);
        collision->m_RelativeVelocity = c.relative;
        (*collision->m_Contacts)[0].m_Point = Vector3{4, 5, 0};
        m_part->OnCollisionEnter(collision);
        const std::vector<std::string> placed = Placed();
        ASSERT_EQ(placed.size(), c.sound != nullptr ? 1u : 0u) << c.material << " " << c.relative.y;
        if (c.sound == nullptr)
            continue;
        GameObject* source = m_audio->m_positionedSources->get_Item(0);
        EXPECT_EQ(placed[0], c.sound);
        EXPECT_EQ(source->get_transform()->get_position().x, 4.0f) << "at the contact's point";
        EXPECT_FLOAT_EQ(m_audio->GetSourceVolume(source), c.volume);
    }
    // A part of the same component makes no sound.
    engine.realtime += 1.0f;
    m_audio->m_positionedSources->Clear();
    BasePart* neighbour = MakePart(5);
    neighbour->m_assignedIndex = 0;
    Collision* collision = Touch(0, nullptr, neighbour);
    collision->m_RelativeVelocity = Vector3{0, 9, 0};
    m_part->m_materialClass = 1;
    m_part->OnCollisionEnter(collision);
    EXPECT_TRUE(Placed().empty());
}

// An engine part plays the third impact set whatever its material class: the one list serves light
// and heavy impacts, and its pushes count 1.5 times.
TEST_F(VehicleSound, AnEnginePartPlaysTheThirdImpactSetWithItsPushesCountedOneAndAHalfTimes)
{
    m_data->m_impactSoundsC = List("Third");
    auto* engine = MakePart<EnginePart>(16);
    vehicle->AddPart(engine);
    engine->m_assignedIndex = 0;
    struct Case
    {
        int32_t material;
        float push; // along the contact normal; the relative speed is at least 2.5
        bool plays;
        float volume;
    };
    const Case cases[] = {
        {0, 2.0f, true, 0.125f}, // 3 counted: the light end, where a plain part plays nothing
        {1, 4.0f, true, 0.5f},   // 6 counted, not class 1's light list
        {2, 6.0f, true, 1.0f},   // 9 counted: the heavy end, from the same list
        {1, 1.5f, false, 0.0f},  // 2.25 counted: below the light end
    };
    for (const Case& c : cases)
    {
        gametest::Engine().realtime += 1.0f;
        m_audio->m_positionedSources->Clear();
        engine->m_materialClass = c.material;
        Collision* collision = Touch(0, nullptr);
        collision->m_RelativeVelocity = Vector3{3, c.push, 0};
        engine->PlayImpactSound(engine, collision);
        const std::vector<std::string> placed = Placed();
        ASSERT_EQ(placed.size(), c.plays ? 1u : 0u) << c.material << " " << c.push;
        if (!c.plays)
            continue;
        EXPECT_EQ(placed[0], "OneShot_Third");
        EXPECT_FLOAT_EQ(m_audio->GetSourceVolume(m_audio->m_positionedSources->get_Item(0)), c.volume);
    }
    // Without a third set the engine part is silent; it does not fall back to its class's lists.
    m_data->m_impactSoundsC = nullptr;
    gametest::Engine().realtime += 1.0f;
    m_audio->m_positionedSources->Clear();
    engine->m_materialClass = 1;
    Collision* collision = Touch(0, nullptr);
    collision->m_RelativeVelocity = Vector3{0, 9, 0};
    engine->PlayImpactSound(engine, collision);
    EXPECT_TRUE(Placed().empty());
}

TEST_F(VehicleSound, ADetachingPartPlaysItsMaterialsDetachSoundAtItsPlace)
{
    for (const auto& [material, sound] : std::vector<std::pair<int32_t, std::string>>{
             {1, "OneShot_DetachA"}, {2, "OneShot_DetachB"}, {3, ""}})
    {
        gametest::Engine().realtime += 1.0f;
        m_audio->m_positionedSources->Clear();
        m_part->m_materialClass = material;
        m_part->Detach(true);
        EXPECT_EQ(Placed(), sound.empty() ? std::vector<std::string>{} : std::vector<std::string>{sound})
            << material;
        m_part->Detach(false);
        EXPECT_EQ(Placed().size(), sound.empty() ? 0u : 1u) << "without effects nothing more plays";
    }
}

// Each power-up plays its sound when it is switched on; repeats, switching off and a boost whose
// factor already is the game data's play nothing.
TEST_F(VehicleSound, PowerUpsPlayTheirSoundOnlyWhenSwitchedOn)
{
    static gametest::NativeObject native;
    auto clip = []
    {
        auto* made = static_cast<AudioClip*>(rt::ObjectNew(rt::ClassOf<AudioClip>()));
        made->m_NativePtr = &native;
        return made;
    };
    m_data->m_glueSound = clip();
    m_data->m_boostSound = clip();
    m_data->m_coreComponentSound = clip();
    m_data->m_coreAttachmentSound = clip();
    Contraption* v = vehicle;
    const struct
    {
        const char* step;
        void (*run)(Contraption*);
        Object* played; // the one sound the step adds (null: none)
    } steps[] = {
        {"glue added", [](Contraption* c) { c->ApplyGlue(2); }, m_data->m_glueSound},
        {"glue again with another kind", [](Contraption* c) { c->ApplyGlue(3); }, nullptr},
        {"boost on", [](Contraption* c) { c->SetBoostEnabled(true); }, m_data->m_boostSound},
        {"boost on again", [](Contraption* c) { c->SetBoostEnabled(true); }, nullptr},
        {"boost applied at the data's factor", [](Contraption* c) { c->ApplyBoost(); }, nullptr},
        {"boost off", [](Contraption* c) { c->SetBoostEnabled(false); }, nullptr},
        {"core component on", [](Contraption* c) { c->SetCoreComponentEnabled(true); },
         m_data->m_coreComponentSound},
        {"core component off", [](Contraption* c) { c->SetCoreComponentEnabled(false); }, nullptr},
        {"core attachment on", [](Contraption* c) { c->SetCoreAttachmentEnabled(true); },
         m_data->m_coreAttachmentSound},
        {"core attachment on again", [](Contraption* c) { c->SetCoreAttachmentEnabled(true); }, nullptr},
        {"core attachment off", [](Contraption* c) { c->SetCoreAttachmentEnabled(false); }, nullptr},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        const int32_t before = m_audio->m_played == nullptr ? 0 : m_audio->m_played->get_Count();
        s.run(v);
        const int32_t after = m_audio->m_played == nullptr ? 0 : m_audio->m_played->get_Count();
        ASSERT_EQ(after - before, s.played != nullptr ? 1 : 0);
        if (s.played != nullptr)
        {
            EXPECT_EQ(static_cast<Object*>(m_audio->m_played->get_Item(after - 1)), s.played);
        }
    }
}

TEST_F(VehicleSound, TheRollingLoopRisesWithSpeedOnARollSurfaceAndFadesAfterTheLastContact)
{
    auto* body = m_part->GetComponent<Rigidbody>();
    auto& engine = gametest::Engine();
    struct Frame
    {
        bool rolling;
        float speed;
        float sinceContact;
        float volume;
    };
    const Frame frames[] = {
        {true, 5.0f, 0.0f, 0.125f},   {true, 40.0f, 0.0f, 0.25f}, {true, 0.5f, 0.0f, 0.25f},
        {false, 5.0f, 0.15f, 0.125f}, {false, 5.0f, 0.3f, 0.0f},  {false, 5.0f, 0.45f, 0.0f},
    };
    EXPECT_EQ(m_part->get_RollingVolume(), 0.0f);
    m_part->m_lastContactTime = 7.0f;
    for (const Frame& f : frames)
    {
        m_part->m_touchingRollSurface = f.rolling;
        g_velocities[gametest::NativeOf(body)] = Vector3{f.speed, 0, 0};
        engine.time = 7.0f + f.sinceContact;
        m_part->Update();
        EXPECT_NEAR(m_part->get_RollingVolume(), f.volume, 1e-6f)
            << "rolling " << f.rolling << " speed " << f.speed << " after " << f.sinceContact;
    }
    EXPECT_EQ(m_audio->m_positionedSources->get_Count(), 1) << "one loop, started once";
    EXPECT_EQ(rt::StringToUtf8(m_audio->m_positionedSources->get_Item(0)->get_name()),
              std::string(GameAudioManager::kOneShotPrefix) + "Rolling");
}

namespace
{
// The parts' effects: the level's effect pools with the game data's dust and detach prefabs (particle
// systems), clones that keep the place and rotation they were made with, and Random.Range drawn from
// the seeded state as the player draws it.
class VehicleEffects : public VehicleSound
{
protected:
    void SetUp() override
    {
        VehicleSound::SetUp();
        Keep<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
            [](Object*, Vector3* position, Quaternion* rotation) -> Object*
            {
                GameObject* clone = gametest::Create<ParticleSystem>()->get_gameObject();
                gametest::NativeOf(clone)->position = *position;
                gametest::NativeOf(clone)->rotation = *rotation;
                return clone;
            });
        Keep<Id::Random_Range>(
            [](float min, float max) -> float
            {
                const float f = Random::get_value();
                return f * min + (1.0f - f) * max;
            });
        TorvoEngine::icall::g_slots[static_cast<int>(Id::Quaternion_INTERNAL_CALL_AngleAxis)].store(nullptr);
        m_data->m_dustEffect = gametest::Create<ParticleSystem>()->get_gameObject();
        m_data->m_detachEffectCore = gametest::Create<ParticleSystem>()->get_gameObject();
        m_data->m_detachEffect = gametest::Create<ParticleSystem>()->get_gameObject();
        NewEffectManager();
    }
    void TearDown() override
    {
        GameBehaviour::s_effectManager = nullptr;
        VehicleSound::TearDown();
    }
    void NewEffectManager()
    {
        m_effects = gametest::Create<EffectManager>();
        GameBehaviour::s_effectManager = m_effects;
    }
    EffectPool* PoolOf(GameObject* prefab)
    {
        return m_effects->GetPool(prefab->GetComponent<ParticleSystem>());
    }
    EffectManager* m_effects = nullptr;
};
} // namespace

TEST_F(VehicleEffects, DustRisesFromDustTaggedContactsOfPartsWithBodiesAtMostOnceAQuarterSecond)
{
    struct Hit
    {
        float after; // seconds after the first strike
        const char* tag;
        bool body;
    };
    struct Case
    {
        const char* name;
        std::vector<Hit> strikes; // each by another part
        int dust;
    };
    const char* dust = BasePart::kDustTag;
    const Case cases[] = {
        {"two strikes 0.2 s apart", {{0.0f, dust, true}, {0.2f, dust, true}}, 1},
        {"two strikes 0.3 s apart", {{0.0f, dust, true}, {0.3f, dust, true}}, 2},
        {"an untagged object", {{0.0f, nullptr, true}}, 0},
        {"an untagged object holds no dust back",
         {{0.0f, BasePart::kGroundTag, true}, {0.1f, dust, true}},
         1},
        {"a part without a body", {{0.0f, dust, false}}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BasePart::s_lastDustTime = 0.0f;
        NewEffectManager();
        for (const Hit& s : c.strikes)
        {
            BasePart* part = MakePart(5);
            if (s.body)
                gametest::AddSibling(part, rt::ClassOf<Rigidbody>());
            PoseOf(part).local = Vector3{2, 1, 0};
            gametest::Engine().time = 7.0f + s.after;
            part->OnCollisionEnter(Touch(0, s.tag));
        }
        EffectPool* pool = PoolOf(m_data->m_dustEffect);
        ASSERT_EQ(pool->m_active->get_Count(), c.dust);
        if (c.dust == 0)
            continue;
        const Vector3 at = gametest::NativeOf(pool->m_active->Peek()->get_gameObject())->position;
        EXPECT_EQ(at.x, 2.0f);
        EXPECT_EQ(at.y, 1.0f);
        EXPECT_EQ(at.z, -1.0f) << "one unit in front of the part";
    }
}

TEST_F(VehicleEffects, ADetachEffectTurnsAboutForwardByTheSeededDrawWithinThirtyDegrees)
{
    // The draws of the seed, in order: five new instances, then one reused after a frame.
    constexpr int kNew = 5;
    Random::InitState(55);
    float drawn[kNew + 1];
    for (float& angle : drawn)
        angle = Random::Range(-30.0f, 30.0f);
    Random::InitState(55);
    auto angleOf = [](ParticleSystem* system)
    {
        const Quaternion q = gametest::NativeOf(system->get_gameObject())->rotation;
        EXPECT_NEAR(q.x, 0.0f, 1e-6f) << "about forward only";
        EXPECT_NEAR(q.y, 0.0f, 1e-6f) << "about forward only";
        return 2.0f * std::atan2(q.z, q.w) * 180.0f / 3.14159265f;
    };
    for (int i = 0; i < kNew; ++i)
        m_part->Detach(true);
    EffectPool* pool = PoolOf(m_data->m_detachEffectCore); // a frame part's
    ASSERT_EQ(pool->m_active->get_Count(), kNew);
    float low = 30.0f, high = -30.0f;
    for (int i = 0; i < kNew; ++i)
    {
        ParticleSystem* system = pool->m_active->Dequeue();
        pool->m_active->Enqueue(system);
        const float angle = angleOf(system);
        EXPECT_NEAR(angle, drawn[i], 1e-3f) << i;
        EXPECT_LE(std::fabs(angle), 30.0f + 1e-3f) << i;
        low = std::min(low, angle);
        high = std::max(high, angle);
    }
    EXPECT_GT(high - low, 1.0f) << "each detach draws its own angle";
    // The oldest instance has finished: the next detach reuses it, turned to its own angle.
    ParticleSystem* oldest = pool->m_active->Peek();
    m_effects->Update();
    m_part->Detach(true);
    EXPECT_EQ(pool->m_active->get_Count(), kNew);
    EXPECT_NEAR(angleOf(oldest), drawn[kNew], 1e-3f);
    // Parts other than drivers and frames play the general effect.
    BasePart* other = MakePart(22);
    other->m_contraption = vehicle;
    other->Detach(true);
    EXPECT_EQ(PoolOf(m_data->m_detachEffect)->m_active->get_Count(), 1);
}
} // namespace vehicle_tests
