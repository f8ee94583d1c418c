/*
 * Reads a JSON description into plain frame records, then turns them into uv and pixel rectangles
 * for one texture. ReadAtlasDescription validates the whole text without touching an atlas; Load
 * calls it after storing the texture and making the material, and passes the records to AddFrame
 * only when all of them are good. AddFrame needs the texture in place, since MakeFrame divides by
 * its size. The atlas holds the texture and the material until Destroy releases both.
 */
#include "game/services/PromoAtlas.h"

#include <cmath>
#include <set>
#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameConstants.h"
#include "game/services/PromoJson.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// The file name of a path without its folder and its extension.
std::string BareName(const std::string& path)
{
    // The folder goes first, so a dot in a folder name cannot be taken for the extension. Only the
    // last extension is cut: "ui/coin.big.png" gives "coin.big".
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// A pivot coordinate: a whole number as it is, a real rounded half up.
int32_t PivotCoordinate(rt::Object* value, const char* name)
{
    const double d = promo::Real(value, name);
    // Halves go towards positive infinity: 2.5 becomes 3 and -2.5 becomes -2.
    const double rounded = std::floor(d + 0.5);
    // The range test is negated so that a NaN, which fails both comparisons, is refused too. It
    // must precede the cast, because converting an out-of-range double to int32_t is undefined.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        promo::Fail(std::string(name) + " is out of range");
    return static_cast<int32_t>(rounded);
}
} // namespace

// Problems in the content surface as a ContentError caught at the end, so the steps inside need no
// result checks of their own. An unknown format still counts as success.
bool promo::ReadAtlasDescription(rt::String* text, std::vector<AtlasFrameRecord>* frames, std::string* error)
{
    frames->clear();
    try
    {
        rt::Hashtable* root = Root(text);
        rt::Hashtable* meta = Table(Member(root, "meta"), "meta");
        rt::String* format = TextOrNull(Member(meta, "format"));
        if (format == nullptr)
            Fail("the format is not a text");
        const std::string f = rt::StringToUtf8(format);
        // The flat format must match exactly, while the pivot formats may appear anywhere within
        // the text.
        const bool flat = f == kFlatFormat;
        const bool pivots = !flat && (f.find(kPivotFormats[0]) != std::string::npos ||
                                      f.find(kPivotFormats[1]) != std::string::npos);
        // This returns before "frames" is looked up, so an unknown format may lack that member or
        // give it another shape.
        if (!flat && !pivots)
            return true;
        rt::ArrayList* list = List(Member(root, "frames"), "frames");
        std::set<std::string> names;
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            rt::Hashtable* entry = Table(list->get_Item(i), "a frame entry");
            rt::String* name = TextOrNull(Member(entry, "filename"));
            if (name == nullptr)
                Fail("a frame name is not a text");
            rt::Hashtable* rect = Table(Member(entry, "frame"), "frame");
            AtlasFrameRecord r;
            r.name = rt::StringToUtf8(name);
            r.x = Int(Member(rect, "x"), "x");
            r.y = Int(Member(rect, "y"), "y");
            r.width = Int(Member(rect, "w"), "w");
            r.height = Int(Member(rect, "h"), "h");
            // The default pivot is the centre in whole pixels, rounded down for positive odd
            // sizes: a width of 5 gives 2.
            r.pivotX = r.width / 2;
            r.pivotY = r.height / 2;
            if (flat)
            {
                // The value is discarded; the call is there so that a flat entry with a missing or
                // non-boolean "rotated" is refused.
                Bool(Member(rect, "rotated"), "rotated");
                r.name = BareName(r.name);
            }
            else if (HasMember(entry, "pivot"))
            {
                rt::Hashtable* pivot = Table(Member(entry, "pivot"), "pivot");
                r.pivotX = PivotCoordinate(Member(pivot, "x"), "pivot x");
                r.pivotY = PivotCoordinate(Member(pivot, "y"), "pivot y");
            }
            // Names are compared in their final form, so in the flat format "a/coin.png" and
            // "b/coin.png" clash as "coin".
            if (!names.insert(r.name).second)
                Fail("frame " + r.name + " is listed twice");
            frames->push_back(std::move(r));
        }
        return true;
    }
    catch (const ContentError& e)
    {
        // Frames read before the error are dropped, so the caller gets a full list or an empty
        // one.
        frames->clear();
        *error = e.what;
        return false;
    }
}

void PromoAtlas::Ctor()
{
    m_frames = rt::NewObject<rt::Dictionary<rt::String*, PromoFrame>>();
}

// Edges are fractions of the texture size: in a texture 256 wide, x 64 with width 32 gives uMin
// 0.25 and uMax 0.375. The pixel numbers are kept beside them as floats, and v grows downwards
// with y because no flip is applied.
PromoFrame PromoAtlas::MakeFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pivotX,
                                 int32_t pivotY, int32_t textureWidth, int32_t textureHeight)
{
    const float tw = static_cast<float>(textureWidth);
    const float th = static_cast<float>(textureHeight);
    PromoFrame f;
    f.uMin = static_cast<float>(x) / tw;
    f.vMin = static_cast<float>(y) / th;
    f.uMax = static_cast<float>(x + width) / tw;
    f.vMax = static_cast<float>(y + height) / th;
    f.x = static_cast<float>(x);
    f.y = static_cast<float>(y);
    f.width = static_cast<float>(width);
    f.height = static_cast<float>(height);
    f.pivotX = static_cast<float>(pivotX);
    f.pivotY = static_cast<float>(pivotY);
    return f;
}

