/*
 * Runs the building phase of a level: pointer input becomes parts placed on, lifted from and
 * removed from a contraption on a grid, against a limited stock per part type. Awake builds the
 * stock, the grid cells and the HUD links; Update then moves the preview, handles the pointer and
 * looks for swipes and idleness. m_selectedIndex names the stock entry in hand, -1 for none, and
 * that entry's m_usedCount already includes the unit in hand, so starting, dropping and cancelling
 * a drag must keep the count balanced. PlacePart does the placing for the drag, tap and restore
 * paths, while its callers count the new unit and announce it.
 */
#include "game/level/BuildModeController.h"

#include <cmath>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/LevelManager.h"
#include "game/level/PartSelectorPanel.h"
#include "game/level/ScreenHost.h"
#include "game/render/level/LevelUnlocks.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// The session's game data, else the scene's.
GameData* CurrentGameData()
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    return data != nullptr ? data : GameData::get_Instance();
}
} // namespace

// The type is read from the entry's part and not stored in the entry, so m_part must be set before
// this is called. The searches by type test m_part first for that reason.
int32_t PartStockEntry::get_PartType()
{
    return TE::Deref(m_part)->m_partType;
}

void PartStockEntry::RegisterClass(rt::Image* image)
{
    using E = PartStockEntry;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<E>(image, game::kGameNamespace, "PartStockEntry",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(E, m_part, P)
        .TORVO_RT_FIELD(E, m_icon, P)
        .TORVO_RT_FIELD(E, m_column, P)
        .TORVO_RT_FIELD(E, m_row, P)
        .TORVO_RT_FIELD(E, m_usedCount, P)
        .TORVO_RT_FIELD(E, m_limit, P)
        .TORVO_RT_FIELD(E, m_spare, P)
        .TORVO_RT_FIELD(E, m_variantIndex, P)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, get_Remaining)
        .TORVO_RT_METHOD(E, get_PartType);
}

void BuildModeController::Ctor()
{
    m_partsPerRow = kPartsPerRow;
    m_entries = rt::NewObject<rt::List<PartStockEntry*>>();
    m_extraEntries = rt::NewObject<rt::List<PartStockEntry*>>();
    // Both indices start at -1 because 0 is a valid entry; a zero here would mean that the first
    // entry is already in hand or chosen in the panel.
    m_selectedIndex = -1;
    m_panelIndex = -1;
    m_touchMode = true;
    m_cells = rt::NewObject<rt::Dictionary<int32_t, TE::GameObject*>>();
    m_alwaysAvailableParts = rt::NewObject<rt::List<BasePart*>>();
    m_partPrefabs = rt::NewObject<rt::List<TE::Transform*>>();
    GameBehaviour::Ctor();
}

// The stock is built before the panel is told of it, and the HUD is searched before the wider
// scene search, so a panel on the HUD path wins and FindObjectOfType is just the fallback.
void BuildModeController::Awake()
{
    EventManager::AddListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &BuildModeController::OnMoveCommand>(this));
    EventManager::AddListener<PartVariantSelectedEvent>(
        EventManager::Handler<PartVariantSelectedEvent, &BuildModeController::OnPartTypeConfirmed>(this));
    EventManager::AddListener<PauseChangedEvent>(
        EventManager::Handler<PauseChangedEvent, &BuildModeController::OnPauseChanged>(this));
    const bool device = !TE::Application::get_isEditor();
    const bool option10 = BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->get_Option10();
    // Three input modes follow from two flags. In the editor m_editor is true and touch is off; on
    // a device touch is on; on a device with option 10 both are false, and get_DragThreshold then
    // returns the device threshold.
    m_touchMode = device && !option10;
    m_editor = !device;
    BuildStock();
    CreateGridCells();
    FindHudObjects();
    if (TE::Object::RtIsNull(m_panel))
        m_panel = TE::Object::FindObjectOfType<PartSelectorPanel>();
    if (!TE::Object::RtIsNull(m_panel))
    {
        // The panel is given the list object itself. RebuildStock replaces that list, which is why
        // it has to call SetEntries again.
        m_panel->SetEntries(m_entries);
        m_panel->SetController(this);
    }
}

// Makes one cell object for each grid position the level allows and files it in m_cells under its
// cell key, where ProcessPointer looks up the cell to highlight. Without a level or a usable
// prefab no root is made and the highlight finds no cells.
void BuildModeController::CreateGridCells()
{
    LevelManager* level = Level();
    if (!TE::Object::op_Implicit(level))
        return;
    // The level's prefab may be given as the prefab's game object or its transform.
    rt::Object* levelPrefab = level->get_CellPrefab();
    TE::GameObject* prefab = nullptr;
    if (auto* object = rt::As<TE::GameObject>(levelPrefab);
        object != nullptr && TE::Object::op_Implicit(object))
        prefab = object;
    else if (auto* transform = rt::As<TE::Transform>(levelPrefab);
             transform != nullptr && TE::Object::op_Implicit(transform))
        prefab = transform->get_gameObject();
    else if (TE::Object::op_Implicit(m_cellPrefab))
        prefab = m_cellPrefab->get_gameObject();
    if (prefab == nullptr)
        return;
    auto* root = rt::NewObject<TE::GameObject>(rt::StringNew(kGridRootName));
    m_gridRoot = root->get_transform();
    // The root sits exactly on the controller, so a cell's local x and y are its grid coordinates,
    // measured from the same origin that ScreenToCell and CellToWorld use. Moving the root would
    // shift the drawn grid away from the cells the pointer hits.
    m_gridRoot->set_parent(get_transform());
    m_gridRoot->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    m_cells->Clear();
    // Rows run from 0 up to but not including the row count, while the column range includes both
    // ends. Columns -2 to 2 with 3 rows give 15 positions, less those the level does not allow.
    for (int32_t y = 0; y < level->get_GridRows(); ++y)
        for (int32_t x = level->get_GridMinColumn(); x <= level->get_GridMaxColumn(); ++x)
        {
            if (!level->IsCellAllowed(x, y))
                continue;
            auto* cell = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
            if (cell == nullptr)
                continue;
            cell->SetActive(true);
            cell->get_transform()->set_parent(m_gridRoot);
            cell->get_transform()->set_localPosition(
                TE::Vector3{static_cast<float>(x), static_cast<float>(y), 1.0f});
            m_cells->set_Item(Contraption::CellKey(x, y), cell);
        }
}

// Looks up the HUD objects by path under the HUD root. A path that is not found leaves its field
// null, and the methods that use the markers and arrows check for that, so a HUD may lack some of
// them.
void BuildModeController::FindHudObjects()
{
    TE::GameObject* hud = TE::GameObject::Find(rt::StringNew(kHudRootName));
    if (!TE::Object::op_Implicit(hud))
        return;
    TE::Transform* root = hud->get_transform();
    auto child = [&](const char* path) -> TE::GameObject*
    {
        TE::Transform* found = root->Find(rt::StringNew(path));
        return TE::Object::op_Implicit(found) ? found->get_gameObject() : nullptr;
    };
    m_leftMarker = child(kLeftMarkerPath);
    m_rightMarker = child(kRightMarkerPath);
    m_arrowRoot = child(kArrowRootPath);
    m_arrowLeft = child(kArrowLeftPath);
    m_arrowRight = child(kArrowRightPath);
    m_arrowUp = child(kArrowUpPath);
    m_arrowDown = child(kArrowDownPath);
    // m_panel is overwritten only when the component is really found, so a panel assigned
    // beforehand survives a HUD without one.
    if (TE::GameObject* panel = child(kPartPanelPath))
        if (auto* component = panel->GetComponent<PartSelectorPanel>(); TE::Object::op_Implicit(component))
            m_panel = component;
}

// Tells whether the whole vehicle can move by one step: the contraption must agree and each part's
// own coordinates must stay in the grid. With parts in columns 0 and 2 and a last column of 2, dx
// = 1 would put the second at 3, so the answer is false. Without a level the contraption's answer
// stands alone.
bool BuildModeController::CanShiftWithinGrid(int32_t dx, int32_t dy)
{
    if (!TE::Object::op_Implicit(m_contraption) || !m_contraption->CanShiftParts(dx, dy))
        return false;
    LevelManager* level = Level();
    if (!TE::Object::op_Implicit(level))
        return true;
    rt::List<BasePart*>* parts = m_contraption->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* part = parts->get_Item(i);
        const int32_t x = part->m_coordX + dx;
        const int32_t y = part->m_coordY + dy;
        if (x < level->get_GridMinColumn() || x > level->get_GridMaxColumn() || y < 0 ||
            y >= level->get_GridRows())
            return false;
    }
    return true;
}

