/*
 * Downloads, lays out, animates and draws a sliding icon panel with a tab at the right screen
 * edge. The ads service hands a document to RenderPlacement, whose coroutine fills the loading
 * record and the pending atlases over several frames, then installs the records and sets
 * m_rebuildPending. Step picks up that flag, has RebuildPanel make the quads and starts the
 * drawer. Update feeds the pointer to the motion before it steps it, and OnRenderObject draws the
 * outcome. m_native owns the plain records; once it is null, a waiting coroutine knows that the
 * drawer is gone.
 */
#include "game/services/CrossPromoDrawer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/WWW.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameConstants.h"
#include "game/services/Ads.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/CrossPromoContent.h"
#include "game/services/CrossPromoLayout.h"
#include "game/services/CrossPromoMotion.h"
#include "game/services/CrossPromoProjection.h"
#include "game/services/OnlineServicesManager.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
// The content records of a drawer: the ones on screen and the ones of the load in progress.
struct DrawerContent
{
    // Layout, drawing and taps read this record; it is overwritten from `loading` only after every
    // download of a load has succeeded.
    promo::ContentRecord installed;
    promo::ContentRecord loading;
    promo::DrawerMotion motion;
    // Its placements run parallel to `installed.items`, index for index.
    promo::LayoutResult layout;
};

// Needs a record that is not null: it exists from Awake until OnDestroy, so code that can run
// outside that span tests m_native first.
DrawerContent& ContentOf(void* native)
{
    return *static_cast<DrawerContent*>(native);
}

bool Failed(TE::WWW* request)
{
    // A request that was never made counts as failed, while an error text that is present but
    // empty counts as success.
    rt::String* error = request != nullptr ? request->get_error() : rt::StringNew("no request");
    return error != nullptr && error->m_length > 0;
}

rt::String* S(const std::string& s)
{
    return rt::StringNew(s.c_str());
}

// One analytics event of the drawer with at most one parameter; none while the services have no
// analytics service.
void LogDrawerEvent(const char* name, const char* key = nullptr, const std::string& value = std::string())
{
    if (OnlineServicesManager::get_Analytics() == nullptr)
        return;
    AnalyticsParameters* parameters = nullptr;
    if (key != nullptr)
    {
        parameters = rt::NewObject<AnalyticsParameters>();
        parameters->set_Item(S(key), S(value));
    }
    AnalyticsEvents::LogEvent(S(name), parameters);
}

// Steps a download within the calling coroutine, one frame per step; the load ends when the drawer
// went meanwhile (its content records with it).
#define PROMO_DOWNLOAD(url)                                                                                  \
    for (rt::Iterator download = m_cache->Download(url); download.GetIterator()->MoveNext();)                \
        co_yield nullptr;                                                                                    \
    if (m_native == nullptr)                                                                                 \
    co_return

// Reads the document into the loading record; a failure is logged with its reason.
promo::ContentRead ReadInto(rt::String* text, promo::ContentRecord* record)
{
    // Only Failed is logged here; ItemsNotAnArray passes silently to the caller, which unloads
    // without a failure event.
    std::string error;
    const promo::ContentRead read = promo::ReadContent(text, record, &error);
    if (read == promo::ContentRead::Failed)
        TE::Debug::LogWarning(rt::StringNew(("Cross-promotion content does not read: " + error).c_str()));
    return read;
}
} // namespace

// Sets up the cache, the tables and the native record before anything can be delivered. The drawer
// is wanted from the start, but stays unseen until a load sets m_contentReady.
void CrossPromoDrawer::Awake()
{
    m_cache = rt::NewObject<RemoteFileCache>(static_cast<TE::MonoBehaviour*>(this));
    m_wantedVisible = true;
    m_sprites = rt::NewObject<CrossPromoSprite::Table>();
    m_atlases = rt::NewObject<rt::List<PromoAtlas*>>();
    m_pendingAtlases = rt::NewObject<rt::List<PromoAtlas*>>();
    m_dimMaterial = rt::NewObject<TE::Material>(TE::Shader::Find(rt::StringNew(kDimShader)));
    m_dimMaterial->set_color(TE::Color{0.0f, 0.0f, 0.0f, 0.0f});
    if (m_native == nullptr)
        m_native = new DrawerContent();
}

void CrossPromoDrawer::Start()
{
    game::Ads* ads = OnlineServicesManager::get_Ads();
    if (ads == nullptr)
        return;
    // A weak handle, so the renderer registered for the whole run does not keep a drawer alive.
    // The callback captures the handle's number and looks the object up again at each delivery.
    m_handle = rt::GCHandleNewWeak(this);
    const uint32_t handle = m_handle;
    ads->addPlacementWithRenderer(
        promo::kPlacement,
        [handle](const std::string& placement, const std::string& contentType,
                 const std::vector<uint8_t>& content)
        {
            // The handle stays with the ads service's renderer for the run (it is never freed, so its
            // slot is never another object's).
            rt::Object* target = rt::GCHandleGetTarget(handle);
            auto* drawer = target != nullptr ? rt::As<CrossPromoDrawer>(target) : nullptr;
            // The script object can outlive its engine object, so both are tested before the
            // delivery is passed on.
            if (drawer == nullptr || !TE::Object::op_Implicit(drawer))
                return false;
            return drawer->RenderPlacement(S(placement), S(contentType),
                                           rt::ByteArray(content.data(), content.size()));
        });
}

// Unload runs while the tables are still whole; the record goes last. Setting the pointer to null
// is what stops a download loop still running on the shared runner.
void CrossPromoDrawer::OnDestroy()
{
    if (m_contentReady)
        Unload();
    delete static_cast<DrawerContent*>(m_native);
    m_native = nullptr;
}

bool CrossPromoDrawer::RenderPlacement(rt::String* placement, rt::String*, rt::Array<uint8_t>* data)
{
    // One load at a time: loads share the loading record, the pending lists and the cache's
    // current request. Empty data is let through, since the coroutine can fall back on the stored
    // copy.
    if (m_busy || placement == nullptr || rt::StringToUtf8(placement) != promo::kPlacement || data == nullptr)
        return false;
    m_content = rt::DecodeWithBomDetection(data->Data(), static_cast<size_t>(data->Length()));
    // The coroutine belongs to the shared runner, not to this object, so it can resume after the
    // drawer was destroyed and has to check m_native after its waits.
    CoroutineRunner::get_Instance()->StartCoroutine(ProcessContent(m_content));
    return true;
}

