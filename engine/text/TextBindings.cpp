/*
 * Script calls on GUI textures, GUI texts, text meshes, fonts and text generators land here: a
 * body finds the native object behind the script wrapper, converts the arguments, forwards the
 * call and converts any result back. Text generators work differently, as their native object
 * hangs in the wrapper itself: Init makes it, Populate fills it, the count and list calls read the
 * last layout, and Dispose frees it. The class handles needed to grow script lists come from one
 * shared table that is built on demand and dropped with the runtime's class tables.
 * InstallTextBindings ties all this to the runtime start and to font texture rebuilds.
 */
#include "engine/text/TextBindings.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/math/FloatConversion.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/UnicodeConversion.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"
#include "engine/text/GUILayer.h"
#include "engine/text/GUIText.h"
#include "engine/text/GUITexture.h"
#include "engine/text/NativeTextGenerator.h"
#include "engine/text/TextMesh.h"
#include "platform/runtime/List.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;
using TextRenderingPrivate::NativeTextGenerator;

constexpr const char* kScriptNamespace = "TorvoEngine";

// --- receivers ---------------------------------------------------------------------------------------
template <class T> T* Native(const void* wrapper)
{
    // The bodies below use the result at once with no null check of their own, so a wrapper
    // without a native object has to be dealt with inside Receiver.
    return bindings::Receiver<T>(wrapper);
}