// Shows or hides the arrow of one direction. The horizontal step is looked at first, so pass a
// step along a single axis; for (0, 1) both tests of dx fail and dy picks the up arrow.
void BuildModeController::UpdateMoveArrow(int32_t dx, int32_t dy)
{
    TE::GameObject* arrow = dx > 0 ? m_arrowRight : dx < 0 ? m_arrowLeft : dy > 0 ? m_arrowUp : m_arrowDown;
    if (!TE::Object::op_Implicit(arrow))
        return;
    // Renderer and collider are switched together, since an arrow with just its renderer off could
    // still be hit. The object itself stays active.
    const bool on = CanShiftWithinGrid(dx, dy);
    if (auto* renderer = arrow->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
        renderer->set_enabled(on);
    if (auto* collider = arrow->GetComponent<TE::Collider>(); TE::Object::op_Implicit(collider))
        collider->set_enabled(on);
}

void BuildModeController::UpdateAllMoveArrows()
{
    UpdateMoveArrow(-1, 0);
    UpdateMoveArrow(1, 0);
    UpdateMoveArrow(0, 1);
    UpdateMoveArrow(0, -1);
}

// Refreshes the arrows after a change in one cell, limited to the grid edges that cell touches.
// With columns -3 to 3 and 4 rows, a change at (3, 0) refreshes right and down, and one at (0, 1)
// refreshes none.
void BuildModeController::UpdateMoveArrows(int32_t x, int32_t y)
{
    LevelManager* level = Level();
    // With one part or none the vehicle has just begun or nearly gone, so a change in an inner
    // cell can matter to each direction and all four arrows are worked out.
    if (!TE::Object::op_Implicit(level) || !TE::Object::op_Implicit(m_contraption) ||
        m_contraption->get_Parts()->get_Count() <= 1)
    {
        UpdateAllMoveArrows();
        return;
    }
    if (x == level->get_GridMinColumn())
        UpdateMoveArrow(-1, 0);
    if (x == level->get_GridMaxColumn())
        UpdateMoveArrow(1, 0);
    if (y == 0)
        UpdateMoveArrow(0, -1);
    if (y == level->get_GridRows() - 1)
        UpdateMoveArrow(0, 1);
}

// Keeps the two side markers beside the grid although they live in the HUD camera's space: a grid
// point goes through the world camera to the screen and from there into the HUD's world. Update
// calls this each frame, so the markers follow camera movement.
void BuildModeController::PositionSideMarkers()
{
    if (!TE::Object::op_Implicit(m_leftMarker) && !TE::Object::op_Implicit(m_rightMarker))
        return;
    LevelManager* level = Level();
    if (!TE::Object::op_Implicit(level))
        return;
    TE::Camera* world = TE::Camera::get_main();
    TE::Camera* hud = GameBehaviour::get_MainCamera();
    if (!TE::Object::op_Implicit(world) || !TE::Object::op_Implicit(hud))
        return;
    // The middle is taken between row centres: 5 rows have centres 0 to 4 and a middle of 2. The
    // markers aim one column outside the grid, so columns -2 to 2 give -3 and 3, before the gap is
    // added in HUD units.
    const float middle = static_cast<float>(level->get_GridRows() - 1) * 0.5f;
    const TE::Vector3 origin = get_transform()->get_position();
    auto place = [&](TE::GameObject* marker, float column, float gap)
    {
        if (!TE::Object::op_Implicit(marker))
            return;
        TE::Transform* transform = marker->get_transform();
        const TE::Vector3 screen = world->WorldToScreenPoint(origin + TE::Vector3{column, middle, 0.0f});
        TE::Vector3 target = hud->ScreenToWorldPoint(screen) + TE::Vector3{gap, 0.0f, 0.0f};
        const TE::Vector3 now = transform->get_position();
        // The converted point carries a depth that belongs to the conversion, so the marker keeps
        // its own z and its place in the HUD's layering.
        target.z = now.z;
        // A marker that is already in place is not written again, which spares a transform change
        // in each frame where the camera stands still.
        if (TE::Vector3::Distance(target, now) > 1e-6f)
            transform->set_position(target);
    };
    place(m_leftMarker, static_cast<float>(level->get_GridMinColumn() - 1), -kMarkerGap);
    place(m_rightMarker, static_cast<float>(level->get_GridMaxColumn() + 1), kMarkerGap);
}

// Takes back the three subscriptions made in Awake. A listener added there needs its counterpart
// here, or the event manager would keep a handler bound to a destroyed controller.
void BuildModeController::OnDestroy()
{
    EventManager::RemoveListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &BuildModeController::OnMoveCommand>(this));
    EventManager::RemoveListener<PartVariantSelectedEvent>(
        EventManager::Handler<PartVariantSelectedEvent, &BuildModeController::OnPartTypeConfirmed>(this));
    EventManager::RemoveListener<PauseChangedEvent>(
        EventManager::Handler<PauseChangedEvent, &BuildModeController::OnPauseChanged>(this));
}

// This ends the drag instead of cancelling it, so a part lifted from the grid is not put back into
// its cell as CancelDrag would do.
void BuildModeController::OnPauseChanged(PauseChangedEvent event)
{
    // Pausing drops the part in hand: the drag ends and its unit goes back to the stock. The part
    // panel keeps nothing of the dragged part, so it is not told.
    if (event.paused && IsDragging())
        EndDrag();
}

// Puts a part lifted from the grid back into the cell it came from when its type is confirmed.
// ProcessPointer noted the cell and the type at the moment of lifting.
void BuildModeController::OnPartTypeConfirmed(PartVariantSelectedEvent event)
{
    const bool pending = m_pendingPlace;
    // The note is used up before the checks, so one confirmation settles it: a confirmation of
    // another type, or one whose cell is no longer allowed, drops it as well.
    m_pendingPlace = false;
    const int32_t type = event.partType;
    if (type == 0 || !pending || type != m_pendingPartType)
        return;
    PartStockEntry* entry = FindEntry(type);
    LevelManager* level = Level();
    // The unit goes back only while the stock has it and the cell can take it again.
    if (entry == nullptr || entry->get_Remaining() <= 0 || !TE::Object::op_Implicit(level) ||
        !level->IsCellAllowed(m_pendingX, m_pendingY))
        return;
    BasePart* part = PlacePart(m_pendingX, m_pendingY, entry->m_part);
    if (!TE::Object::op_Implicit(part))
        return;
    // PlacePart does not count the new unit. It is added once the part really stands, and the
    // stock is announced after that so listeners get the new remainder.
    ++entry->m_usedCount;
    AnnounceStock(type);
    UpdateMoveArrows(m_pendingX, m_pendingY);
    EventManager::Send<PartPlacedEvent>(
        PartPlacedEvent{type, entry->m_variantIndex, part->get_transform()->get_position()});
}

// Turns a cell covered by a larger part into that part's own cell and leaves the coordinates alone
// when no neighbour covers it. A press at (4, 3) on a part that stands at (4, 2) and reaches one
// row up becomes (4, 2).
void BuildModeController::SnapToPartOrigin(int32_t* x, int32_t* y)
{
    if (!TE::Object::op_Implicit(m_contraption))
        return;
    // The candidates are the three cells of the row below and the two beside the pressed one; the
    // row above is not searched. The list is filled before the loop writes to x and y, and the
    // first covering part wins.
    const int32_t cells[5][2] = {
        {*x - 1, *y - 1}, {*x, *y - 1}, {*x + 1, *y - 1}, {*x - 1, *y}, {*x + 1, *y}};
    for (const auto& c : cells)
    {
        BasePart* part = m_contraption->FindPartAt(c[0], c[1]);
        if (!TE::Object::op_Implicit(part))
            continue;
        if (part->get_OwningPart()->CoversCell(c[0], c[1], *x, *y))
        {
            *x = c[0];
            *y = c[1];
            return;
        }
    }
}

namespace
{
bool IsLinkOrRope(BasePart* part)
{
    return TE::Object::op_Implicit(part) &&
           (part->m_partType == vehicle::kTypeElasticLink || part->m_partType == vehicle::kTypeRope);
}
} // namespace