// Destroys the atlases but keeps the list object, emptied, for the next load; a null list is
// accepted.
void CrossPromoDrawer::DestroyAtlases(rt::List<PromoAtlas*>* atlases)
{
    for (int32_t i = 0; atlases != nullptr && i < atlases->get_Count(); ++i)
        atlases->get_Item(i)->Destroy();
    if (atlases != nullptr)
        atlases->Clear();
}

// Returns the drawer to having no content, on screen or pending. It does not touch m_native, so it
// works on the engine objects and script tables alone.
void CrossPromoDrawer::Unload()
{
    rt::List<CrossPromoSprite*>* sprites = m_sprites->ValuesToList();
    for (int32_t i = 0; i < sprites->get_Count(); ++i)
        if (TE::Object::op_Implicit(sprites->get_Item(i)->m_mesh))
            TE::Object::Destroy(sprites->get_Item(i)->m_mesh);
    m_sprites->Clear();
    // The overlay quads belong to copies that are not in the sprite table, so they need their own
    // pass. m_shown and m_decorations only point at sprites of the table and are simply dropped.
    for (int32_t i = 0; m_overlays != nullptr && i < m_overlays->get_Count(); ++i)
        if (TE::Object::op_Implicit(m_overlays->get_Item(i)->m_mesh))
            TE::Object::Destroy(m_overlays->get_Item(i)->m_mesh);
    m_overlays = nullptr;
    m_shown = nullptr;
    m_decorations = nullptr;
    for (TE::Object* made : {static_cast<TE::Object*>(m_countText), static_cast<TE::Object*>(m_dimQuad),
                             static_cast<TE::Object*>(m_dimMaterial)})
        if (TE::Object::op_Implicit(made))
            TE::Object::Destroy(made);
    m_countText = nullptr;
    m_dimQuad = nullptr;
    m_dimMaterial = nullptr;
    DestroyAtlases(m_atlases);
    DestroyAtlases(m_pendingAtlases);
    for (PromoFont* font : {m_font, m_pendingFont})
        if (font != nullptr)
            font->Destroy();
    m_font = m_pendingFont = nullptr;
    // From here on Step, Update and OnRenderObject skip the content until another load sets this
    // again.
    m_contentReady = false;
}

// Acts only when an error flag is already set, so callers set the flag first. If both are set, the
// content error gives the reason. The content already on screen is taken down too, not just the
// failed load.
void CrossPromoDrawer::FailLoading()
{
    if (!m_contentError && !m_downloadError)
        return;
    m_rebuildPending = false;
    Unload();
    m_failure = rt::StringNew(m_contentError ? kContentFailure : kDownloadFailure);
    LogDrawerEvent(kFailedEvent, "reason", rt::StringToUtf8(m_failure));
    TE::Debug::LogWarning(
        rt::StringNew(("Cross-promotion drawer failed: " + rt::StringToUtf8(m_failure)).c_str()));
}

// Looks up the seven sprites the drawer itself needs and the installed image of each item.
// Decorations and the other item images are not tested, so LayoutPanel has to accept lookups that
// find nothing. It reads the installed record and m_sprites, and so belongs after both were
// replaced.
bool CrossPromoDrawer::AreSpritesReady()
{
    const DrawerContent& c = ContentOf(m_native);
    const promo::StyleRecord& s = c.installed.style;
    for (const std::string* name :
         {&s.backgroundSprite, &s.tabSprite, &s.badgeSprite, &s.notInstalledOverlaySprite,
          &s.outdatedOverlaySprite, &s.dotSprite, &s.activeDotSprite})
        if (name->empty() || !m_sprites->ContainsKey(S(*name)))
            return false;
    for (const promo::ItemRecord& item : c.installed.items)
        if (!m_sprites->ContainsKey(S(item.installedImage)))
            return false;
    return true;
}

int32_t CrossPromoDrawer::get_ItemCount()
{
    return static_cast<int32_t>(ContentOf(m_native).installed.items.size());
}

void CrossPromoDrawer::set_WantedVisible(bool value)
{
    m_wantedVisible = value;
    // m_wasVisible holds the wish as of the last Step. Turning the drawer off and on again within
    // one frame therefore finds it still true and does not start the appearing state anew.
    if (value && m_contentReady && !m_wasVisible)
        SetState(static_cast<int32_t>(promo::DrawerState::Appearing));
}

int32_t CrossPromoDrawer::get_State()
{
    // Answers 0 once the record is gone, so it can still be asked after OnDestroy.
    return m_native != nullptr ? static_cast<int32_t>(ContentOf(m_native).motion.state) : 0;
}

// Goes through the motion so that the state joins the same ordered record as those the motion sets
// by itself, then tells the listeners at once.
void CrossPromoDrawer::SetState(int32_t state)
{
    if (m_native != nullptr)
        ContentOf(m_native).motion.SetState(static_cast<promo::DrawerState>(state));
    TellStates();
}

void CrossPromoDrawer::TellStates()
{
    if (m_native == nullptr)
        return;
    // The motion records every state it sets; the listeners hear each in order.
    std::vector<promo::DrawerState>& raised = ContentOf(m_native).motion.raised;
    // The states are moved out before anyone is called: a listener may call SetState, which adds
    // to the record and comes back into this method, and this loop must not walk a list that
    // changes.
    const std::vector<promo::DrawerState> states = std::move(raised);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly; otherwise states
    // could be told twice.
    raised.clear();
    for (promo::DrawerState s : states)
        if (m_stateChanged != nullptr)
            m_stateChanged->Invoke(static_cast<int32_t>(s));
}

promo::DrawerMotion& CrossPromoDrawer::GetMotion()
{
    return ContentOf(m_native).motion;
}

int32_t CrossPromoDrawer::get_MaxPage()
{
    return m_native != nullptr ? ContentOf(m_native).layout.maxPage : 0;
}

int32_t CrossPromoDrawer::get_NewCount()
{
    return m_native != nullptr ? ContentOf(m_native).layout.newCount : 0;
}

// Swaps the pending atlases and font in and lays the panel out with them. Called from Step, so the
// old textures go at a moment when no draw of this drawer is under way.
void CrossPromoDrawer::RebuildPanel()
{
    DestroyAtlases(m_atlases);
    for (int32_t i = 0; i < m_pendingAtlases->get_Count(); ++i)
        m_atlases->Add(m_pendingAtlases->get_Item(i));
    // Cleared without destroying, as the atlases now belong to m_atlases.
    m_pendingAtlases->Clear();
    // Content that lists no fonts leaves the pending font equal to the current one; it must then
    // survive, because it is installed again on the next line.
    if (m_font != nullptr && m_font != m_pendingFont)
        m_font->Destroy();
    m_font = m_pendingFont;
    LayoutPanel();
}