// The text generator wrapper's first field holds its native generator.
NativeTextGenerator*& GeneratorSlot(TE::TextGenerator* wrapper)
{
    // The field is found by offset, not by name: it sits right behind the object header, so the
    // script class must keep the native pointer as its first field. Returning a reference lets
    // Init and Dispose write the slot through the same helper.
    return *reinterpret_cast<NativeTextGenerator**>(reinterpret_cast<uint8_t*>(wrapper) +
                                                    rt::kObjectHeaderSize);
}
// The generator calls other than Init and Dispose come through here, so a null wrapper and an
// empty slot, as left by Dispose, end in the same script exception. The raise must not return,
// because the last line dereferences the slot.
NativeTextGenerator& Generator(TE::TextGenerator* wrapper)
{
    // The wrapper is tested first, since GeneratorSlot reads from an address computed from it.
    if (wrapper == nullptr || GeneratorSlot(wrapper) == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *GeneratorSlot(wrapper);
}

// Converts into a buffer that is sized before the length of the result is known. The count of
// valid units comes back in units; the vector itself stays longer, so callers must not use its
// size as the text length.
std::vector<uint16_t> ToUtf16(const std::string& utf8, size_t& units)
{
    // One unit per UTF-8 byte is enough: sequences of one to three bytes give one unit and four
    // bytes give two. The extra element keeps data() usable for an empty text. A two-byte
    // character alone gets a buffer of 3 units, of which 1 is used.
    std::vector<uint16_t> text(utf8.size() + 1);
    units = 0;
    ConvertUTF8toUTF16(utf8.data(), utf8.size(), text.data(), &units);
    return text;
}

// Script colours hold floating-point channels and the engine's text colours hold bytes, so
// precision is lost here.
ColorRGBA32 ToColor32(const TE::Color* c)
{
    return ColorRGBA32(NormalizedFloatToByte(c->r), NormalizedFloatToByte(c->g), NormalizedFloatToByte(c->b),
                       NormalizedFloatToByte(c->a));
}

// --- TorvoEngine.Graphics.DrawTexture ----------------------------------------------------------------
// The textured screen quad of the immediate-mode GUI and of scripts: the record is read in the script
// layout and drawn by the GUI texture drawing (borders in texels at scale 1).
void Graphics_DrawTexture(TE::InternalDrawTextureArguments* arguments)
{
    // A null record draws nothing and raises no script exception.
    if (arguments == nullptr)
        return;
    const TE::InternalDrawTextureArguments& a = *arguments;
    const Rectf screen{a.destRect.x, a.destRect.y, a.destRect.width, a.destRect.height};
    const Rectf source{a.uvRect.x, a.uvRect.y, a.uvRect.width, a.uvRect.height};
    // The tint is copied channel by channel without scaling, unlike the float colours that go
    // through ToColor32. The borders are passed in the order left, right, top, bottom.
    DrawGUITexture(screen, bindings::Argument<::Texture>(a.texture), source, a.borderLeft, a.borderRight,
                   a.borderTop, a.borderBottom, ColorRGBA32(a.tint.r, a.tint.g, a.tint.b, a.tint.a), 1.0f,
                   bindings::Argument<::Material>(a.material));
}

// --- TorvoEngine.GUITexture and GUILayer -------------------------------------------------------------
TE::Texture* GUITexture_get_texture(TE::GUITexture* self)
{
    return bindings::Result<TE::Texture>(Native<::GUITexture>(self)->GetTexture());
}
void GUITexture_set_texture(TE::GUITexture* self, TE::Texture* texture)
{
    Native<::GUITexture>(self)->SetTexture(bindings::Argument<::Texture>(texture));
}
TE::GUIElement* GUILayer_HitTest(TE::GUILayer* self, TE::Vector3* position)
{
    // The vector is read as three consecutive floats, so the script struct must keep x, y and z
    // first and in this order. The pointer is not tested for null.
    const float* xyz = reinterpret_cast<const float*>(position);
    return bindings::Result<TE::GUIElement>(Native<::GUILayer>(self)->HitTest(Vector3f(xyz[0], xyz[1], xyz[2])));
}

// --- TorvoEngine.GUIText -----------------------------------------------------------------------------
void GUIText_set_text(TE::GUIText* self, rt::String* text)
{
    // The converted text lives only until this body returns, so SetText has to take what it needs
    // during the call and must not keep the pointer.
    const std::string utf8 = bindings::ToEngine(text);
    Native<TextRenderingPrivate::GUIText>(self)->SetText(utf8.data(), utf8.size());
}
void GUIText_SetPixelOffset(TE::GUIText* self, TE::Vector2* offset)
{
    const float* xy = reinterpret_cast<const float*>(offset);
    Native<TextRenderingPrivate::GUIText>(self)->SetPixelOffset(Vector2f(xy[0], xy[1]));
}
void GUIText_set_alignment(TE::GUIText* self, int32_t value)
{
    // The value is narrowed to 16 bits with no range check here: 65537 would arrive as 1. The
    // anchor setter and the two text mesh setters of the same kind narrow in the same way.
    Native<TextRenderingPrivate::GUIText>(self)->SetAlignment((int16_t)value);
}
void GUIText_set_anchor(TE::GUIText* self, int32_t value)
{
    Native<TextRenderingPrivate::GUIText>(self)->SetAnchor((int16_t)value);
}

// --- TorvoEngine.TextMesh ----------------------------------------------------------------------------
using TextRenderingPrivate::TextMesh;
rt::String* TextMesh_get_text(TE::TextMesh* self)
{
    const EngineString& text = Native<TextMesh>(self)->GetText();
    // The size is passed along with the pointer, so a zero character inside the text does not cut
    // it short.
    return bindings::ToScript(std::string(text.c_str(), text.size()));
}
void TextMesh_set_text(TE::TextMesh* self, rt::String* text)
{
    TextMesh* native = Native<TextMesh>(self);
    const std::string utf8 = bindings::ToEngine(text);
    native->SetText(utf8.data(), utf8.size());
}
TE::Font* TextMesh_get_font(TE::TextMesh* self)
{
    return bindings::Result<TE::Font>(Native<TextMesh>(self)->GetFont());
}
void TextMesh_set_font(TE::TextMesh* self, TE::Font* font)
{
    TextMesh* native = Native<TextMesh>(self);
    ::Object* object = bindings::Argument<::Object>(font);
    // The mesh is given the font's instance ID and not a pointer; 0 stands for no font.
    native->SetFont(object != nullptr ? object->GetInstanceID() : 0);
}
void TextMesh_set_offsetZ(TE::TextMesh* self, float value)
{
    Native<TextMesh>(self)->SetOffsetZ(value);
}
void TextMesh_set_alignment(TE::TextMesh* self, int32_t value)
{
    Native<TextMesh>(self)->SetAlignment((int16_t)value);
}
void TextMesh_set_anchor(TE::TextMesh* self, int32_t value)
{
    Native<TextMesh>(self)->SetAnchor((int16_t)value);
}
float TextMesh_get_characterSize(TE::TextMesh* self)
{
    return Native<TextMesh>(self)->GetCharacterSize();
}
void TextMesh_set_characterSize(TE::TextMesh* self, float value)
{
    Native<TextMesh>(self)->SetCharacterSize(value);
}
float TextMesh_get_lineSpacing(TE::TextMesh* self)
{
    return Native<TextMesh>(self)->GetLineSpacing();
}
void TextMesh_set_lineSpacing(TE::TextMesh* self, float value)
{
    Native<TextMesh>(self)->SetLineSpacing(value);
}
void TextMesh_INTERNAL_get_color(TE::TextMesh* self, TE::Color* out)
{
    // The colour is held in bytes, so a channel reads back as one of 256 levels. A script that
    // sets 0.3 does not get exactly 0.3 back, because 0.3 times 255 is 76.5 and lies between two
    // levels.
    const ColorRGBA32 c = Native<TextMesh>(self)->GetColor();
    out->r = ByteToNormalizedFloat(c.r);
    out->g = ByteToNormalizedFloat(c.g);
    out->b = ByteToNormalizedFloat(c.b);
    out->a = ByteToNormalizedFloat(c.a);
}
void TextMesh_INTERNAL_set_color(TE::TextMesh* self, TE::Color* value)
{
    Native<TextMesh>(self)->SetColor(ToColor32(value));
}

// --- TorvoEngine.Font --------------------------------------------------------------------------------
using TextRenderingPrivate::Font;
TE::Material* Font_get_material(TE::Font* self)
{
    Material* material = Native<Font>(self)->m_DefaultMaterial;
    return bindings::Result<TE::Material>(material);
}
// The code is a single UTF-16 unit, so characters beyond U+FFFF, which need two units, cannot be
// asked for through this call.
bool Font_HasCharacter(TE::Font* self, uint16_t code)
{
    return Native<Font>(self)->HasCharacter(code);
}
bool Font_get_dynamic(TE::Font* self)
{
    return Native<Font>(self)->IsDynamic();
}
int32_t Font_get_fontSize(TE::Font* self)
{
    return Native<Font>(self)->m_FontSize;
}

// --- TorvoEngine.TextGenerator -----------------------------------------------------------------------
void TextGenerator_Init(TE::TextGenerator* self)
{
    if (self == nullptr)
        Scripting::RaiseNullException("GetRef");
    // The allocation label must stay the one that TextGenerator_Dispose passes to LabeledDelete.
    // Until this has run, the other generator calls raise the null exception from Generator.
    GeneratorSlot(self) = LabeledNew<NativeTextGenerator>(kMemFont);
}
void TextGenerator_Dispose(TE::TextGenerator* self)
{
    if (self == nullptr)
        Scripting::RaiseNullException("GetRef");
    // An empty slot is no error here, unlike in Generator, so a second Dispose does nothing.
    if (NativeTextGenerator* generator = GeneratorSlot(self))
    {
        // The slot is emptied before the delete, so the wrapper at no time points at a freed
        // generator.
        GeneratorSlot(self) = nullptr;
        LabeledDelete(generator, kMemFont);
    }
}
// Gathers the script's flat argument list into one settings record and runs the layout at once.
// The generator keeps the results until the next run, so scripts read the counts and lists after
// this call. A false return means the layout failed, and the three counts then read 0.
bool TextGenerator_Populate(TE::TextGenerator* self, rt::String* text, TE::Font* font, TE::Color* color,
                            int32_t fontSize, float scaleFactor, float lineSpacing, int32_t style,
                            bool richText, bool bestFit, int32_t minSize, int32_t maxSize,
                            int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds,
                            int32_t anchor, float extentsX, float extentsY, float pivotX, float pivotY,
                            bool outOfBounds, bool alignByGeometry)
{
    // Resolving the generator first means that a disposed one raises before any text is converted.
    NativeTextGenerator& generator = Generator(self);
    TextRenderingPrivate::TextGenerationSettings s;
    s.color = ToColor32(color);
    s.fontSize = fontSize;
    s.scaleFactor = scaleFactor;
    s.lineSpacing = lineSpacing;
    s.fontStyle = style;
    s.richText = richText;
    s.resizeTextForBestFit = bestFit;
    s.resizeTextMinSize = minSize;
    s.resizeTextMaxSize = maxSize;
    s.verticalOverflow = verticalOverflow;
    s.horizontalOverflow = horizontalOverflow;
    s.updateBounds = updateBounds;
    s.textAnchor = anchor;
    s.extentsX = extentsX;
    s.extentsY = extentsY;
    s.pivotX = pivotX;
    s.pivotY = pivotY;
    s.generateOutOfBounds = outOfBounds;
    s.alignByGeometry = alignByGeometry;
    size_t units = 0;
    // The vector must outlive the Populate call, which gets a bare pointer into it. The length
    // passed is units and not the vector's size, which includes unused elements.
    const std::vector<uint16_t> utf16 = ToUtf16(bindings::ToEngine(text), units);
    generator.Populate(utf16.data(), (int32_t)units, bindings::Argument<Font>(font), s);
    return generator.Succeeded();
}
// The position is written as 0, 0; only the width and height come from the layout.
void TextGenerator_get_rectExtents(TE::TextGenerator* self, TE::Rect* out)
{
    NativeTextGenerator& generator = Generator(self);
    *out = TE::Rect{0, 0, generator.GetRectWidth(), generator.GetRectHeight()};
}
int32_t TextGenerator_get_vertexCount(TE::TextGenerator* self)
{
    // The native count is 0 when the last run failed, even if vertices are still held.
    return Generator(self).GetVertexCount();
}
int32_t TextGenerator_get_characterCount(TE::TextGenerator* self)
{
    return Generator(self).GetCharacterCount();
}
int32_t TextGenerator_get_lineCount(TE::TextGenerator* self)
{
    return Generator(self).GetLineCount();
}

// Copies n records of `size` bytes into the list's items array (a new one of the record class when the
// current one is shorter), then sets the size and moves the version on.
void FillList(rt::Object* listObject, ScriptingClassPtr klass, const char* className, const void* records,
              int32_t n, int32_t size)
{
    // The list is handled as a list of bytes whatever its element type is, because only its header
    // fields are touched here: the items pointer, the size and the version. The element size comes
    // in separately through the size parameter.
    auto* list = reinterpret_cast<rt::List<uint8_t>*>(listObject);
    ScriptingArrayPtr items = reinterpret_cast<ScriptingArrayPtr>(list->m_items);
    const int32_t length = items != nullptr ? Scripting::ArrayGetLength(items) : 0;
    // The array grows only when it is too short and is otherwise reused. With room for 4 and n of
    // 6, a new array of 6 replaces it; with n of 3 the array of 4 stays, its last element keeps
    // its old value and the size becomes 3.
    if (length < n)
    {
        // The class is needed only for making an array, so a missing one matters only when the
        // list has to grow. The list is then left exactly as it was.
        if (klass == nullptr)
        {
            TORVO_ERROR(Format("The script class %s.%s is missing.", kScriptNamespace, className));
            return;
        }
        // Nothing is carried over from the old array, since the copy below overwrites all n
        // elements of the new one.
        items = Scripting::ArrayNew(klass, n);
        list->m_items = reinterpret_cast<rt::Array<uint8_t>*>(items);
    }
    // With n of 0 the items array may be null, so no element address may be taken.
    if (n > 0)
        std::memcpy(Scripting::ArrayElementAddress(items, 0, size), records, (size_t)n * (size_t)size);
    list->m_size = n;
    // Script enumerators compare the version, so one that is running over the list notices that
    // its contents were replaced.
    ++list->m_version;
}
// The raise must not return, because FillList writes through the list without testing it again.
// The three callers run this before they resolve the generator, so a null list is reported first.
void CheckList(rt::Object* list)
{
    if (list == nullptr)
        Scripting::RaiseArgumentException("The results list cannot be null");
}
// The records are copied as raw bytes, so the native UIVertex must have the same size and field
// layout as the script struct. A field changed on one side must be changed on the other. The same
// holds for the character and line records below.
void TextGenerator_GetVerticesInternal(TE::TextGenerator* self, rt::Object* list)
{
    CheckList(list);
    const NativeTextGenerator& generator = Generator(self);
    FillList(list, GetTextRenderingScriptClasses().uiVertex, "UIVertex", generator.GetVertices().data(), (int32_t)generator.GetVertices().size(),
             (int32_t)sizeof(TextRenderingPrivate::UIVertex));
}
void TextGenerator_GetCharactersInternal(TE::TextGenerator* self, rt::Object* list)
{
    CheckList(list);
    const NativeTextGenerator& generator = Generator(self);
    FillList(list, GetTextRenderingScriptClasses().uiCharInfo, "UICharInfo", generator.GetCharacters().data(), (int32_t)generator.GetCharacters().size(),
             (int32_t)sizeof(TextRenderingPrivate::UICharInfo));
}
void TextGenerator_GetLinesInternal(TE::TextGenerator* self, rt::Object* list)
{
    CheckList(list);
    const NativeTextGenerator& generator = Generator(self);
    FillList(list, GetTextRenderingScriptClasses().uiLineInfo, "UILineInfo", generator.GetLines().data(), (int32_t)generator.GetLines().size(),
             (int32_t)sizeof(TextRenderingPrivate::UILineInfo));
}

// The font's script-side texture-rebuilt event: a static call of Font.InvokeTextureRebuilt_Internal with the
// font's script object; not sent when the method is missing (logged when the table was filled).
void NotifyScriptsOfTextureRebuild(Font& font)
{
    const ScriptingMethodPair& method = GetTextRenderingScriptClasses().fontInvokeTextureRebuilt;
    if (method.method == nullptr)
        return;
    // The method takes one argument, the font's script object. The target passed below is null
    // because the method is static.
    void* arguments[] = {Scripting::GetOrCreateScriptingObject(&font)};
    ScriptingObjectPtr exception = nullptr;
    Scripting::RuntimeInvoke(method.method, nullptr, arguments, &exception);
}

// --- the text-rendering script table -----------------------------------------------------------------
constexpr const char* kScriptAssembly = "TorvoEngine.dll";
// Null before the first use and again after the runtime has dropped its class tables. A reference
// to the table must therefore not be kept across such a drop.
TextRenderingScriptClasses* s_ScriptClasses = nullptr;

// Runs in two ways: directly when the table has just been made, and as a callback of the class
// cache. As a callback it may find no table, and then leaves the work to the next use.
void FillTextRenderingScriptClasses()
{
    if (s_ScriptClasses == nullptr)
        return;
    TextRenderingScriptClasses& t = *s_ScriptClasses;
    t.uiVertex = Scripting::ClassFromNameNested(kScriptAssembly, kScriptNamespace, "UIVertex");
    t.uiCharInfo = Scripting::ClassFromNameNested(kScriptAssembly, kScriptNamespace, "UICharInfo");
    t.uiLineInfo = Scripting::ClassFromNameNested(kScriptAssembly, kScriptNamespace, "UILineInfo");
    t.characterInfo = Scripting::ClassFromNameNested(kScriptAssembly, kScriptNamespace, "CharacterInfo");
    t.textGenerator = Scripting::ClassFromNameNested(kScriptAssembly, kScriptNamespace, "TextGenerator");
    t.fontInvokeTextureRebuilt =
        Scripting::RequireMethod(kScriptAssembly, kScriptNamespace, "Font", "InvokeTextureRebuilt_Internal");
}

// Setting the pointer to null is what makes the next GetTextRenderingScriptClasses call build a
// new table instead of returning the freed one.
void FreeTextRenderingScriptClasses()
{
    LabeledDelete(s_ScriptClasses, kMemMono);
    s_ScriptClasses = nullptr;
}
} // namespace