// Makes room for a part about to be placed; PlacePart calls it before AddPartAt. First the other
// cells of the part's own footprint are emptied, then a part of one cell also removes wide parts
// standing close enough to reach over it. What is removed goes back to the stock.
void BuildModeController::ClearFootprint(int32_t x, int32_t y, BasePart* part)
{
    if (!TE::Object::op_Implicit(part) || !TE::Object::op_Implicit(m_contraption))
        return;
    // The bounds are relative to the part's cell and include both ends. Bounds of -1 to 1 across
    // and 0 to 1 up, placed at (5, 2), clear (4, 2), (6, 2), (4, 3), (5, 3) and (6, 3).
    for (int32_t dy = part->m_gridMinY; dy <= part->m_gridMaxY; ++dy)
        for (int32_t dx = part->m_gridMinX; dx <= part->m_gridMaxX; ++dx)
        {
            // The part's own cell is left out because AddPartAt hands back whatever it displaces
            // there, and PlacePart refunds that itself. Clearing it here would take the part away
            // before the contraption can answer.
            if (dx == 0 && dy == 0)
                continue;
            // Elastic links and ropes may share the cells of this wide type, so they stay. The
            // same exception appears below for the opposite order, when the link or rope is the
            // part being placed.
            if (part->m_partType == kTypeWideB && IsLinkOrRope(m_contraption->FindPartAt(x + dx, y + dy)))
                continue;
            ReturnPartToStock(x + dx, y + dy);
        }
    if (part->CoversSeveralCells())
        return;
    // Six cells are searched: the part's own row and the row below, one column to either side. For
    // (5, 2) these are columns 4 to 6 in rows 1 and 2. The choice goes by the owning part's type,
    // without asking whether it covers the cell.
    for (int32_t cy = y - 1; cy <= y; ++cy)
        for (int32_t cx = x - 1; cx <= x + 1; ++cx)
        {
            BasePart* there = m_contraption->FindPartAt(cx, cy);
            if (!TE::Object::op_Implicit(there))
                continue;
            const int32_t type = there->get_OwningPart()->m_partType;
            if (type == kTypeWideA || (type == kTypeWideB && !IsLinkOrRope(part)))
                ReturnPartToStock(cx, cy);
        }
}

// Removes the part in a cell and gives its unit back. It does nothing for an empty cell or when
// the contraption releases no part, so the count changes just for a part that really came off. It
// sends the stock change but no PartRemovedEvent.
void BuildModeController::ReturnPartToStock(int32_t x, int32_t y)
{
    if (!TE::Object::op_Implicit(m_contraption) || !TE::Object::op_Implicit(m_contraption->FindPartAt(x, y)))
        return;
    BasePart* removed = m_contraption->RemovePartAt(x, y);
    if (!TE::Object::op_Implicit(removed))
        return;
    if (PartStockEntry* entry = FindEntry(removed->m_partType))
    {
        --entry->m_usedCount;
        AnnounceStock(entry->get_PartType());
    }
    TE::Object::Destroy(removed->get_gameObject());
    UpdateMoveArrows(x, y);
}

GameData* BuildModeController::BuildSounds()
{
    return rt::As<GameData>(get_GameData());
}

// Accepts null, so callers can pass a missing clip straight through and nothing is played.
void BuildModeController::PlayBuildSound(TE::Object* clip)
{
    if (!TE::Object::op_Implicit(clip))
        return;
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (!TE::Object::RtIsNull(audio))
        audio->Play(rt::As<TE::AudioClip>(clip));
}

// Searches the scene once and keeps the result, as this is called in each frame of Update. While
// no level is found the search is repeated at each call, and callers have to cope with null.
LevelManager* BuildModeController::Level()
{
    if (TE::Object::RtIsNull(m_level))
        m_level = TE::Object::FindObjectOfType<LevelManager>();
    return m_level;
}

// The result is in screen pixels, because ProcessPointer compares it with a distance between
// pointer positions.
float BuildModeController::get_DragThreshold()
{
    return m_editor ? kEditorDragThreshold : m_touchMode ? kTouchDragThreshold : kDeviceDragThreshold;
}

// Notes an edit by the player: the idle hint starts waiting anew and the edit count grows by one.
// ClearContraption sets the count back to 0.
void BuildModeController::MarkChanged()
{
    m_lastActionTime = TE::Time::get_time();
    ++m_changeCount;
}

int32_t BuildModeController::IndexOfPartType(int32_t partType)
{
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
    {
        PartStockEntry* entry = m_entries->get_Item(i);
        if (TE::Object::op_Implicit(entry->m_part) && entry->m_part->m_partType == partType)
            return i;
    }
    return -1;
}

// Call this after the count has changed, since the remainder is read at the time of sending. A
// type without an entry sends nothing.
void BuildModeController::AnnounceStock(int32_t partType)
{
    if (PartStockEntry* entry = FindEntry(partType))
        EventManager::Send<PartStockChangedEvent>(PartStockChangedEvent{partType, entry->get_Remaining()});
}

// Cells are centred on whole numbers from the controller's position. With the origin at x = 10, a
// world x of 12.6 is 2.6 away and gives column 3, while 12.5 gives column 2. The result can lie
// outside the grid, so callers check it with the level or the contraption.
void BuildModeController::ScreenToCell(TE::Vector2 screen, TE::Vector3 offset, int32_t* x, int32_t* y)
{
    const TE::Vector3 world = GameBehaviour::ScreenToWorld(screen.x, screen.y) + offset;
    const TE::Vector3 origin = get_transform()->get_position();
    // Halves round to even (the default rounding mode).
    *x = static_cast<int32_t>(std::nearbyint(world.x - origin.x));
    *y = static_cast<int32_t>(std::nearbyint(world.y - origin.y));
}

// Starts a drag from the parts panel, while the level is in its building state. An entry that is
// not in the list, or whose units are all used, ends the current drag instead.
void BuildModeController::SelectFromPanel(PartStockEntry* entry)
{
    LevelManager* level = Level();
    if (!TE::Object::op_Implicit(level) || level->get_GameState() != LevelState::Building)
        return;
    const int32_t index = m_entries->IndexOf(entry);
    if (index < 0 || entry->m_usedCount >= entry->m_limit)
    {
        EndDrag();
        return;
    }
    // The unit is taken when the drag begins and not when the part lands, because SelectEntry
    // gives one unit back for the entry it lets go. Without this step each drag from the panel
    // would add a unit.
    ++entry->m_usedCount;
    AnnounceStock(entry->get_PartType());
    SelectEntry(index, false, 0, 0);
}

// Changes what is in hand and is the place where a drag begins, switches or ends. The unit of the
// previous entry goes back to the stock, but the unit of the new one must already be counted by
// the caller. An index outside the list means an empty hand.
void BuildModeController::SelectEntry(int32_t index, bool fromGrid, int32_t x, int32_t y)
{
    // This is set before the preview is made, because DraggedPart reads it to choose between the
    // entry's part and a variant.
    m_dragFromGrid = fromGrid;
    m_originX = x;
    m_originY = y;
    m_pressed = false;
    // Under a finger the part rides just above it, where the finger does not hide it, wherever it was
    // picked up: a part taken from a bar at the screen's top edge, held higher, would leave the screen.
    // A mouse pointer hides nothing: there the part sits at the pointer and lands in the cell under it.
    if (m_touchMode)
        m_dragOffset = TE::Input::get_mousePresent() ? TE::Vector3{0.0f, 0.0f, 0.0f}
                                                     : TE::Vector3{0.0f, kTouchDragLift, 0.0f};
    // Going from entry 2 with 3 units used to entry 4 lowers entry 2 to 2 and announces it. A
    // caller that has turned the unit in hand into a placed part must set m_selectedIndex to -1
    // first, so this step finds nothing to return.
    if (m_selectedIndex >= 0 && m_selectedIndex < m_entries->get_Count())
    {
        PartStockEntry* previous = m_entries->get_Item(m_selectedIndex);
        --previous->m_usedCount;
        AnnounceStock(previous->get_PartType());
    }
    m_selectedIndex = index;
    if (index < 0 || index >= m_entries->get_Count())
    {
        m_selectedIndex = -1;
        DestroyPreview();
        // The drag is over: no cell waits under a part any more, the one it was dropped on included.
        ClearCellHighlight();
        return;
    }
    CreatePreview(m_entries->get_Item(index));
    EventManager::Send<PartDragStartedEvent>(
        PartDragStartedEvent{m_entries->get_Item(index)->get_PartType()});
}

// Gives the highlighted cell its saved scale back before forgetting it; dropping the pointer first
// would leave the cell enlarged. It may be called with no cell highlighted.
void BuildModeController::ClearCellHighlight()
{
    if (TE::Object::op_Implicit(m_highlightedCell))
        m_highlightedCell->get_transform()->set_localScale(m_highlightedCellScale);
    m_highlightedCell = nullptr;
}

