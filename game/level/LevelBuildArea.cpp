// The level manager's return to building where the running vehicle stopped, its camera settings drawn in
// the scene editor, and its theme sound.
#include <cmath>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameTags.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjects.h"
#include "game/ui/GameData.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"

namespace TE = TorvoEngine;

// Probes one sphere per cell over the build grid, with one extra column on each side, and counts
// those that touch nothing in the mask. Columns -2 to 2 with 3 rows make 7 by 3 probes, so the
// best result is 21.
int32_t LevelManager::CountFreeCells(float originX, float y, float z, int32_t groundMask)
{
    int32_t free = 0;
    for (int32_t c = m_gridMinColumn - 1; c <= m_gridMaxColumn + 1; ++c)
        for (int32_t r = 0; r < m_gridRows; ++r)
            if (!TE::Physics::CheckSphere(
                    TE::Vector3{originX + static_cast<float>(c), y + static_cast<float>(r), z},
                    kCellProbeRadius, groundMask))
                ++free;
    return free;
}

// Puts the build area where the built key part lines up with the running one, then tries a
// sideways shift for each grid column and keeps the one with the most free cells.
void LevelManager::MoveBuildAreaToVehicle()
{
    // Without a mode object, a vehicle being built or a running vehicle with their key parts there is
    // nowhere to move to.
    if (m_gameMode == nullptr)
        return;
    Contraption* proto = get_ContraptionProto();
    Contraption* running = get_ContraptionRunning();
    if (!TE::Object::op_Implicit(proto) || !TE::Object::op_Implicit(running))
        return;
    BasePart* builtKey = proto->FindPartOfType10();
    BasePart* runningKey = running->FindPartOfType10();
    if (!TE::Object::op_Implicit(builtKey) || !TE::Object::op_Implicit(runningKey))
        return;
    const TE::Vector3 a = builtKey->get_transform()->get_localPosition();
    const TE::Vector3 p = runningKey->get_transform()->get_position();
    const int32_t layer = vehicle::physics::NameToLayer(BasePart::kGroundLayer);
    // A layer number becomes a one-bit mask, so layer 8 gives 256. A name that is not found gives
    // a negative number, which must not be used as a shift, so the mask is then 0.
    const int32_t groundMask = layer >= 0 ? 1 << layer : 0;

    TE::RaycastHit hit{};
    // Subtracting the distance to the ground from the part's height gives the ground's height, and
    // the clearance lifts the area above it. From a height of 5 with ground 3 below, y is 2 plus
    // the clearance. With no ground in reach the part's own height is kept.
    const float y = TE::Physics::Raycast(p, TE::Vector3{0, -1, 0}, hit, kGroundProbeDistance, groundMask)
                        ? p.y - hit.get_distance() + kGroundClearance
                        : p.y;
    // Placing the vehicle's origin here brings its key part to the running part's x: a part at
    // local x 2 and a running part at 50 give 48.
    const float dx = p.x - a.x;
    int32_t bestShift = 0;
    int32_t bestScore = -1;
    for (int32_t s = m_gridMinColumn; s <= m_gridMaxColumn; ++s)
    {
        // The extra point favours staying unshifted when the counts are equal. If shift -1 has 20
        // free cells and shift 0 also has 20, shift 0 wins with 21.
        const int32_t score =
            CountFreeCells(dx + static_cast<float>(s), y, p.z, groundMask) + (s == 0 ? 1 : 0);
        // The strict comparison leaves a tie with the lowest shift tried. Starting from -1 means
        // even a score of 0 is accepted.
        if (score > bestScore)
        {
            bestScore = score;
            bestShift = s;
        }
    }
    const TE::Vector3 target{dx + static_cast<float>(bestShift), y, 0.0f};
    // The controller and the vehicle being built get the same position, so the grid and the parts
    // stay together; the controller may be absent.
    if (TE::Object::op_Implicit(m_buildModeController))
        m_buildModeController->get_transform()->set_position(target);
    proto->get_transform()->set_position(target);
}

// The line needs both the construction spot and the preview target, while each view box needs just
// its own anchor. Without a tagged main camera the boxes are left out and the line is still drawn.
void LevelManager::OnDrawGizmos()
{
    TE::Gizmos::set_color(TE::Color{0.0f, 1.0f, 0.0f, 1.0f});
    ConstructionSpot* spot = GameBehaviour::FindFirstObjectOfType<ConstructionSpot>();
    TE::Transform* preview = FindPreviewTarget();
    const bool hasSpot = TE::Object::op_Implicit(spot);
    if (hasSpot && preview != nullptr)
        TE::Gizmos::DrawLine(spot->get_transform()->get_position(), preview->get_position());
    // A view setting's box: as wide as the main camera sees at the setting's distance, at 4:3.
    const auto drawView = [](TE::Vector3 at, TE::Vector3 setting)
    {
        TE::GameObject* holder = game::FindTagged(game::kMainCameraTag);
        TE::Camera* camera = TE::Object::op_Implicit(holder) ? holder->GetComponent<TE::Camera>() : nullptr;
        if (!TE::Object::op_Implicit(camera))
            return;
        const float width = std::tan(camera->get_fieldOfView() * TE::Mathf::Deg2Rad) * std::fabs(setting.z);
        TE::Gizmos::DrawWireCube(at + TE::Vector3{setting.x, setting.y, 0.0f},
                                 TE::Vector3{width, width / 1.3333334f, 0.0f});
    };
    if (hasSpot)
        drawView(spot->get_transform()->get_position(), m_buildViewSetting);
    if (preview != nullptr)
        drawView(preview->get_position(), m_previewViewSetting);
}

// Picks a theme by which marker object is in the scene, then creates its sound source under the
// level. The tests run in order and the first match wins: with markers 1 and 3 both present, theme
// 1 is chosen.
void LevelManager::StartThemeSound()
{
    auto present = [](int32_t i)
    { return TE::Object::op_Implicit(TE::GameObject::Find(rt::StringNew(kThemeObjects[i]))); };
    int32_t theme = -1;
    if (present(0))
        theme = 0;
    else if (present(1))
        theme = 1;
    else if (m_themeLevel || present(2))
        theme = 2;
    else if (present(3))
        theme = 3;
    else if (present(4))
        theme = 4;
    else if (present(5))
        theme = 5;
    else if (present(6) || present(7))
        theme = 6;
    auto* data = rt::As<GameData>(get_GameData());
    // A theme of -1 means no marker was found. The count test covers game data that lists fewer
    // sounds than there are themes.
    if (theme < 0 || data == nullptr || data->m_themeSounds == nullptr ||
        theme >= data->m_themeSounds->get_Count())
        return;
    BundleAssetReference* reference = data->m_themeSounds->get_Item(theme);
    TE::GameObject* prefab = reference != nullptr ? reference->Load<TE::GameObject>() : nullptr;
    // A prefab without an audio source on it is turned down before the audio manager is asked for
    // a source.
    if (!TE::Object::op_Implicit(prefab) || !TE::Object::op_Implicit(prefab->GetComponent<TE::AudioSource>()))
        return;
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (!TE::Object::RtIsNull(audio))
        m_themeSound = audio->GetOrCreateSourceObject(prefab, get_transform());
}