void CrossPromoDrawer::OnApplicationPause(bool paused)
{
    // Back from the background: the layout again (an app may have been installed meanwhile).
    CrossPromoSprite* background = nullptr;
    // With a rebuild pending the next Step lays out anyway, and the current atlases do not yet
    // match the installed record. The background lookup serves only as a test that the sprites are
    // there.
    if (!paused && m_contentReady && !m_rebuildPending && !m_contentError && !m_downloadError &&
        m_native != nullptr &&
        m_sprites->TryGetValue(S(ContentOf(m_native).installed.style.backgroundSprite), &background))
        LayoutPanel();
}

// Rebuilds each quad from the installed record and hands the motion its limits. It needs m_native
// and sprites that match the record. It can fail on a panel without a size, and then the drawer is
// unloaded when it returns.
void CrossPromoDrawer::LayoutPanel()
{
    DrawerContent& c = ContentOf(m_native);
    const promo::StyleRecord& style = c.installed.style;
    // The quads of the last layout go first: each is made once per layout.
    for (rt::List<CrossPromoSprite*>* batch : {m_shown, m_overlays})
        for (int32_t i = 0; batch != nullptr && i < batch->get_Count(); ++i)
            if (CrossPromoSprite* sprite = batch->get_Item(i);
                sprite != nullptr && TE::Object::op_Implicit(sprite->m_mesh))
            {
                // After a new load m_shown still holds sprites of the former table, which makes
                // this the place where their quads are freed.
                TE::Object::Destroy(sprite->m_mesh);
                sprite->m_mesh = nullptr;
            }
    for (TE::Object* made : {static_cast<TE::Object*>(m_countText), static_cast<TE::Object*>(m_dimQuad)})
        if (TE::Object::op_Implicit(made))
            TE::Object::Destroy(made);
    CrossPromoSprite* background = nullptr;
    CrossPromoSprite* tab = nullptr;
    m_sprites->TryGetValue(S(style.backgroundSprite), &background);
    m_sprites->TryGetValue(S(style.tabSprite), &tab);
    std::vector<promo::LayoutItem> items;
    m_shown = rt::NewObject<rt::List<CrossPromoSprite*>>();
    for (const promo::ItemRecord& item : c.installed.items)
    {
        promo::LayoutItem l;
        CrossPromoSprite* installed = nullptr;
        CrossPromoSprite* missing = nullptr;
        m_sprites->TryGetValue(S(item.installedImage), &installed);
        m_sprites->TryGetValue(S(item.notInstalledImage), &missing);
        if (installed != nullptr)
            l.installed = promo::SpriteSize{installed->m_width, installed->m_height};
        if (missing != nullptr)
            l.notInstalled = promo::SpriteSize{missing->m_width, missing->m_height};
        // This machine answers no query of the other apps: every item shows as not installed.
        l.state = promo::InstallState::NotInstalled;
        // The size used for placing must be that of the image that is drawn, so it follows the
        // state set above.
        l.shown = l.notInstalled;
        items.push_back(l);
        // Added even when the sprite is missing: the index in this list is also the index of the
        // item and of its placement, and skipping one would open the wrong app on a tap.
        m_shown->Add(missing);
    }
    const promo::SpriteSize panel = background != nullptr
                                        ? promo::SpriteSize{background->m_width, background->m_height}
                                        : promo::SpriteSize{};
    if (!promo::LayoutItems(items, panel, background != nullptr ? background->m_pivotX : 0.0f, style.columns,
                            style.rows, style.rowGapFactor, &c.layout))
    {
        // A panel of no size cannot hold the icons: the content is damaged.
        m_contentError = true;
        // Clears m_contentReady as well, which Step tests after RebuildPanel returns.
        FailLoading();
        return;
    }
    CrossPromoSprite* overlay = nullptr;
    m_sprites->TryGetValue(S(style.notInstalledOverlaySprite), &overlay);
    m_overlays = rt::NewObject<rt::List<CrossPromoSprite*>>();
    for (int32_t i = 0; i < m_shown->get_Count(); ++i)
    {
        const promo::LayoutPlacement& at = c.layout.placements[static_cast<size_t>(i)];
        if (CrossPromoSprite* shown = m_shown->get_Item(i))
            shown->BuildMesh(at.x, at.y, -0.8f);
        if (overlay != nullptr)
        {
            // A sprite holds a single quad, so each item gets its own copy of the overlay, placed
            // exactly where its icon is.
            CrossPromoSprite* use = overlay->Copy();
            use->BuildMesh(at.x, at.y, -0.7f);
            m_overlays->Add(use);
        }
    }
    if (tab != nullptr)
        tab->BuildMesh(0.0f, 0.0f, -0.1f);
    if (background != nullptr)
        background->BuildMesh(0.0f, 0.0f, -0.1f);
    m_decorations = rt::NewObject<rt::List<CrossPromoSprite*>>();
    CrossPromoSprite* decoration = nullptr;
    // Numbered from 1 without gaps: with the prefix "glow", the sprites glow1, glow2 and glow4
    // give two layers, because the search ends at the missing glow3.
    for (int32_t i = 1; m_sprites->TryGetValue(S(style.decorationPrefix + std::to_string(i)), &decoration);
         ++i)
    {
        decoration->BuildMesh(0.0f, 0.0f, -1.0f);
        m_decorations->Add(decoration);
    }
    CrossPromoSprite* dot = nullptr;
    CrossPromoSprite* activeDot = nullptr;
    CrossPromoSprite* badge = nullptr;
    m_sprites->TryGetValue(S(style.dotSprite), &dot);
    m_sprites->TryGetValue(S(style.activeDotSprite), &activeDot);
    m_sprites->TryGetValue(S(style.badgeSprite), &badge);
    if (dot != nullptr)
        dot->BuildMesh(0.0f, 0.0f, -1.0f);
    if (activeDot != nullptr)
        activeDot->BuildMesh(0.0f, 0.0f, -1.0f);
    // A dot 20 units wide with a factor of 1.5 puts the dots 30 units apart, measured from start
    // to start.
    m_dotSpacing = dot != nullptr ? dot->m_width * style.dotSpacingFactor : 0.0f;
    m_countText = nullptr;
    if (badge != nullptr)
    {
        badge->BuildMesh(0.0f, 0.0f, -0.7f);
        // The number is placed at the badge's middle, relative to its pivot: a badge 40 wide with
        // a pivot of 10 gives x = 40 * 0.5 - 10 = 10. Without a font the badge stays without a
        // number.
        if (c.layout.newCount >= 1 && m_font != nullptr)
            m_countText = m_font->BuildTextMesh(S(std::to_string(c.layout.newCount)),
                                                badge->m_width * 0.5f - badge->m_pivotX,
                                                badge->m_height * 0.5f - badge->m_pivotY, -0.7f);
    }
    // Pointer and drawing code use these stored sizes, so a changed screen size takes effect at
    // the next layout, not at once.
    m_screenWidth = static_cast<float>(TE::Screen::get_width());
    m_screenHeight = static_cast<float>(TE::Screen::get_height());
    const float panelHeight = m_screenHeight * style.panelHeightFraction;
    // Pixels per drawer unit. A screen 1000 high with a height fraction of 0.8 gives a panel of
    // 800 pixels; a background 400 units high then gives a scale of 2.
    m_scale = panel.height > 0.0f && panelHeight > 0.0f ? panelHeight / panel.height : 1.0f;
    // The placement is the ratio of the gap above the panel to the gap below. With 200 pixels
    // free, 1 gives 200 / 2 = 100, the middle, and 3 gives 200 / (1/3 + 1) = 150 above and 50
    // below. Zero is handled apart because it would be divided by.
    m_verticalOffset = style.verticalPlacement != 0.0f
                           ? (m_screenHeight - panelHeight) / (1.0f / style.verticalPlacement + 1.0f)
                           : 0.0f;
    promo::DrawerMotion& m = c.motion;
    // Positions count leftwards from the right screen edge: 0 is closed, and minus the panel's
    // width is fully open.
    m.openPosition = -panel.width;
    m.tabWidth = tab != nullptr ? tab->m_width : 0.0f;
    m.slideDuration = style.slideDuration;
    m.scrollEase = style.scrollEase;
    m.maxPage = c.layout.maxPage;
    // The screen's dimming quad, in drawer units.
    const float uw = m_screenWidth / m_scale;
    const float uh = m_screenHeight / m_scale;
    auto* vertices = rt::NewArray<TE::Vector3>(4);
    // Covers the whole screen from its own origin, which is why it is drawn with the projection
    // alone and does not slide with the panel.
    vertices->Data()[0] = TE::Vector3{0.0f, 0.0f, -10.0f};
    vertices->Data()[1] = TE::Vector3{uw, 0.0f, -10.0f};
    vertices->Data()[2] = TE::Vector3{uw, uh, -10.0f};
    vertices->Data()[3] = TE::Vector3{0.0f, uh, -10.0f};
    auto* uvs = rt::NewArray<TE::Vector2>(4);
    uvs->Data()[0] = TE::Vector2{0, 0}, uvs->Data()[1] = TE::Vector2{1, 0};
    uvs->Data()[2] = TE::Vector2{1, 1}, uvs->Data()[3] = TE::Vector2{0, 1};
    auto* triangles = rt::NewArray<int32_t>(6);
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const int32_t order[6] = {0, 1, 2, 2, 3, 0};
    for (int32_t i = 0; i < 6; ++i)
        triangles->Data()[i] = order[i];
    m_dimQuad = rt::NewObject<TE::Mesh>();
    m_dimQuad->set_vertices(vertices);
    m_dimQuad->set_uv(uvs);
    m_dimQuad->set_triangles(triangles);
    m_dimQuad->UploadMeshData(true);
}