// The reverse of ScreenToCell for a whole cell: it returns the cell's centre in world space at the
// controller's depth.
TE::Vector3 BuildModeController::CellToWorld(int32_t x, int32_t y)
{
    return get_transform()->get_position() + TE::Vector3{static_cast<float>(x), static_cast<float>(y), 0.0f};
}

// The two cameras share the screen but not their world space, so the point is carried over by its
// screen position. If either camera is missing the point comes back unchanged.
TE::Vector3 BuildModeController::WorldToHudWorld(TE::Vector3 world)
{
    TE::Camera* engineCamera = TE::Camera::get_main();
    TE::Camera* hud = GameBehaviour::get_MainCamera();
    if (!TE::Object::op_Implicit(engineCamera) || !TE::Object::op_Implicit(hud))
        return world;
    return hud->ScreenToWorldPoint(engineCamera->WorldToScreenPoint(world));
}

TE::Vector3 BuildModeController::CellToHudWorld(int32_t x, int32_t y)
{
    return WorldToHudWorld(CellToWorld(x, y));
}

TE::Vector3 BuildModeController::GridPointToHudWorld(TE::Vector3 offset)
{
    return WorldToHudWorld(get_transform()->get_position() + offset);
}

TE::GameObject* BuildModeController::GetPanelItem(int32_t partType)
{
    PartStockEntry* entry = FindEntry(partType);
    if (entry == nullptr || !TE::Object::op_Implicit(m_panel))
        return nullptr;
    TE::GameObject* item = m_panel->GetItem(entry);
    return TE::Object::op_Implicit(item) ? item : nullptr;
}

void BuildModeController::DestroyPreview()
{
    if (TE::Object::op_Implicit(m_dragPreview))
        TE::Object::Destroy(m_dragPreview);
    m_dragPreview = nullptr;
}

// Chooses the prefab for the preview and for the drop. A part lifted from the grid with variant 2
// is looked up again as variant 2, so moving it does not turn it into the entry's standard part. A
// drag from the panel, a variant of 0 or a failed lookup uses the entry's part.
BasePart* BuildModeController::DraggedPart(PartStockEntry* entry)
{
    if (!m_dragFromGrid || m_variantIndex <= 0)
        return entry->m_part;
    GameData* data = CurrentGameData();
    BasePart* variant = data != nullptr ? data->GetPart(entry->get_PartType(), m_variantIndex) : nullptr;
    return TE::Object::op_Implicit(variant) ? variant : entry->m_part;
}

// Builds the look of the part in hand from a copy of its visual child, scaled to the HUD, and
// replaces an earlier preview. A part that cannot be shown leaves no preview, yet the drag itself
// goes on.
void BuildModeController::CreatePreview(PartStockEntry* entry)
{
    DestroyPreview();
    BasePart* part = entry != nullptr ? DraggedPart(entry) : nullptr;
    if (!TE::Object::op_Implicit(part))
        return;
    // The part's looks are its visual child: a part without one has nothing to show apart from its
    // body, which must not follow the pointer.
    TE::Transform* own = part->get_transform();
    if (own->get_childCount() == 0)
        return;
    auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(own->GetChild(0)->get_gameObject()));
    if (!TE::Object::op_Implicit(copy))
        return;
    copy->set_name(rt::StringNew(kDragPreviewName));
    copy->get_transform()->set_parent(nullptr);
    // The HUD distance between two neighbouring cells tells how large one grid unit appears there.
    // If that is 0.5, a visual child with a scale of 1.2 is shown at 0.6.
    const float cell = TE::Vector3::Distance(CellToHudWorld(0, 0), CellToHudWorld(1, 0));
    // The look keeps its own scale within the part, so that the part in hand is as large as the placed one.
    copy->get_transform()->set_localScale(own->GetChild(0)->get_localScale() * cell);
    rt::Array<TE::Renderer*>* renderers = copy->GetComponentsInChildren<TE::Renderer>(true);
    for (int32_t i = 0; renderers != nullptr && i < renderers->Length(); ++i)
    {
        (*renderers)[i]->set_sortingLayerName(rt::StringNew(kDragSortingLayer));
        (*renderers)[i]->set_sortingOrder(0);
    }
    copy->SetActive(true);
    m_dragPreview = copy;
    // The preview is moved at once, otherwise it could be seen where the copy was created until
    // the next Update.
    MovePreview();
}

void BuildModeController::MovePreview()
{
    if (!TE::Object::op_Implicit(m_dragPreview) || !InputLockRegistry::IsInstantiated())
        return;
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    PointerRecord* pointer = InputLockRegistry::get_Instance()->GetActiveTarget();
    if (!TE::Object::op_Implicit(camera) || pointer == nullptr)
        return;
    TE::Vector3 at = GameBehaviour::ScreenToWorld(pointer->position.x, pointer->position.y);
    // The depth is taken from the camera, 2 units along z from it, and not from the pointer, which
    // has no depth of its own. Both offsets are added afterwards, so a z in them still shifts the
    // preview.
    at.z = camera->get_transform()->get_position().z + 2.0f;
    m_dragPreview->get_transform()->set_position(at + m_dragOffset + m_previewOffset);
}

// Ends a drag as if it had not happened: a part lifted from the grid is placed in its old cell
// again, and one from the panel just returns to the stock. If the old cell refuses the part, its
// unit goes to the stock too.
void BuildModeController::CancelDrag()
{
    if (m_dragFromGrid && IsDragging())
    {
        PartStockEntry* entry = m_entries->get_Item(m_selectedIndex);
        BasePart* part = PlacePart(m_originX, m_originY, entry->m_part);
        if (TE::Object::op_Implicit(part))
        {
            // The part is on the grid again: the drag no longer holds it.
            ++entry->m_usedCount;
            // The count is one too high for a moment. With 2 used, one of them in hand, the placed
            // part makes it 3, and EndDrag then gives back the unit in hand and returns it to 2.
            AnnounceStock(entry->get_PartType());
            UpdateMoveArrows(m_originX, m_originY);
            EventManager::Send<PartPlacedEvent>(PartPlacedEvent{entry->get_PartType(), m_variantIndex,
                                                                part->get_transform()->get_position()});
        }
    }
    EndDrag();
}

// The order matters: a second finger cancels the drag before ProcessPointer could drop the part,
// and the swipe check comes after it, so that a press that has just become a drag is no longer
// taken for a swipe. m_inputDisabled stops all of this, the side markers included.
void BuildModeController::Update()
{
    if (m_inputDisabled)
        return;
    if (IsDragging())
    {
        // A long drag counts as activity, so the idle hint does not appear while a part is in
        // hand.
        m_lastActionTime = TE::Time::get_time();
        MovePreview();
    }
    PositionSideMarkers();
    if (TE::Input::get_touchCount() > 1 && IsDragging())
        CancelDrag();
    ProcessPointer();
    CheckSwipe();
    CheckIdleHint();
}

// Opens the overlay when a press outside the HUD is released far enough away. The direction does
// not matter.
void BuildModeController::CheckSwipe()
{
    // A press that turned into a drag ends as a drop, never as a swipe.
    if (IsDragging())
        m_swipePressed = false;
    if (IsDragging() || !InputLockRegistry::IsInstantiated())
        return;
    PointerRecord* pointer = InputLockRegistry::get_Instance()->GetActiveTarget();
    if (pointer == nullptr)
        return;
    // A press on the HUD (a slot of the parts bar, a button) is that control's, never a swipe.
    if (pointer->wentDown && !pointer->overObject)
    {
        m_swipePressed = true;
        m_swipeStart = pointer->position;
    }
    else if (pointer->released && m_swipePressed)
    {
        m_swipePressed = false;
        const float dx = pointer->position.x - m_swipeStart.x;
        const float dy = pointer->position.y - m_swipeStart.y;
        const float width = static_cast<float>(TE::Screen::get_width());
        // The length is measured as a share of the screen width, so the gesture does not depend on
        // the resolution. A move of 300 by 400 pixels is 500 long and gives 0.5 on a screen 1000
        // wide. The width test avoids a division by zero.
        if (width > 0.0f && std::sqrt(dx * dx + dy * dy) / width > kSwipeShare)
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::OpenOverlay});
    }
}

