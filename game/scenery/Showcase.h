// A menu backdrop of saved vehicles driving by: the showcase loads and shuffles vehicle layouts,
// builds each one with randomly chosen part variants at the left edge of the view, follows it with an
// orthographic camera through a five-state cycle (wait, zoom in, follow, return home, approach the
// next one) and dismantles it part by part. Also a mover that swings its object back and forth.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct Camera;
struct TextAsset;
} // namespace TorvoEngine
struct BasePart;
struct Contraption;
struct ContraptionDataset;
struct ContraptionDatasetUnit;
struct GameData;

struct ShowcaseVehicle : TorvoEngine::MonoBehaviour
{
    static constexpr float kPartInterval = 0.05f;  // one part leaves every 0.05 s
    static constexpr float kPartShift = 1000.0f;   // how far a removed part is moved along +x
    static constexpr int32_t kStandardChance = 50; // r <= 50 of 0..99 keeps the standard part

    GameData* gameData;
    TorvoEngine::TextAsset* layout;
    Contraption* contraption;
    float timer;
    bool removalArmed;
    float removalDelay;
    bool dismantling;
    rt::Queue<BasePart*>* partQueue;

    void Ctor();
    // The start x of a vehicle: left of the view of a 15-unit-high orthographic camera.
    static float StartX(float screenWidth, float screenHeight);
    Contraption* SpawnContraption(TorvoEngine::TextAsset* layout);
    void BuildFromLayout(ContraptionDataset* dataset);
    void PlacePart(ContraptionDatasetUnit* unit, BasePart* prefab);
    BasePart* CreatePart(int32_t x, int32_t y, BasePart* prefab);
    void ScheduleRemoval(float delay);
    void Update();
    static bool IsReleasedPart(BasePart* part);
};

struct ContraptionShowcase : TorvoEngine::MonoBehaviour
{
    static constexpr float kWideSize = 15.0f; // orthographic size at home
    static constexpr float kCloseSize = 8.0f; // orthographic size while following
    static constexpr float kFollowLimit = 30.0f;
    static constexpr float kRemovalDelay = 4.0f;
    static constexpr float kUnloadInterval = 600.0f;

    ShowcaseVehicle* vehiclePrefab;
    rt::List<TorvoEngine::TextAsset*>* layouts;
    int32_t nextLayout;
    Contraption* contraption;
    ShowcaseVehicle* vehicle;
    float time;
    TorvoEngine::Camera* showcaseCamera;
    TorvoEngine::GameObject* followed; // the vehicle's part of type 10
    TorvoEngine::Vector3 home;
    float returnSize;
    TorvoEngine::Vector3 returnFrom;
    TorvoEngine::Vector3 slerpStart;
    int32_t state;
    float approachTime;
    float unloadTimer;

    void Ctor();
    void Start();
    void Update();
    void SpawnNext();
    void Shuffle();
    void SetState(int32_t s);
    TorvoEngine::Vector3 GetFollowTarget();

private:
    TorvoEngine::Vector3 Target();
};

struct PingPongMover : TorvoEngine::MonoBehaviour
{
    static constexpr float kLength = 14.0f;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Update();
};

void RegisterShowcaseClasses(rt::Image* image);