// Advances the drawer by one frame: motion, dimming, the eased positions, then a pending rebuild.
// Nothing moves while the drawer is unwanted or has no content, but the visibility memory and the
// waiting states are still handled.
void CrossPromoDrawer::Step(float dt)
{
    if (m_native == nullptr)
        return;
    promo::DrawerMotion& m = ContentOf(m_native).motion;
    if (m_wantedVisible && m_contentReady)
    {
        const promo::DrawerMotion::Reached reached = m.Animate(dt);
        if (reached == promo::DrawerMotion::Reached::Opened)
            LogDrawerEvent(kOpenedEvent);
        else if (reached == promo::DrawerMotion::Reached::Closed)
            LogDrawerEvent(kClosedEvent);
        // The test for an open position below 0 keeps out the division by zero before the first
        // layout has set it.
        if ((m.state == promo::DrawerState::Dragging || m.state == promo::DrawerState::Closing ||
             m.state == promo::DrawerState::Opening) &&
            TE::Object::op_Implicit(m_dimMaterial) && m.openPosition < 0.0f)
        {
            const promo::Colour& d = ContentOf(m_native).installed.style.dimColor;
            // The dimming grows with the slide: at position -150 of -600 a quarter of the style's
            // alpha is used.
            m_dimMaterial->set_color(TE::Color{d.r, d.g, d.b, d.a * m.position / m.openPosition});
        }
        // The shown panel and strip follow within a frame at 100 frames a second or fewer.
        const float follow = std::clamp(dt * 100.0f, 0.0f, 1.0f);
        // At 0.004 s the factor is 0.4, so a gap of 10 units shrinks by 4; from 0.01 s on it is
        // held at 1 and the gap closes at once. Without that limit a slow frame would overshoot.
        m.shownPosition += (m.position - m.shownPosition) * follow;
        m.shownScroll += (m.scroll - m.shownScroll) * follow;
        if (m_rebuildPending)
        {
            // May fail in LayoutPanel and unload the content, hence the further tests of
            // m_contentReady below.
            RebuildPanel();
            m_rebuildPending = false;
            // Only a drawer that is still inactive starts to appear; new content for one already
            // in use keeps its state.
            if (m_contentReady && m.state == promo::DrawerState::Inactive)
            {
                SetState(static_cast<int32_t>(promo::DrawerState::Appearing));
                if (game::Ads* ads = OnlineServicesManager::get_Ads())
                    ads->trackEvent(promo::kPlacement, 0, std::string());
            }
        }
        // Logged on the step where the wish turns on with content at hand, and not again until the
        // drawer was unwanted for a step.
        if (!m_wasVisible && m_contentReady)
            LogDrawerEvent(kShownEvent, "new", std::to_string(ContentOf(m_native).layout.newCount));
    }
    // Must follow the test above, which compares the wish with that of the previous step.
    m_wasVisible = m_wantedVisible;
    TellStates();
}

namespace
{
// The pressed mark of an icon's quad, kept on the mesh itself: hide flags 52 pressed, 0 not.
constexpr int32_t kPressedFlags = 52;
// The mark lives and dies with the mesh: a layout that replaces the quad also drops the darkening,
// and a sprite without a quad cannot be marked.
void MarkPressed(CrossPromoSprite* sprite, bool pressed)
{
    if (sprite != nullptr && TE::Object::op_Implicit(sprite->m_mesh))
        sprite->m_mesh->set_hideFlags(static_cast<TE::HideFlags>(pressed ? kPressedFlags : 0));
}
bool IsPressed(CrossPromoSprite* sprite)
{
    return sprite != nullptr && TE::Object::op_Implicit(sprite->m_mesh) &&
           static_cast<int32_t>(sprite->m_mesh->get_hideFlags()) == kPressedFlags;
}
} // namespace