// Removes parts with the right button: the one under a fresh press, and further ones as the
// pointer is drawn across the grid with the button held. It does nothing during a drag or, for the
// held case, while the main button is down as well.
void BuildModeController::RemoveWithRightButton(PointerRecord* pointer)
{
    // The position is stored at the press alone, so moved means away from the place of the press,
    // not since the last frame. A button held without moving therefore removes one part and not
    // what may lie beneath it.
    if (pointer->rightDown)
        m_lastRightPosition = pointer->position;
    const bool moved =
        pointer->position.x != m_lastRightPosition.x || pointer->position.y != m_lastRightPosition.y;
    if (IsDragging() || !(pointer->rightDown || (pointer->rightHeld && moved && !pointer->held)))
        return;
    int32_t x = 0;
    int32_t y = 0;
    ScreenToCell(pointer->position, TE::Vector3{0, 0, 0}, &x, &y);
    BasePart* removed = m_contraption->RemovePartAt(x, y);
    if (!TE::Object::op_Implicit(removed))
        return;
    // Type and position are read for the event while the part still exists; the object is
    // destroyed further down.
    EventManager::Send<PartRemovedEvent>(
        PartRemovedEvent{removed->m_partType, removed->get_transform()->get_position()});
    if (PartStockEntry* entry = FindEntry(removed->m_partType))
    {
        --entry->m_usedCount;
        AnnounceStock(entry->get_PartType());
    }
    MarkChanged();
    TE::Object::Destroy(removed->get_gameObject());
    UpdateAllMoveArrows();
}

// Asks once for the idle hint after a pause that grows with the stored count. With a count of 0
// any time past the last action is enough, with 2 it takes twice kIdleHintStep, and from
// kIdleHintLimit on the hint stays away. The count is read here and not raised.
void BuildModeController::CheckIdleHint()
{
    if (m_idleHintDone)
        return;
    const int32_t shown = GameProgress::GetInt(rt::StringNew(kIdleHintCountKey), 0, 1, nullptr);
    if (shown >= kIdleHintLimit)
    {
        m_idleHintDone = true;
        return;
    }
    if (TE::Time::get_time() - m_lastActionTime > static_cast<float>(shown) * kIdleHintStep)
    {
        m_idleHintDone = true;
        EventManager::Send<HintEvent>(HintEvent{kIdleHintId, true});
    }
}

// Handles one frame of pointer input in fixed stages: note a press, turn its release into a tap,
// turn movement into a drag, place the entry chosen in the panel, remove with the right button,
// and finally highlight or drop for the part in hand. Later stages rely on m_pressed and on the
// drag state the earlier ones leave behind.
void BuildModeController::ProcessPointer()
{
    LevelManager* level = Level();
    if (!TE::Object::op_Implicit(level) || level->get_GameState() != LevelState::Building ||
        !InputLockRegistry::IsInstantiated() || !TE::Object::op_Implicit(m_contraption))
        return;
    // This division rounds up so that a partly filled row counts: 11 entries at 5 per row give (11
    // + 4) / 5 = 3 rows.
    m_panelRows = (m_entries->get_Count() + m_partsPerRow - 1) / m_partsPerRow;
    PointerRecord* pointer = InputLockRegistry::get_Instance()->GetActiveTarget();
    if (pointer == nullptr)
        return;
    int32_t x = 0;
    int32_t y = 0;
    // Press on a part that may become a tap or a drag.
    if (pointer->wentDown && !pointer->overObject && !IsDragging() && !m_pressed)
    {
        ScreenToCell(pointer->position, TE::Vector3{0, 0, 0}, &x, &y);
        // A press on a cell that a wider part covers is a press on that part.
        SnapToPartOrigin(&x, &y);
        BasePart* part = m_contraption->FindPartAt(x, y);
        if (TE::Object::op_Implicit(part))
        {
            // Nothing moves yet. The press keeps its place and cell, and the stages below decide
            // between a tap and a drag.
            m_pressPosition = pointer->position;
            m_originX = x;
            m_originY = y;
            m_pressed = true;
        }
    }
    // The release is handled before the distance is measured, so a press let go in this frame is a
    // tap even if the pointer has jumped past the threshold since the last one.
    if (pointer->released && m_pressed && !IsDragging())
    {
        if (m_contraption->TapPartAt(m_originX, m_originY))
        {
            MarkChanged();
            PlayBuildSound(BuildSounds() != nullptr ? BuildSounds()->m_rotateSound : nullptr);
        }
        m_pressed = false;
    }
    if (m_pressed && !IsDragging())
    {
        const float dx = pointer->position.x - m_pressPosition.x;
        const float dy = pointer->position.y - m_pressPosition.y;
        // A preset part stays where the level put it: a press on it can only tap it.
        BasePart* pressedPart = m_contraption->FindPartAt(m_originX, m_originY);
        const bool preset = TE::Object::op_Implicit(pressedPart) && pressedPart->m_preset;
        if (!preset && std::sqrt(dx * dx + dy * dy) >= get_DragThreshold())
        {
            const int32_t fromX = m_originX;
            const int32_t fromY = m_originY;
            BasePart* removed = m_contraption->RemovePartAt(fromX, fromY);
            m_pressed = false;
            if (TE::Object::op_Implicit(removed))
            {
                // The variant is saved before SelectEntry runs, since the preview is built from
                // it, and it is used again for the drop. The lifted object itself is destroyed in
                // between.
                m_variantIndex = removed->m_customPartIndex;
                EventManager::Send<PartRemovedEvent>(
                    PartRemovedEvent{removed->m_partType, removed->get_transform()->get_position()});
                const int32_t index = IndexOfPartType(removed->m_partType);
                // Until something else ends it, a confirmation of the part's type puts it back here.
                m_pendingPlace = true;
                m_pendingX = fromX;
                m_pendingY = fromY;
                m_pendingPartType = removed->m_partType;
                // The part in hand keeps its unit of stock: the end of the drag gives it back.
                SelectEntry(index, true, fromX, fromY);
                m_panelIndex = index;
                if (!TE::Object::RtIsNull(m_panel) && index >= 0)
                    m_panel->HighlightEntry(m_entries->get_Item(index), level->get_GameState());
                TE::Object::Destroy(removed->get_gameObject());
                UpdateMoveArrows(fromX, fromY);
                PlayBuildSound(BuildSounds() != nullptr ? BuildSounds()->m_pickUpSound : nullptr);
            }
        }
    }
    // Tap to place the entry chosen in the panel: on an empty cell at the press (in the editor also
    // while held), onto a part that takes the entry's part as its replacement at the release.
    if (!IsDragging() && m_panelIndex >= 0 && m_panelIndex < m_entries->get_Count())
    {
        PartStockEntry* chosen = m_entries->get_Item(m_panelIndex);
        ScreenToCell(pointer->position, TE::Vector3{0, 0, 0}, &x, &y);
        // What stands in the cell decides how the tap works. For a replacement both parts must
        // agree to it and their types must differ, so tapping a part with its own type chosen does
        // not swap it for an equal one.
        BasePart* there = m_contraption->FindPartAt(x, y);
        if (!TE::Object::op_Implicit(there))
        {
            if (pointer->wentDown || (m_editor && pointer->held))
                PlaceFromEntry(x, y, chosen);
        }
        else if (pointer->released && TE::Object::op_Implicit(chosen->m_part) &&
                 there->AcceptsStackedPart() && chosen->m_part->CanBeStacked() &&
                 there->get_OwningPart()->m_partType != chosen->get_PartType())
            PlaceFromEntry(x, y, chosen);
    }
    // This runs after the main button's stages and has its own drag check, so a part picked up in
    // this same frame is left to the drag.
    RemoveWithRightButton(pointer);
    if (!IsDragging())
    {
        ClearCellHighlight();
        return;
    }
    PartStockEntry* entry = m_entries->get_Item(m_selectedIndex);
    // The lift is included here, so the target is the cell under the raised part that the player
    // sees and not the one under the finger.
    ScreenToCell(pointer->position, m_dragOffset, &x, &y);
    EventManager::Send<PartDraggedEvent>(PartDraggedEvent{
        entry->get_PartType(),
        GameBehaviour::ScreenToWorld(pointer->position.x, pointer->position.y) + m_dragOffset});
    if (m_touchMode)
    {
        // Off the grid, or over a cell the level does not allow, the lookup leaves this null. That
        // differs from the highlighted cell, so the old highlight is taken away and no new one is
        // set.
        TE::GameObject* cell = nullptr;
        m_cells->TryGetValue(Contraption::CellKey(x, y), &cell);
        if (cell != m_highlightedCell)
        {
            // The cell under the part grows by the highlight's share of a cell's scale and gets its own
            // scale back once the part leaves it: the level's cells keep the size they were made with.
            if (TE::Object::op_Implicit(m_highlightedCell))
                m_highlightedCell->get_transform()->set_localScale(m_highlightedCellScale);
            if (TE::Object::op_Implicit(cell))
            {
                m_highlightedCellScale = cell->get_transform()->get_localScale();
                cell->get_transform()->set_localScale(m_highlightedCellScale * (kHighlightScale / kCellScale));
            }
            m_highlightedCell = cell;
        }
    }
    if (!pointer->released)
        return;
    entry->m_variantIndex = m_variantIndex;
    MarkChanged();
    BasePart* placed = nullptr;
    BasePart* dropped = DraggedPart(entry);
    // Both checks are needed at this point: PlacePart asks the contraption again but never the
    // level, so a cell the level rules out has to be stopped here.
    if (level->IsCellAllowed(x, y) && m_contraption->CanPlacePartAt(x, y, dropped))
        placed = PlacePart(x, y, dropped);
    if (TE::Object::op_Implicit(placed))
    {
        // The unit in hand becomes the placed part, so the drag ends without giving it back (counting
        // the placed part again first would announce one unit fewer than there are for a moment).
        m_selectedIndex = -1;
        AnnounceStock(entry->get_PartType());
        UpdateMoveArrows(x, y);
        PlayBuildSound(BuildSounds() != nullptr ? BuildSounds()->m_dropSound : nullptr);
        EventManager::Send<PartPlacedEvent>(PartPlacedEvent{entry->get_PartType(), entry->m_variantIndex,
                                                            placed->get_transform()->get_position()});
    }
    else
        PlayBuildSound(BuildSounds() != nullptr ? BuildSounds()->m_refusalSound : nullptr);
    // Both outcomes end here. After a successful drop m_selectedIndex is already -1 and just the
    // preview and the highlight go; after a refusal the entry is still selected and its unit
    // returns to the stock.
    EndDrag();
}