TextRenderingScriptClasses& GetTextRenderingScriptClasses()
{
    if (s_ScriptClasses == nullptr)
    {
        // The flag is kept apart from the table pointer because the table can be freed and made
        // many times, while the callbacks must be registered only once.
        static bool registered = false;
        if (!registered)
        {
            RegisterScriptingClassCacheCallbacks(&FillTextRenderingScriptClasses, &FreeTextRenderingScriptClasses);
            registered = true;
        }
        // The pointer has to be set before the fill, which returns at once when there is no table.
        // There is no lock around this, so two threads must not make the table at the same time.
        s_ScriptClasses = LabeledNew<TextRenderingScriptClasses>(kMemMono);
        FillTextRenderingScriptClasses();
    }
    return *s_ScriptClasses;
}

// The bodies have internal linkage, so one without a line here cannot be reached from a script.
// Several identifiers carry INTERNAL_CALL or _cpp in their names where the body does not; the
// pairing is made by these lines alone.
void RegisterTextBindings()
{
    icall::Register<Id::Graphics_DrawTexture>(&Graphics_DrawTexture);
    icall::Register<Id::GUIText_set_text>(&GUIText_set_text);
    icall::Register<Id::GUITexture_get_texture>(&GUITexture_get_texture);
    icall::Register<Id::GUITexture_set_texture>(&GUITexture_set_texture);
    icall::Register<Id::GUILayer_INTERNAL_CALL_HitTest>(&GUILayer_HitTest);
    icall::Register<Id::GUIText_INTERNAL_CALL_Internal_SetPixelOffset>(&GUIText_SetPixelOffset);
    icall::Register<Id::GUIText_set_alignment>(&GUIText_set_alignment);
    icall::Register<Id::GUIText_set_anchor>(&GUIText_set_anchor);
    icall::Register<Id::TextMesh_get_text>(&TextMesh_get_text);
    icall::Register<Id::TextMesh_set_text>(&TextMesh_set_text);
    icall::Register<Id::TextMesh_get_font>(&TextMesh_get_font);
    icall::Register<Id::TextMesh_set_font>(&TextMesh_set_font);
    icall::Register<Id::TextMesh_set_offsetZ>(&TextMesh_set_offsetZ);
    icall::Register<Id::TextMesh_set_alignment>(&TextMesh_set_alignment);
    icall::Register<Id::TextMesh_set_anchor>(&TextMesh_set_anchor);
    icall::Register<Id::TextMesh_get_characterSize>(&TextMesh_get_characterSize);
    icall::Register<Id::TextMesh_set_characterSize>(&TextMesh_set_characterSize);
    icall::Register<Id::TextMesh_get_lineSpacing>(&TextMesh_get_lineSpacing);
    icall::Register<Id::TextMesh_set_lineSpacing>(&TextMesh_set_lineSpacing);
    icall::Register<Id::TextMesh_INTERNAL_get_color>(&TextMesh_INTERNAL_get_color);
    icall::Register<Id::TextMesh_INTERNAL_set_color>(&TextMesh_INTERNAL_set_color);
    icall::Register<Id::Font_get_material>(&Font_get_material);
    icall::Register<Id::Font_HasCharacter>(&Font_HasCharacter);
    icall::Register<Id::Font_get_dynamic>(&Font_get_dynamic);
    icall::Register<Id::Font_get_fontSize>(&Font_get_fontSize);
    icall::Register<Id::TextGenerator_Init>(&TextGenerator_Init);
    icall::Register<Id::TextGenerator_Dispose_cpp>(&TextGenerator_Dispose);
    icall::Register<Id::TextGenerator_INTERNAL_CALL_Populate_Internal_cpp>(&TextGenerator_Populate);
    icall::Register<Id::TextGenerator_INTERNAL_get_rectExtents>(&TextGenerator_get_rectExtents);
    icall::Register<Id::TextGenerator_get_vertexCount>(&TextGenerator_get_vertexCount);
    icall::Register<Id::TextGenerator_GetVerticesInternal>(&TextGenerator_GetVerticesInternal);
    icall::Register<Id::TextGenerator_get_characterCount>(&TextGenerator_get_characterCount);
    icall::Register<Id::TextGenerator_GetCharactersInternal>(&TextGenerator_GetCharactersInternal);
    icall::Register<Id::TextGenerator_get_lineCount>(&TextGenerator_get_lineCount);
    icall::Register<Id::TextGenerator_GetLinesInternal>(&TextGenerator_GetLinesInternal);
}

void InstallTextBindings()
{
    // Repeated calls do nothing. A second listener would send the script event twice for each
    // texture rebuild.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       AddInternalCallRegistrationList(&RegisterTextBindings);
                       TextRenderingPrivate::AddFontTextureRebuiltListener(&NotifyScriptsOfTextureRebuild);
                   });
}