// Takes strip coordinates, that is, with the scroll already removed. The first hit wins; -1 means
// no icon, which ActivateItem accepts and ignores.
int32_t CrossPromoDrawer::GetItemAt(float x, float y)
{
    for (int32_t i = 0; m_shown != nullptr && i < m_shown->get_Count(); ++i)
        if (CrossPromoSprite* s = m_shown->get_Item(i); s != nullptr && s->HitTest(x, y))
            return i;
    return -1;
}

// Reports the tap to the ads service and to analytics before the store page is opened, as opening
// it may send the game to the background.
void CrossPromoDrawer::ActivateItem(int32_t index)
{
    const std::vector<promo::ItemRecord>& items = ContentOf(m_native).installed.items;
    if (index < 0 || static_cast<size_t>(index) >= items.size())
        return;
    const promo::ItemRecord& item = items[static_cast<size_t>(index)];
    // This machine answers no query of the other apps, so every item is not installed: the store page.
    if (game::Ads* ads = OnlineServicesManager::get_Ads())
        ads->trackEvent(promo::kPlacement, 1, item.linkId);
    LogDrawerEvent(kStoreNewEvent, "storeId", item.storeId);
    m_lastOpened = S(promo::kStorePagePrefix + item.storeId);
    TE::Application::OpenURL(m_lastOpened);
}

// Turns one frame of pointer input into calls on the motion. It converts the point into panel and
// strip coordinates, handles the back key, then exactly one of press, hold or release, and finally
// tells the listeners. Needs m_native and the sizes of a finished layout.
void CrossPromoDrawer::HandlePointer(bool down, bool held, bool up, float x, float y, float time, bool back)
{
    promo::DrawerMotion& m = ContentOf(m_native).motion;
    const float scale = m_scale > 0.0f ? m_scale : 1.0f;
    m.pointerDelta = 0.0f;
    // The point (0, 0) stands for "no last position". The first frame of a contact thus gives a
    // delta of 0 instead of a jump from where the previous one ended.
    if (m_lastX == 0.0f && m_lastY == 0.0f)
        m_lastX = x, m_lastY = y;
    else
    {
        m.pointerDelta = (x - m_lastX) / scale;
        m_lastX = x, m_lastY = y;
    }
    // Drawer units with y downwards, then the panel's own and the strip's coordinates.
    const float ux = x / scale;
    // On a 2000 x 1000 screen at scale 2, with an offset of 100 and both the shown position and
    // scroll at -600, the point (1400, 700) becomes ux 700 and uy 150, then px 700 - 400 = 300, py
    // 150 - 50 = 100 and sx 300 + 600 = 900.
    const float uy = m_screenHeight / scale - y / scale;
    const float px = ux - (m_screenWidth / scale + m.shownPosition);
    const float py = uy - m_verticalOffset / scale;
    const float sx = px - m.shownScroll;
    const promo::StyleRecord& style = ContentOf(m_native).installed.style;
    CrossPromoSprite* tab = nullptr;
    CrossPromoSprite* background = nullptr;
    m_sprites->TryGetValue(S(style.tabSprite), &tab);
    m_sprites->TryGetValue(S(style.backgroundSprite), &background);
    const promo::DrawerState before = m.state;
    if (back)
        m.Back();
    if (down)
    {
        // Samples of an earlier contact would distort the swipe speed, which is taken between the
        // oldest and the newest one.
        m.touches.clear();
        m.AddTouch(promo::TouchSample{px, py, time});
        // The tab is tested before the panel, so it wins where the two overlap.
        if (tab != nullptr && tab->HitTest(px, py))
            m.PressTab();
        else if (background != nullptr && background->HitTest(px, py) &&
                 m.state != promo::DrawerState::Closing && m.state != promo::DrawerState::Appearing)
        {
            m.PressPanel();
            // A press whose release has not been handled yet keeps its icon.
            if (m_pressed == nullptr)
            {
                const int32_t item = GetItemAt(sx, py);
                m_pressed = item >= 0 ? m_shown->get_Item(item) : nullptr;
                // Darkened only while the strip stands still.
                if (std::fabs(m.scrollTarget - m.scroll) < promo::kStillDistance)
                    MarkPressed(m_pressed, true);
            }
        }
    }
    else if (held)
    {
        m.AddTouch(promo::TouchSample{px, py, time});
        // Only the darkening goes once the finger has moved too far; m_pressed stays set until the
        // release, where the motion decides whether it was a tap.
        if (m_pressed != nullptr && m.pageDragDistance > promo::kTapDistance)
            MarkPressed(m_pressed, false);
    }
    else if (up)
    {
        if (m.pageDrag)
        {
            const bool tap = m.ReleasePageDrag();
            MarkPressed(m_pressed, false);
            // The icon is looked up again at the release point, in the coordinates worked out
            // before the release changed the motion. No icon there gives -1 and opens nothing.
            if (tap && m_pressed != nullptr)
                ActivateItem(GetItemAt(sx, py));
            m_pressed = nullptr;
            m_lastX = m_lastY = 0.0f;
        }
        else if (m.state == promo::DrawerState::Open)
            m.SetState(promo::DrawerState::Closing);
        // Tested apart from the branches above, since a drawer being dragged must be let go
        // whether or not a page drag was under way.
        if (m.state == promo::DrawerState::Dragging)
            m.ReleaseDrawer();
    }
    // A new state starts with a fresh delta; otherwise movement made under the old state would
    // push the drawer in the new one.
    if (m.state != before)
        m_lastX = m_lastY = 0.0f;
    // The calls above change the motion directly, not through SetState, so their states are told
    // here.
    TellStates();
}