// Commands 22 to 25 move the vehicle left, right, up and down. UI commands are a shared event, so
// other values pass through here and are ignored.
void BuildModeController::OnMoveCommand(UICommandEvent event)
{
    switch (event.command)
    {
    case 22:
        MoveContraption(-1, 0);
        break;
    case 23:
        MoveContraption(1, 0);
        break;
    case 24:
        MoveContraption(0, 1);
        break;
    case 25:
        MoveContraption(0, -1);
        break;
    default:
        break;
    }
}

// A step changes the room on both sides of the axis: moving right into the last column turns the
// right arrow off and can turn the left one on. The arrows are worked out after the shift because
// they read the parts' new coordinates.
void BuildModeController::MoveContraption(int32_t dx, int32_t dy)
{
    MarkChanged();
    TE::Deref(m_contraption)->ShiftParts(dx, dy);
    // Both arrows of the axis moved.
    if (dx != 0)
    {
        UpdateMoveArrow(-1, 0);
        UpdateMoveArrow(1, 0);
    }
    if (dy != 0)
    {
        UpdateMoveArrow(0, 1);
        UpdateMoveArrow(0, -1);
    }
}

// Fills the stock from the game data's prefabs and the level's counts. It adds to m_entries and
// m_partPrefabs without clearing them, so it expects both to be empty, as Ctor leaves them.
void BuildModeController::BuildStock()
{
    GameData* data = CurrentGameData();
    LevelManager* level = Level();
    // The level's counts come from its mode object while the game plays; before the level made one
    // there is no stock to build.
    if (data == nullptr || !TE::Object::op_Implicit(level) ||
        (TE::Application::get_isPlaying() && level->get_GameModeData() == nullptr))
        return;
    rt::List<BasePart*>* prefabs = data->m_partPrefabs;
    for (int32_t i = 0; prefabs != nullptr && i < prefabs->get_Count(); ++i)
    {
        BasePart* prefab = prefabs->get_Item(i);
        if (!TE::Object::op_Implicit(prefab))
            continue;
        // The prefab is remembered before its count is looked at. RebuildStock goes through this
        // list, so a type with no units now can still get an entry later.
        m_partPrefabs->Add(prefab->get_transform());
        const int32_t count = level->GetPartCount(prefab->m_partType);
        TE::Texture* icon = nullptr;
        BasePart* copy = MakeStockCopy(prefab, count, &icon);
        if (copy == nullptr)
            continue;
        PartStockEntry* entry = AddEntry(copy, count);
        // The icon has to be set before granted parts are taken, as the extra entries copy it from
        // this one.
        entry->m_icon = icon;
        TakeGrantedParts(entry);
    }
}

// Compares the objects themselves and not their types, so the list must hold the very prefab that
// the game data holds.
bool BuildModeController::IsAlwaysAvailable(BasePart* prefab)
{
    for (int32_t i = 0; m_alwaysAvailableParts != nullptr && i < m_alwaysAvailableParts->get_Count(); ++i)
        if (m_alwaysAvailableParts->get_Item(i) == prefab)
            return true;
    return false;
}

// Makes the hidden template that an entry keeps and finds its icon. It returns null for a type
// with a count of 0 that is not on the always available list, and for a part without a texture,
// which the panel could not show.
BasePart* BuildModeController::MakeStockCopy(BasePart* prefab, int32_t count, TE::Texture** icon)
{
    *icon = nullptr;
    if (count == 0 && !IsAlwaysAvailable(prefab))
        return nullptr;
    auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab->get_gameObject()));
    if (!TE::Object::op_Implicit(copy))
        return nullptr;
    // The template stays inactive and is a source for copies; PlacePart activates the copies it
    // makes from it.
    copy->SetActive(false);
    copy->get_transform()->set_parent(get_transform());
    TE::Transform* own = copy->get_transform();
    // The icon comes from the first child, the part's visual, and from the part's own renderer
    // when the child has none.
    TE::Renderer* renderer =
        own->get_childCount() > 0 ? own->GetChild(0)->GetComponent<TE::Renderer>() : nullptr;
    if (!TE::Object::op_Implicit(renderer))
        renderer = copy->GetComponent<TE::Renderer>();
    TE::Material* material = TE::Object::op_Implicit(renderer) ? renderer->get_sharedMaterial() : nullptr;
    *icon = TE::Object::op_Implicit(material) ? material->get_mainTexture() : nullptr;
    if (!TE::Object::op_Implicit(*icon))
    {
        TE::Object::Destroy(copy);
        return nullptr;
    }
    return copy->GetComponent<BasePart>();
}

// Works out the stock again and adopts it only when granted parts were found. The new lists are
// filled completely beside the current ones, so without a grant the entries that the panel and a
// running drag refer to stay as they are.
void BuildModeController::RebuildStock()
{
    LevelManager* level = Level();
    if (!TE::Object::op_Implicit(level))
        return;
    auto* entries = rt::NewObject<rt::List<PartStockEntry*>>();
    auto* extras = rt::NewObject<rt::List<PartStockEntry*>>();
    bool granted = false;
    rt::List<BasePart*>* parts =
        TE::Object::op_Implicit(m_contraption) ? m_contraption->get_Parts() : nullptr;
    for (int32_t i = 0; i < m_partPrefabs->get_Count(); ++i)
    {
        TE::Transform* transform = m_partPrefabs->get_Item(i);
        BasePart* prefab = TE::Object::op_Implicit(transform) ? transform->GetComponent<BasePart>() : nullptr;
        if (!TE::Object::op_Implicit(prefab))
            continue;
        const int32_t count = level->GetPartCount(prefab->m_partType);
        TE::Texture* icon = nullptr;
        BasePart* copy = MakeStockCopy(prefab, count, &icon);
        if (copy == nullptr)
            continue;
        auto* entry = rt::NewObject<PartStockEntry>();
        const int32_t index = entries->get_Count();
        entry->m_part = copy;
        entry->m_icon = icon;
        entry->m_limit = count;
        entry->m_column = index % m_partsPerRow;
        entry->m_row = index / m_partsPerRow;
        // New entries start with nothing used, so the count is taken from the vehicle: two parts
        // of this type standing on it give a used count of 2.
        for (int32_t p = 0; parts != nullptr && p < parts->get_Count(); ++p)
            if (BasePart* placed = parts->get_Item(p);
                TE::Object::op_Implicit(placed) && placed->m_partType == prefab->m_partType)
                ++entry->m_usedCount;
        // The call stands left of the || on purpose. With granted first, the entries after the
        // first success would be skipped and their grants never taken.
        granted = TakeGrantsInto(entry, extras) || granted;
        entries->Add(entry);
    }
    if (granted)
    {
        // The old extra entries share their parts with the old entries, so both lists are replaced
        // together once these templates are destroyed.
        for (int32_t i = 0; i < m_entries->get_Count(); ++i)
            if (BasePart* old = m_entries->get_Item(i)->m_part; TE::Object::op_Implicit(old))
                TE::Object::Destroy(old->get_gameObject());
        m_entries = entries;
        m_extraEntries = extras;
        if (!TE::Object::RtIsNull(m_panel))
            m_panel->SetEntries(m_entries);
    }
    else
        for (int32_t i = 0; i < entries->get_Count(); ++i)
            TE::Object::Destroy(entries->get_Item(i)->m_part->get_gameObject());
    if (m_onStockRebuilt != nullptr)
        m_onStockRebuilt->Invoke();
}