// Each call makes a new material, which the caller must see destroyed; for the one Load makes,
// Destroy does that.
TE::Material* PromoAtlas::MakeMaterial(TE::Texture2D* texture)
{
    auto* material = rt::NewObject<TE::Material>(TE::Shader::Find(rt::StringNew(promo::kAtlasShader)));
    material->set_mainTexture(texture);
    return material;
}

void PromoAtlas::AddFrame(rt::String* name, int32_t x, int32_t y, int32_t width, int32_t height,
                          int32_t pivotX, int32_t pivotY)
{
    if (name == nullptr)
        rt::RaiseArgumentNullException("name");
    if (m_frames->ContainsKey(name))
        rt::RaiseArgumentException("name", "frame %s is listed twice", rt::StringToUtf8(name).c_str());
    // The size is read from the texture at the time of the call, so frames already added do not
    // follow a later change of texture.
    const int32_t tw = TE::Object::op_Implicit(m_texture) ? m_texture->get_width() : 0;
    const int32_t th = TE::Object::op_Implicit(m_texture) ? m_texture->get_height() : 0;
    m_frames->Add(name, MakeFrame(x, y, width, height, pivotX, pivotY, tw, th));
}

PromoFrame PromoAtlas::GetFrame(rt::String* name)
{
    PromoFrame frame{};
    // The null test comes first, so a null name never reaches the dictionary and gets the same
    // zero frame as an unknown one. The frame is returned as a copy, and changing it leaves the
    // atlas as it was.
    if (name == nullptr || !m_frames->TryGetValue(name, &frame))
        return PromoFrame{};
    return frame;
}

// The frames stay in the dictionary; only the texture and the material go. Clearing both pointers
// keeps a later call from destroying the same objects again.
void PromoAtlas::Destroy()
{
    if (TE::Object::op_Implicit(m_texture))
        TE::Object::Destroy(m_texture);
    if (TE::Object::op_Implicit(m_material))
        TE::Object::Destroy(m_material);
    m_texture = nullptr;
    m_material = nullptr;
}

bool PromoAtlas::Load(rt::String* description, TE::Texture2D* texture)
{
    // From here the atlas is responsible for the texture: if the description is refused, Destroy
    // takes the caller's texture with it, so the caller must not use it after a false result.
    m_texture = texture;
    m_material = MakeMaterial(texture);
    std::vector<promo::AtlasFrameRecord> frames;
    std::string error;
    if (!promo::ReadAtlasDescription(description, &frames, &error))
    {
        TE::Debug::LogWarning(rt::StringNew(("Promo atlas does not load: " + error).c_str()));
        Destroy();
        return false;
    }
    // Names within this list are already unique, so AddFrame can raise its duplicate error here
    // only for a frame that was in the atlas before the load.
    for (const promo::AtlasFrameRecord& f : frames)
        AddFrame(rt::StringNew(f.name.c_str()), f.x, f.y, f.width, f.height, f.pivotX, f.pivotY);
    return true;
}

void PromoFrame::RegisterClass(rt::Image* image)
{
    using F = PromoFrame;
    // The fields are registered in the order the struct declares them, all public; a field added
    // to the struct needs its own entry here to be known to the runtime.
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<F>(image, game::kGameNamespace, "PromoFrame", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(F, uMin, P)
        .TORVO_RT_FIELD(F, vMin, P)
        .TORVO_RT_FIELD(F, uMax, P)
        .TORVO_RT_FIELD(F, vMax, P)
        .TORVO_RT_FIELD(F, x, P)
        .TORVO_RT_FIELD(F, y, P)
        .TORVO_RT_FIELD(F, width, P)
        .TORVO_RT_FIELD(F, height, P)
        .TORVO_RT_FIELD(F, pivotX, P)
        .TORVO_RT_FIELD(F, pivotY, P);
}

void PromoAtlas::RegisterClass(rt::Image* image)
{
    using A = PromoAtlas;
    // The three fields are registered as private and not serialized, so the runtime sees them as
    // working state. The methods that take no object, MakeFrame and MakeMaterial, carry the static
    // attribute to match their declarations.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<A>(image, game::kGameNamespace, "PromoAtlas", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(A, m_frames, H)
        .TORVO_RT_FIELD(A, m_texture, H)
        .TORVO_RT_FIELD(A, m_material, H)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, Load)
        .TORVO_RT_METHOD(A, AddFrame)
        .TORVO_RT_METHOD(A, GetFrame)
        .TORVO_RT_METHOD(A, get_Frames)
        .TORVO_RT_METHOD(A, get_Material)
        .TORVO_RT_METHOD(A, set_Material)
        .TORVO_RT_METHOD(A, Destroy)
        .TORVO_RT_METHOD(A, MakeFrame, S)
        .TORVO_RT_METHOD(A, MakeMaterial, S);
}