namespace
{
TE::Matrix4x4 Translation(float x, float y)
{
    return TE::Matrix4x4::TRS(TE::Vector3{x, y, 0.0f}, TE::Quaternion::get_identity(),
                              TE::Vector3{1.0f, 1.0f, 1.0f});
}

// The engine's immediate drawing puts the rendering camera's view and projection after the matrix it is
// given; the drawer's matrices already end in clip space, so this frame's draws go through the inverse
// of the camera's (identity while no camera renders).
TE::Matrix4x4 g_cameraUndo = TE::Matrix4x4::get_identity();

// With V for the camera's product, the engine draws with V * (V^-1 * M) = M. The inverse is shared
// by the whole file, so OnRenderObject sets it before its first draw.
void DrawNow(TE::Mesh* mesh, const TE::Matrix4x4& matrix)
{
    TE::Graphics::DrawMeshNow(mesh, g_cameraUndo * matrix);
}

// Draws the sprite's last quad with its material's first pass; nothing when the pass cannot be used.
void DrawSprite(CrossPromoSprite* sprite, const TE::Matrix4x4& matrix)
{
    if (sprite == nullptr || !TE::Object::op_Implicit(sprite->m_mesh) ||
        !TE::Object::op_Implicit(sprite->m_material))
        return;
    if (sprite->m_material->SetPass(0))
        DrawNow(sprite->m_mesh, matrix);
}

// The inverse of the camera's projection times its world-to-camera matrix (the camera looks down its
// forward axis: its local z is turned), identity without a camera or for one that does not invert.
TE::Matrix4x4 CameraUndo(TE::Camera* camera)
{
    if (camera == nullptr || !TE::Object::op_Implicit(camera))
        return TE::Matrix4x4::get_identity();
    const TE::Matrix4x4 turn = TE::Matrix4x4::TRS(TE::Vector3{0.0f, 0.0f, 0.0f}, TE::Quaternion::get_identity(),
                                                  TE::Vector3{1.0f, 1.0f, -1.0f});
    const TE::Matrix4x4 viewProjection =
        camera->get_projectionMatrix() * (turn * camera->get_transform()->get_worldToLocalMatrix());
    const TE::Matrix4x4 undo = TE::Matrix4x4::Inverse(viewProjection);
    // A matrix that cannot be inverted may yield infinities or NaN; one such entry is enough to
    // fall back on the identity.
    for (int32_t i = 0; i < 16; ++i)
        if (!std::isfinite(undo.Data()[i]))
            return TE::Matrix4x4::get_identity();
    return undo;
}
} // namespace

// The camera event is static and outlives the drawer, so OnDisable has to take the listener off
// again.
void CrossPromoDrawer::OnEnable()
{
    rt::EventAdd(TE::Camera::onPreRender,
                 rt::NewDelegate<TE::CameraCallback, &CrossPromoDrawer::OnCameraPreRender>(this));
}

void CrossPromoDrawer::OnDisable()
{
    rt::EventRemove(TE::Camera::onPreRender,
                    rt::NewDelegate<TE::CameraCallback, &CrossPromoDrawer::OnCameraPreRender>(this));
    // Forgotten so that a drawer enabled later does not undo the matrices of a camera that may be
    // gone.
    m_renderCamera = nullptr;
}

// Draws from back to front: dimming, background, icons, overlays, page dots, tab, decorations,
// badge and its number. It only reads the motion's eased values, so the picture can trail the
// logical position slightly.
void CrossPromoDrawer::OnRenderObject()
{
    if (m_native == nullptr || !m_wantedVisible || !m_contentReady)
        return;
    const promo::DrawerMotion& m = ContentOf(m_native).motion;
    if (m.state == promo::DrawerState::Inactive)
        return;
    g_cameraUndo = CameraUndo(m_renderCamera);
    const float scale = m_scale > 0.0f ? m_scale : 1.0f;
    const float w = m_screenWidth;
    const float h = m_screenHeight;
    rt::String* device = TE::SystemInfo::get_graphicsDeviceVersion();
    const TE::Matrix4x4 projection = promo::DrawerProjection(
        w, h, scale, promo::UsesZeroToOneDepth(device != nullptr ? rt::StringToUtf8(device) : std::string()));
    // The inverse of the step from ux to px in HandlePointer; the two must change together, or
    // taps miss what is drawn.
    const TE::Matrix4x4 drawer = Translation(w / scale + m.shownPosition, m_verticalOffset / scale);
    const TE::Matrix4x4 mvp = projection * drawer;
    const promo::StyleRecord& style = ContentOf(m_native).installed.style;
    CrossPromoSprite* background = nullptr;
    CrossPromoSprite* tab = nullptr;
    m_sprites->TryGetValue(S(style.backgroundSprite), &background);
    m_sprites->TryGetValue(S(style.tabSprite), &tab);
    // While appearing, only the tab and its layers are seen. A closed drawer still draws its panel
    // until the eased position has come back to 0.
    if (m.state != promo::DrawerState::Appearing &&
        (m.state != promo::DrawerState::Closed || m.shownPosition < 0.0f))
    {
        if (TE::Object::op_Implicit(m_dimQuad) && TE::Object::op_Implicit(m_dimMaterial) &&
            m_dimMaterial->SetPass(0))
            DrawNow(m_dimQuad, projection);
        DrawSprite(background, mvp);
        const float pivotX = background != nullptr ? background->m_pivotX : 0.0f;
        // The panel's left edge in pixels: 2000 + (-600 - 0) * 2 = 800, so the icons get the strip
        // from 800 to 2000. Held to the screen, since the viewport must not reach beyond it.
        const float x0 = std::clamp(w + (m.shownPosition - pivotX) * scale, 0.0f, w);
        if (x0 < w)
        {
            // The viewport cuts off icons of neighbouring pages at the panel's edge; the clip
            // matrix is built from the same rectangle to match it.
            TE::GL::Viewport(TE::Rect{x0, 0.0f, w - x0, h});
            const TE::Matrix4x4 clip = promo::ClipProjection(x0, 0.0f, w - x0, h, w, h, projection);
            const float shift = w / scale + m.shownPosition + m.shownScroll;
            const TE::Matrix4x4 content = drawer * Translation(m.shownScroll, 0.0f);
            for (rt::List<CrossPromoSprite*>* batch : {m_shown, m_overlays})
                for (int32_t i = 0; batch != nullptr && i < batch->get_Count(); ++i)
                {
                    CrossPromoSprite* icon = batch->get_Item(i);
                    // Icons wholly left of the visible panel or right of the screen are not drawn.
                    if (icon == nullptr || icon->m_x + icon->m_width + shift < x0 / scale ||
                        icon->m_x + shift > w / scale)
                        continue;
                    // A pressed icon is drawn at half brightness.
                    if (TE::Object::op_Implicit(icon->m_material))
                        icon->m_material->set_color(IsPressed(icon) ? TE::Color{0.5f, 0.5f, 0.5f, 1.0f}
                                                                    : TE::Color{1.0f, 1.0f, 1.0f, 1.0f});
                    DrawSprite(icon, clip * content);
                }
            // Back to the full screen before the dots and the tab, whose matrices are made for it.
            TE::GL::Viewport(TE::Rect{0.0f, 0.0f, w, h});
        }
        // The page dots, a row centred on the panel; the current page's dot is the active one.
        const int32_t maxPage = ContentOf(m_native).layout.maxPage;
        CrossPromoSprite* dot = nullptr;
        CrossPromoSprite* activeDot = nullptr;
        m_sprites->TryGetValue(S(style.dotSprite), &dot);
        m_sprites->TryGetValue(S(style.activeDotSprite), &activeDot);
        if (maxPage > 0 && dot != nullptr && activeDot != nullptr)
        {
            // Uses the logical scroll, not the eased one, so the active dot can change before the
            // strip has caught up.
            const int32_t page = promo::CurrentPage(m.scroll, m.openPosition, maxPage);
            for (int32_t n = 0; n <= maxPage; ++n)
            {
                // Three dots 30 apart on a page 600 wide start at (600 - 90) / 2 = 255, followed
                // by 285 and 315, each less the background's pivot.
                const float x = static_cast<float>(n) * m_dotSpacing +
                                (m.PageWidth() - m_dotSpacing * static_cast<float>(maxPage + 1)) * 0.5f -
                                pivotX;
                DrawSprite(n == page ? activeDot : dot, mvp * Translation(x, 0.0f));
            }
        }
    }
    // The tab with its decoration layers, in every shown state; the badge while an app is new.
    DrawSprite(tab, mvp);
    for (int32_t i = 0; m_decorations != nullptr && i < m_decorations->get_Count(); ++i)
        DrawSprite(m_decorations->get_Item(i), mvp);
    CrossPromoSprite* badge = nullptr;
    m_sprites->TryGetValue(S(style.badgeSprite), &badge);
    if (ContentOf(m_native).layout.newCount > 0 && badge != nullptr)
    {
        DrawSprite(badge, mvp);
        if (TE::Object::op_Implicit(m_countText) && m_font != nullptr &&
            TE::Object::op_Implicit(m_font->m_material) && m_font->m_material->SetPass(0))
            DrawNow(m_countText, mvp);
    }
}