// Limits the taking of grants during BuildStock to levels flagged with m_stockIntroLevel that are
// not cake races. RebuildStock calls TakeGrantsInto directly and so skips these conditions.
void BuildModeController::TakeGrantedParts(PartStockEntry* entry)
{
    LevelManager* level = Level();
    if (entry == nullptr || !TE::Object::op_Implicit(level) || !level->m_stockIntroLevel ||
        rt::As<CakeRaceMode>(level->get_GameModeData()) != nullptr)
        return;
    TakeGrantsInto(entry, m_extraEntries);
}

// Moves granted parts out of an entry's limit into extra entries of their own. With a limit of 7,
// 2 extra parts and 1 for this level, the entry keeps 4 and two extras with limits of 2 and 1 are
// added. The result tells whether anything was moved.
bool BuildModeController::TakeGrantsInto(PartStockEntry* entry, rt::List<PartStockEntry*>* extras)
{
    if (entry == nullptr || !TE::Object::op_Implicit(entry->m_part))
        return false;
    const int32_t type = entry->get_PartType();
    bool any = false;
    // An extra entry shares the part and the panel slot of its source and differs in the limit. A
    // grant of 0 or less changes nothing and returns false, so the stored value is not written
    // either.
    auto takeOut = [&](int32_t granted)
    {
        if (granted <= 0)
            return false;
        auto* extra = rt::NewObject<PartStockEntry>();
        extra->m_part = entry->m_part;
        extra->m_icon = entry->m_icon;
        extra->m_column = entry->m_column;
        extra->m_row = entry->m_row;
        extra->m_limit = granted;
        extras->Add(extra);
        entry->m_limit -= granted;
        any = true;
        return true;
    };
    // The stored grant is set to 0 as soon as it has been moved, so it cannot be handed out again
    // at the next build of the stock.
    if (takeOut(GameProgress::GetExtraParts(type)))
        GameProgress::SetExtraParts(type, 0);
    // Grants tied to a level need its name. Without a session or a name this second source is
    // passed over, while what the first one gave still counts.
    rt::String* name =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetCurrentLevelName() : nullptr;
    if (name != nullptr && takeOut(GameProgress::GetModeExtraParts(name, type)))
        GameProgress::SetModeExtraParts(name, type, 0);
    return any;
}

PartStockEntry* BuildModeController::AddEntry(BasePart* part, int32_t limit)
{
    auto* entry = rt::NewObject<PartStockEntry>();
    const int32_t index = m_entries->get_Count();
    entry->m_part = part;
    entry->m_limit = limit;
    // The slot follows from the position in the list, counted before the entry is added. At 5 per
    // row the seventh entry has index 6 and gets column 1, row 1.
    entry->m_column = index % m_partsPerRow;
    entry->m_row = index / m_partsPerRow;
    m_entries->Add(entry);
    return entry;
}

// Returns the first entry of the type, or null. The extra entries are not searched, so counts
// changed through this method belong to the main list.
PartStockEntry* BuildModeController::FindEntry(int32_t partType)
{
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
    {
        PartStockEntry* entry = m_entries->get_Item(i);
        if (TE::Object::op_Implicit(entry->m_part) && entry->m_part->m_partType == partType)
            return entry;
    }
    return nullptr;
}

// Sets the counts to 0 without an announcement and leaves the vehicle alone. ClearContraption is
// the variant that empties the vehicle and tells listeners.
void BuildModeController::ResetStock()
{
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
        m_entries->get_Item(i)->m_usedCount = 0;
}

// Gives back the unit of a part and of the part linked to it, then destroys them. A part with one
// link refunds two units, each for its own type. It does not take the parts out of the
// contraption.
void BuildModeController::RefundPart(BasePart* part)
{
    if (!TE::Object::op_Implicit(part))
        return;
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
    {
        PartStockEntry* entry = m_entries->get_Item(i);
        if (!TE::Object::op_Implicit(entry->m_part) || entry->m_part->m_partType != part->m_partType)
            continue;
        --entry->m_usedCount;
        EventManager::Send<PartStockChangedEvent>(
            PartStockChangedEvent{part->m_partType, entry->get_Remaining()});
    }
    if (TE::Object::op_Implicit(part->m_linkedPart))
        RefundPart(part->m_linkedPart);
    TE::Object::Destroy(part->get_gameObject());
}

void BuildModeController::ShowUnlockNotice()
{
    LevelUnlocks::ShowUnlockNotice();
}

// The panel depends on keepPanel alone. With active false and keepPanel true the object stays
// active and the panel visible, but the component is disabled, so Update no longer handles input.
// With both false everything is switched off.
void BuildModeController::SetScreenActive(bool active, bool keepPanel)
{
    if (TE::Object::op_Implicit(m_panel))
        m_panel->get_gameObject()->SetActive(keepPanel);
    if (TE::Object::op_Implicit(m_screenHost))
        m_screenHost->set_Owner(this);
    // The vehicle's connections are checked before the screen becomes active, so building starts
    // from their current state.
    if (active && TE::Object::op_Implicit(m_contraption))
        m_contraption->RecheckAllConnections();
    get_gameObject()->SetActive(active || keepPanel);
    set_enabled(active);
}

// This method and the three after it hand their request straight to the contraption, which has to
// be set by then.
void BuildModeController::UseGlue()
{
    TE::Deref(m_contraption)->ApplyGlue(2);
}

void BuildModeController::SetCoreComponent(bool on)
{
    TE::Deref(m_contraption)->SetCoreComponentEnabled(on);
}

void BuildModeController::SetBoost(bool on)
{
    TE::Deref(m_contraption)->SetBoostEnabled(on);
}

void BuildModeController::SetCoreAttachment(bool on)
{
    TE::Deref(m_contraption)->SetCoreAttachmentEnabled(on);
}

// Empties the vehicle and returns the whole stock. The counts are set to 0 directly instead of
// refunding part by part, which also clears them when there is no contraption.
void BuildModeController::ClearContraption()
{
    if (TE::Object::op_Implicit(m_contraption))
    {
        m_contraption->PrepareForEditing();
        m_contraption->RemoveAllParts();
    }
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
    {
        PartStockEntry* entry = m_entries->get_Item(i);
        entry->m_usedCount = 0;
        EventManager::Send<PartStockChangedEvent>(
            PartStockChangedEvent{entry->get_PartType(), entry->get_Remaining()});
    }
    UpdateAllMoveArrows();
    // The count is of the edits since the vehicle was last cleared.
    m_changeCount = 0;
}

// Raises the limit of each entry of the type and leaves the used count alone, so the parts already
// placed stay valid and the difference appears in the announced remainder.
void BuildModeController::AddToLimit(int32_t partType, int32_t count)
{
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
    {
        PartStockEntry* entry = m_entries->get_Item(i);
        if (!TE::Object::op_Implicit(entry->m_part) || entry->m_part->m_partType != partType)
            continue;
        entry->m_limit += count;
        EventManager::Send<PartStockChangedEvent>(PartStockChangedEvent{partType, entry->get_Remaining()});
    }
}

// Places a copy of the prefab in a cell and returns it, or null when the cell or the copy fails.
// The new unit is not counted here, because a drag has counted it already while other callers have
// not. A part it displaces is refunded here.
BasePart* BuildModeController::PlacePart(int32_t x, int32_t y, BasePart* prefab)
{
    if (!TE::Object::op_Implicit(prefab) || !TE::Object::op_Implicit(m_contraption) ||
        !m_contraption->CanPlacePartAt(x, y, prefab))
        return nullptr;
    auto* copy =
        rt::Cast<TE::GameObject>(TE::Object::Instantiate(static_cast<TE::Object*>(prefab->get_gameObject())));
    if (!TE::Object::op_Implicit(copy))
        return nullptr;
    copy->SetActive(true);
    BasePart* part = copy->GetComponent<BasePart>();
    if (!TE::Object::op_Implicit(part))
        return nullptr;
    // The covered cells are emptied before the part is added, so that the contraption does not
    // meet parts standing in its footprint.
    ClearFootprint(x, y, part);
    // The return value has three meanings: null for a free cell, the part itself for a refusal,
    // and another part when that one had to give way.
    BasePart* displaced = m_contraption->AddPartAt(x, y, part);
    if (displaced == part)
    {
        // The vehicle refused the cell: the copy goes and the caller hears of no part.
        TE::Object::Destroy(copy);
        return nullptr;
    }
    if (TE::Object::op_Implicit(displaced))
    {
        EventManager::Send<PartRemovedEvent>(
            PartRemovedEvent{displaced->m_partType, displaced->get_transform()->get_position()});
        if (PartStockEntry* entry = FindEntry(displaced->m_partType))
        {
            // The count stops at 0, so displacing a part whose unit was never counted, for
            // instance after ResetStock, cannot create stock.
            entry->m_usedCount = entry->m_usedCount > 0 ? entry->m_usedCount - 1 : 0;
            EventManager::Send<PartStockChangedEvent>(
                PartStockChangedEvent{entry->get_PartType(), entry->get_Remaining()});
        }
        TE::Object::Destroy(displaced->get_gameObject());
    }
    return part;
}