void CrossPromoDrawer::Update()
{
    if (m_wantedVisible && m_contentReady && m_native != nullptr)
    {
        TE::Vector2 at{0.0f, 0.0f};
        // The first touch takes precedence over the mouse position, and further fingers are
        // ignored.
        if (TE::Input::get_touchCount() > 0)
            at = TE::Input::GetTouch(0).get_position();
        else
        {
            const TE::Vector3 mouse = TE::Input::get_mousePosition();
            at = TE::Vector2{mouse.x, mouse.y};
        }
        HandlePointer(TE::Input::GetMouseButtonDown(0), TE::Input::GetMouseButton(0),
                      TE::Input::GetMouseButtonUp(0), at.x, at.y, TE::Time::get_time(),
                      TE::Input::GetKeyDownInt(27));
    }
    // Runs after the pointer, so this frame's drag is already in this frame's motion. It also runs
    // without content, to keep the visibility memory current.
    Step(TE::Time::get_deltaTime());
}

// Loads one delivery over many frames: stored text, document, atlases, fonts, then installation.
// New parts collect in the loading record and the pending fields, so the drawer on screen keeps
// working meanwhile. Errors inside the loops set a flag and break; the check after each loop does
// the cleaning up.
rt::Iterator CrossPromoDrawer::ProcessContent(rt::String* content)
{
    // Stage 0: the stored copy stands in for an empty delivery; a new text replaces it.
    m_busy = true;
    m_contentError = m_downloadError = false;
    m_failure = nullptr;
    rt::String* cached = m_cache->ReadText(rt::StringNew(promo::kContentFileName));
    const bool delivered = content != nullptr && content->m_length > 0;
    if (!delivered && cached->m_length == 0)
    {
        m_contentError = true;
        FailLoading();
        m_busy = false;
        co_return;
    }
    // A stored "A" with "A" delivered is not written again; "B" replaces it and is used; an empty
    // delivery leaves "A" in use. If nothing is stored, the exit above guarantees that there is a
    // delivered text to write.
    if (cached->m_length == 0 || (delivered && !rt::StringEquals(content, cached)))
    {
        m_cache->WriteText(rt::StringNew(promo::kContentFileName), content);
        cached = content;
    }
    co_yield nullptr;
    if (m_native == nullptr)
        co_return;

    // Stage 1: the document, then the atlases.
    const promo::ContentRead read = ReadInto(cached, &ContentOf(m_native).loading);
    if (read == promo::ContentRead::ItemsNotAnArray)
    {
        m_rebuildPending = false;
        Unload();
        co_return;
    }
    if (read == promo::ContentRead::Failed)
    {
        m_contentError = true;
        FailLoading();
        co_return;
    }
    m_imageUses = rt::NewObject<rt::Dictionary<rt::String*, int32_t>>();
    for (const auto& [image, uses] : ContentOf(m_native).loading.imageUses)
        m_imageUses->Add(S(image), uses);
    DestroyAtlases(m_pendingAtlases);
    // A table of its own, since the sprites on screen are still looked up in m_sprites.
    m_newSprites = rt::NewObject<CrossPromoSprite::Table>();
    for (size_t i = 0; i < ContentOf(m_native).loading.atlases.size(); ++i)
    {
        // Both addresses are copied out before the first wait. The record is fetched anew through
        // m_native after each wait, because a reference into it would dangle if the drawer was
        // destroyed meanwhile.
        rt::String* descriptionUrl = S(ContentOf(m_native).loading.atlases[i].descriptionUrl);
        rt::String* imageUrl = S(ContentOf(m_native).loading.atlases[i].imageUrl);
        PROMO_DOWNLOAD(descriptionUrl);
        if (Failed(m_cache->get_Request()))
        {
            m_downloadError = true;
            break;
        }
        // Taken now, because the cache has one current request and the image download replaces it.
        rt::String* description = m_cache->get_Request()->get_text();
        PROMO_DOWNLOAD(imageUrl);
        if (Failed(m_cache->get_Request()))
        {
            m_downloadError = true;
            break;
        }
        auto* atlas = rt::NewObject<PromoAtlas>();
        if (!atlas->Load(description, m_cache->get_Request()->get_texture()))
        {
            m_contentError = true;
            break;
        }
        CrossPromoSprite::AddAtlasSprites(m_newSprites, atlas, m_imageUses);
        // The list takes over the atlas, so a later failure destroys it through Unload.
        m_pendingAtlases->Add(atlas);
    }

    // Stage 2: the fonts; the last one is the pending font.
    if (m_contentError || m_downloadError)
    {
        FailLoading();
        co_return;
    }
    for (size_t i = 0; i < ContentOf(m_native).loading.fonts.size(); ++i)
    {
        rt::String* fontUrl = S(ContentOf(m_native).loading.fonts[i].descriptionUrl);
        rt::String* imageUrl = S(ContentOf(m_native).loading.fonts[i].imageUrl);
        PROMO_DOWNLOAD(fontUrl);
        if (Failed(m_cache->get_Request()))
        {
            m_downloadError = true;
            break;
        }
        // Kept for the same reason as the atlas description: the next download replaces the
        // request.
        rt::Array<uint8_t>* bytes = m_cache->get_Request()->get_bytes();
        PROMO_DOWNLOAD(imageUrl);
        if (Failed(m_cache->get_Request()))
        {
            m_downloadError = true;
            break;
        }
        auto* font = rt::NewObject<PromoFont>();
        // Stored before it is loaded, so that FailLoading also destroys a font whose data turns
        // out to be bad.
        m_pendingFont = font;
        if (!font->Load(bytes, m_cache->get_Request()->get_texture()))
        {
            m_contentError = true;
            break;
        }
    }

    // Stage 3: install for the next rebuild.
    if (m_contentError || m_downloadError)
    {
        FailLoading();
        co_return;
    }
    // No wait occurs from here to the end, so no Step can see the new record with the old sprites.
    ContentOf(m_native).installed = ContentOf(m_native).loading;
    m_sprites = m_newSprites;
    m_rebuildPending = true;
    m_contentReady = true;
    // Checked after the swap because it reads the installed fields. A failure here also cancels
    // the rebuild just requested.
    if (!AreSpritesReady())
    {
        TE::Debug::LogWarning(rt::StringNew("Cross-promotion content misses a sprite it needs"));
        m_contentError = true;
        FailLoading();
        co_return;
    }
    m_cache->Purge();
    // Lets RenderPlacement accept the next delivery.
    m_busy = false;
}

void CrossPromoDrawer::RegisterClass(rt::Image* image)
{
    rt::RegisterDelegate<CrossPromoStateChangedHandler>(image, game::kGameNamespace,
                                                        "CrossPromoStateChangedHandler");
    using D = CrossPromoDrawer;
    // Private and not serialized: these fields are working state, made anew by Awake and the loads
    // rather than stored with the scene.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<D, TE::MonoBehaviour>(image, game::kGameNamespace, "CrossPromoDrawer",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(D, m_wantedVisible, H)
        .TORVO_RT_FIELD(D, m_wasVisible, H)
        .TORVO_RT_FIELD(D, m_shown, H)
        .TORVO_RT_FIELD(D, m_overlays, H)
        .TORVO_RT_FIELD(D, m_decorations, H)
        .TORVO_RT_FIELD(D, m_countText, H)
        .TORVO_RT_FIELD(D, m_dimQuad, H)
        .TORVO_RT_FIELD(D, m_dimMaterial, H)
        .TORVO_RT_FIELD(D, m_dotSpacing, H)
        .TORVO_RT_FIELD(D, m_contentReady, H)
        .TORVO_RT_FIELD(D, m_busy, H)
        .TORVO_RT_FIELD(D, m_rebuildPending, H)
        .TORVO_RT_FIELD(D, m_contentError, H)
        .TORVO_RT_FIELD(D, m_downloadError, H)
        .TORVO_RT_FIELD(D, m_userTag, H)
        .TORVO_RT_FIELD(D, m_content, H)
        .TORVO_RT_FIELD(D, m_cache, H)
        .TORVO_RT_FIELD(D, m_sprites, H)
        .TORVO_RT_FIELD(D, m_newSprites, H)
        .TORVO_RT_FIELD(D, m_imageUses, H)
        .TORVO_RT_FIELD(D, m_atlases, H)
        .TORVO_RT_FIELD(D, m_pendingAtlases, H)
        .TORVO_RT_FIELD(D, m_font, H)
        .TORVO_RT_FIELD(D, m_pendingFont, H)
        .TORVO_RT_FIELD(D, m_failure, H)
        .TORVO_RT_FIELD(D, m_native, H)
        .TORVO_RT_FIELD(D, m_handle, H)
        .TORVO_RT_FIELD(D, m_stateChanged, H)
        .TORVO_RT_FIELD(D, m_renderCamera, H)
        .TORVO_RT_FIELD(D, m_screenWidth, H)
        .TORVO_RT_FIELD(D, m_screenHeight, H)
        .TORVO_RT_FIELD(D, m_scale, H)
        .TORVO_RT_FIELD(D, m_verticalOffset, H)
        .TORVO_RT_FIELD(D, m_lastX, H)
        .TORVO_RT_FIELD(D, m_lastY, H)
        .TORVO_RT_FIELD(D, m_pressed, H)
        .TORVO_RT_FIELD(D, m_lastOpened, H)
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, OnEnable)
        .TORVO_RT_METHOD(D, OnDisable)
        .TORVO_RT_METHOD(D, OnCameraPreRender)
        .TORVO_RT_METHOD(D, Start)
        .TORVO_RT_METHOD(D, OnDestroy)
        .TORVO_RT_METHOD(D, RenderPlacement)
        .TORVO_RT_METHOD(D, ProcessContent)
        .TORVO_RT_METHOD(D, AreSpritesReady)
        .TORVO_RT_METHOD(D, Unload)
        .TORVO_RT_METHOD(D, get_ItemCount)
        .TORVO_RT_METHOD(D, get_ContentReady)
        .TORVO_RT_METHOD(D, get_Busy)
        .TORVO_RT_METHOD(D, get_WantedVisible)
        .TORVO_RT_METHOD(D, set_WantedVisible)
        .TORVO_RT_METHOD(D, get_State)
        .TORVO_RT_METHOD(D, SetState)
        .TORVO_RT_METHOD(D, Update)
        .TORVO_RT_METHOD(D, Step)
        .TORVO_RT_METHOD(D, RebuildPanel)
        .TORVO_RT_METHOD(D, LayoutPanel)
        .TORVO_RT_METHOD(D, OnApplicationPause)
        .TORVO_RT_METHOD(D, get_MaxPage)
        .TORVO_RT_METHOD(D, get_NewCount)
        .TORVO_RT_METHOD(D, HandlePointer)
        .TORVO_RT_METHOD(D, GetItemAt)
        .TORVO_RT_METHOD(D, ActivateItem)
        .TORVO_RT_METHOD(D, OnRenderObject)
        .TORVO_RT_METHOD(D, add_StateChanged)
        .TORVO_RT_METHOD(D, remove_StateChanged)
        .TORVO_RT_METHOD(D, get_UserTag)
        .TORVO_RT_METHOD(D, set_UserTag);
}