// Places one unit of an entry without a drag and returns whether it worked. It checks the
// remainder and the level's cell itself, since PlacePart looks at neither.
bool BuildModeController::DropEntryAt(PartStockEntry* entry, int32_t x, int32_t y)
{
    if (entry == nullptr || entry->get_Remaining() <= 0)
        return false;
    LevelManager* level = Level();
    if (!TE::Object::op_Implicit(level) || !level->IsCellAllowed(x, y))
        return false;
    BasePart* part = PlacePart(x, y, entry->m_part);
    if (!TE::Object::op_Implicit(part))
        return false;
    // The unit is counted after the part stands, so a failed placement leaves the stock as it was.
    // The part event goes out first and the stock event follows with the new remainder.
    ++entry->m_usedCount;
    MarkChanged();
    UpdateMoveArrows(x, y);
    PlayBuildSound(BuildSounds() != nullptr ? BuildSounds()->m_dropSound : nullptr);
    EventManager::Send<PartPlacedEvent>(
        PartPlacedEvent{entry->get_PartType(), entry->m_variantIndex, part->get_transform()->get_position()});
    EventManager::Send<PartStockChangedEvent>(
        PartStockChangedEvent{entry->get_PartType(), entry->get_Remaining()});
    return true;
}

void BuildModeController::RegisterClass(rt::Image* image)
{
    using B = BuildModeController;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // ClearPendingPlace is registered under the name OnPartTypeConfirmed as well, so two native
    // methods answer to that name. Renaming one in the code does not change what the runtime looks
    // up.
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "BuildModeController",
                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_partsPerRow, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_entries, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_extraEntries, P)
        .TORVO_RT_FIELD(B, m_contraption, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_selectedIndex, P)
        .TORVO_RT_FIELD(B, m_panelIndex, P)
        .TORVO_RT_FIELD(B, m_changeCount, P)
        .TORVO_RT_FIELD(B, m_dragFromGrid, P)
        .TORVO_RT_FIELD(B, m_originX, P)
        .TORVO_RT_FIELD(B, m_originY, P)
        .TORVO_RT_FIELD(B, m_variantIndex, P)
        .TORVO_RT_FIELD(B, m_pressed, P)
        .TORVO_RT_FIELD(B, m_pressPosition, P)
        .TORVO_RT_FIELD(B, m_touchMode, P)
        .TORVO_RT_FIELD(B, m_editor, P)
        .TORVO_RT_FIELD(B, m_dragOffset, P)
        .TORVO_RT_FIELD(B, m_cells, P)
        .TORVO_RT_FIELD(B, m_highlightedCell, P)
        .TORVO_RT_FIELD(B, m_highlightedCellScale,
               rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(B, m_lastActionTime, P)
        .TORVO_RT_FIELD(B, m_inputDisabled, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_panelRows, P)
        .TORVO_RT_FIELD(B, m_idleHintDone, P)
        .TORVO_RT_FIELD(B, m_level, P)
        .TORVO_RT_FIELD(B, m_panel, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_swipePressed, P)
        .TORVO_RT_FIELD(B, m_swipeStart, P)
        .TORVO_RT_FIELD(B, m_lastRightPosition, P)
        .TORVO_RT_FIELD(B, m_dragPreview, P)
        .TORVO_RT_FIELD(B, m_previewOffset, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_alwaysAvailableParts, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_partPrefabs, P)
        .TORVO_RT_FIELD(B, m_onStockRebuilt, P)
        .TORVO_RT_FIELD(B, m_cellPrefab, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_gridRoot, P)
        .TORVO_RT_FIELD(B, m_leftMarker, P)
        .TORVO_RT_FIELD(B, m_rightMarker, P)
        .TORVO_RT_FIELD(B, m_arrowRoot, P)
        .TORVO_RT_FIELD(B, m_arrowLeft, P)
        .TORVO_RT_FIELD(B, m_arrowRight, P)
        .TORVO_RT_FIELD(B, m_arrowUp, P)
        .TORVO_RT_FIELD(B, m_arrowDown, P)
        .TORVO_RT_FIELD(B, m_pendingPlace, P)
        .TORVO_RT_FIELD(B, m_pendingX, P)
        .TORVO_RT_FIELD(B, m_pendingY, P)
        .TORVO_RT_FIELD(B, m_pendingPartType, P)
        .TORVO_RT_FIELD(B, m_screenHost, P)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, FindEntry)
        .TORVO_RT_METHOD(B, IsDragging)
        .TORVO_RT_METHOD(B, ResetStock)
        .TORVO_RT_METHOD(B, BuildStock)
        .TORVO_RT_METHOD(B, ClearContraption)
        .TORVO_RT_METHOD(B, RefundPart)
        .TORVO_RT_METHOD(B, SetScreenActive)
        .TORVO_RT_METHOD(B, ShowUnlockNotice, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(B, UseGlue)
        .TORVO_RT_METHOD(B, SetCoreComponent)
        .TORVO_RT_METHOD(B, SetBoost)
        .TORVO_RT_METHOD(B, SetCoreAttachment)
        .TORVO_RT_METHOD(B, UpdateAllMoveArrows)
        .TORVO_RT_METHOD(B, UpdateMoveArrow)
        .TORVO_RT_METHOD(B, UpdateMoveArrows)
        .TORVO_RT_METHOD(B, CanShiftWithinGrid)
        .TORVO_RT_METHOD(B, PositionSideMarkers)
        .TORVO_RT_METHOD(B, FindHudObjects)
        .TORVO_RT_METHOD(B, AddToLimit)
        .TORVO_RT_METHOD(B, PlacePart)
        .TORVO_RT_METHOD(B, DropEntryAt)
        .TORVO_RT_METHOD(B, PlaceFromEntry)
        .TORVO_RT_METHOD(B, HighlightPanelEntry)
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, CreateGridCells)
        .TORVO_RT_METHOD(B, TakeGrantedParts)
        .TORVO_RT_METHOD(B, RebuildStock)
        .TORVO_RT_METHOD(B, CreatePreview)
        .TORVO_RT_METHOD(B, DestroyPreview)
        .TORVO_RT_METHOD(B, MovePreview)
        .TORVO_RT_METHOD(B, CellToWorld)
        .TORVO_RT_METHOD(B, CellToHudWorld)
        .TORVO_RT_METHOD(B, GridPointToHudWorld)
        .TORVO_RT_METHOD(B, GetPanelItem)
        .TORVO_RT_METHOD(B, OnDestroy)
        .TORVO_RT_METHOD(B, Update)
        .TORVO_RT_METHOD(B, SelectFromPanel)
        .TORVO_RT_METHOD(B, SelectEntry)
        .TORVO_RT_METHOD(B, CancelDrag)
        .TORVO_RT_METHOD(B, MarkChanged)
        .TORVO_RT_METHOD(B, CheckIdleHint)
        .TORVO_RT_METHOD(B, CheckSwipe)
        .TORVO_RT_METHOD(B, OnMoveCommand)
        .TORVO_RT_METHOD(B, MoveContraption)
        .TORVO_RT_METHOD(B, IndexOfPartType)
        .TORVO_RT_METHOD(B, AnnounceStock)
        .TORVO_RT_METHOD(B, get_DragThreshold)
        .TORVO_RT_METHOD(B, OnPartTypeConfirmed)
        .TORVO_RT_METHOD(B, OnPauseChanged)
        .method<&B::ClearPendingPlace>("OnPartTypeConfirmed")
        .TORVO_RT_METHOD(B, ClearFootprint)
        .TORVO_RT_METHOD(B, ReturnPartToStock);
}
