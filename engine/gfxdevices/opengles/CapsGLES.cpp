/*
 * Turns what a current GL context reports into capability records, in two passes that share one
 * process-wide record. The first pass settles the context level, derives flags and limits from
 * that level, the extension list and integer queries, and then copies the results into the
 * caller's caps and the engine's record. The second attaches small textures to a framebuffer to
 * learn which render texture formats work, and turns the answers into bit masks. It reads the
 * level, the clamp flag and the depth and compute results of the first, so it has to run after it.
 */
#include "engine/gfxdevices/opengles/CapsGLES.h"

#include "engine/core/math/MathUtility.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace
{
// Both detection passes write this record in place, and GetDeviceCapsGLES hands out a reference to
// it. A holder of that reference therefore sees default values before detection and changed values
// after a new one.
DeviceCapsGLES g_DeviceCaps;

// The match is case-sensitive and ignores word boundaries, so a short marker also hits inside a
// longer word.
bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Both ends are inclusive. Levels 1 to 4 are the ES contexts and 6 to 13 the desktop core ones,
// where 8 to 13 stand for GL 4.0 to 4.5; levels 0 and 5 fall into neither group.
bool In(int32_t level, int32_t low, int32_t high)
{
    return level >= low && level <= high;
}

// The extension tests of one detection run: plain ones always ask, gated ones answer false with
// "-force-clamped".
struct ExtensionTests
{
    const FunctionTableGLES& table;
    // Set from "-force-clamped". A feature tested with Gated then rests on the context level
    // alone, while Has still reports what the driver lists.
    bool clamped;
    bool Has(const char* name) const { return table.HasExtension(name); }
    bool Gated(const char* name) const { return !clamped && table.HasExtension(name); }
    // The fold stops at the first extension found, and an empty list of names gives false.
    template <class... Names> bool Any(Names... names) const { return (Has(names) || ...); }
    template <class... Names> bool GatedAny(Names... names) const { return (Gated(names) || ...); }
};

int32_t SystemMemoryMB()
{
    // sysconf returns -1 on failure, and either failure leads to the fixed answer of 1024 MB.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0)
        return 1024;
    // The product is formed in 64 bits because the byte count exceeds 32 bits on common devices:
    // 1,048,576 pages of 4096 bytes are 4,294,967,296 bytes, which the shift by 20 turns into 4096
    // MB.
    return static_cast<int32_t>((static_cast<int64_t>(pages) * size) >> 20);
}

// Splits at runs of spaces, but the last permitted token takes the whole remainder unsplit. With a
// maximum of 4, "OpenGL ES 3.2 build 7" gives "OpenGL", "ES", "3.2" and "build 7". A null text or
// a maximum of 0 gives no tokens.
std::vector<std::string> Tokens(const char* text, size_t maxTokens)
{
    std::vector<std::string> tokens;
    if (text == nullptr)
        return tokens;
    const char* p = text;
    while (*p != '\0' && tokens.size() < maxTokens)
    {
        while (*p == ' ')
            ++p;
        // Without this check, spaces at the end of the text would add an empty token.
        if (*p == '\0')
            break;
        if (tokens.size() + 1 == maxTokens)
        {
            tokens.emplace_back(p);
            break;
        }
        const char* end = p;
        while (*end != '\0' && *end != ' ')
            ++end;
        tokens.emplace_back(p, end);
        p = end;
    }
    return tokens;
}

// Immutable texture storage is core from GL 4.2 (level 10) and ES 3.0 (level 2) on, so those
// levels ask for no extension. The other levels depend on extensions, and with the clamp they get
// none.
bool TextureStorageRule(const ExtensionTests& ext, int32_t level, int32_t esMajor)
{
    if (In(level, 10, 13) || In(level, 2, 4))
        return true;
    if (ext.clamped)
        return false;
    if (ext.Has("GL_ARB_texture_storage"))
        return true;
    // On level 1 without GL_APPLE_texture_max_level, the extension counts only when the version
    // string names an ES major version above 2. A level 1 context whose string says "OpenGL ES
    // 3.0" passes, one that says "OpenGL ES 2.0" does not; on other levels the extension is
    // enough.
    if (ext.Has("GL_EXT_texture_storage"))
        return level == 1 && !ext.Has("GL_APPLE_texture_max_level") ? esMajor > 2 : true;
    return false;
}
} // namespace

DeviceCapsGLES& GetDeviceCapsGLES()
{
    return g_DeviceCaps;
}

// Returns the lower of the requested level and the highest one the reported version allows, so a
// request is lowered but never raised. Asking for 13 on GL 4.1 gives 8 + 1 = 9, and asking for 4
// on ES 3.0 gives 2.
int32_t ClampContextLevelGLES(int32_t requested, int32_t major, int32_t minor)
{
    int32_t allowed;
    // Requests above 5 are read as desktop versions and the rest as ES versions, because the same
    // major number 3 means different limits in the two families. The value 13 serves as "no
    // limit": a request of 4 on ES 3.1 stays 4.
    if (requested > 5)
    {
        if (major == 4)
            allowed = 8 + minor;
        else if (major == 3)
            allowed = minor <= 2 ? 6 : 7;
        else
            allowed = 13;
    }
    else if (major == 2)
        allowed = 1;
    else if (major == 3 && minor == 0)
        allowed = 2;
    else
        allowed = 13;
    return std::min(requested, allowed);
}

// A null version is handled as an empty string. "OpenGL ES 3.2 build 7" gives ES major 3 and
// driver version "build 7". A desktop string such as "4.5.0 X" leaves those two at their defaults
// and becomes "OpenGL 4.5.0 X" as the device version.
VersionFactsGLES ParseVersionStringGLES(const char* version)
{
    VersionFactsGLES facts;
    const std::string text = version != nullptr ? version : "";
    const std::vector<std::string> tokens = Tokens(version, 4);
    const bool es = tokens.size() >= 2 && tokens[0] == "OpenGL" && tokens[1] == "ES";
    if (es && tokens.size() >= 4)
        facts.driverVersion = tokens[3];
    // atoi stops at the dot, so "3.2" yields 3; a token that does not start with a number yields
    // 0.
    if (es && tokens.size() >= 3)
        facts.esMajorFromString = std::atoi(tokens[2].c_str());
    facts.deviceVersion = !tokens.empty() && tokens[0] == "OpenGL" ? text : "OpenGL " + text;
    return facts;
}

// The level comes in as the one requested and goes out as the one granted. The order of the steps
// matters throughout, since later flags are built from earlier ones: the renderer string feeds the
// vendor flags, those feed the format table, and the two output records are copied last.
void DetectCapsGLES(FunctionTableGLES& table, GraphicsCapsGLES& caps, ContextLevelGLES& levelInOut)
{
    DeviceCapsGLES& d = g_DeviceCaps;
    // Many fields below are written only under a condition, so without this reset they would keep
    // values from a previous context. It also drops the tables that DetectRenderTextureFormatsGLES
    // fills, so that pass has to be run again after each call.
    d = DeviceCapsGLES();
    const bool clamped = HasArgument("force-clamped");
    const ExtensionTests ext{table, clamped};

    // Version and level.
    int32_t level = levelInOut;
    // ES 2.0 has no GL_MAJOR_VERSION or GL_MINOR_VERSION query, so the version is fixed here and
    // not asked for.
    if (level == kContextLevelES20)
    {
        d.majorVersion = 2;
        d.minorVersion = 0;
        level = std::min(level, 1);
    }
    else
    {
        d.majorVersion = table.GetInteger(GL_MAJOR_VERSION);
        d.minorVersion = table.GetInteger(GL_MINOR_VERSION);
        level = ClampContextLevelGLES(level, d.majorVersion, d.minorVersion);
    }
    levelInOut = static_cast<ContextLevelGLES>(level);
    caps.level = levelInOut;
    d.level = level;
    const int32_t L = level;
    // Level 4 counts as ES 3.0, ES 3.1 and aep at once, so a test for es3 covers the higher ES
    // levels too. On level 0 or 5 all of these flags are false, which leaves most features to the
    // extension tests.
    const bool es2 = L == 1, es3 = In(L, 2, 4), es31 = In(L, 3, 4), aep = L == 4, core = In(L, 6, 13);
    const bool core4 = In(L, 8, 13);

    // Shader level and strings.
    d.shaderLevel = In(L, 11, 13)  ? 50
                    : In(L, 9, 10) ? 41
                    : In(L, 6, 8)  ? 40
                    : In(L, 3, 4)  ? 50
                    : L == 2       ? 40
                                   : 30;
    // A null driver string becomes an empty one, since building a std::string from a null pointer
    // is undefined.
    auto text = [&](int32_t which)
    {
        const char* s = table.GetDriverString(which);
        return std::string(s != nullptr ? s : "");
    };
    d.vendor = text(0);
    d.renderer = text(1);
    d.version = text(2);
    d.forceClamped = clamped;
    const VersionFactsGLES facts = ParseVersionStringGLES(d.version.c_str());
    d.driverVersion = facts.driverVersion;
    d.esMajorFromString = facts.esMajorFromString;
    d.deviceVersion = facts.deviceVersion;

    // Vendors.
    const std::string& r = d.renderer;
    d.isPowerVR = Contains(r, "PowerVR");
    d.isMali = Contains(r, "Mali");
    d.isAdreno = Contains(r, "Adreno");
    d.isTegra = Contains(r, "Tegra");
    d.isIntel = Contains(r, "Intel");
    d.isNVIDIA = Contains(r, "NVIDIA");
    d.isAMD = Contains(r, "AMD") || Contains(r, "ATI");
    d.isVivante = Contains(r, "Vivante");
    // Besides being reported, this decides drawsFlushedWorkEarly in the engine's record at the
    // end.
    d.isSoftwareRasterizer = Contains(r, "llvmpipe") || Contains(r, "softpipe") || Contains(r, "SwiftShader");
    // The entries are matched as parts of the renderer name, so "Adreno (TM) 2" covers every name
    // in which another digit follows, such as "Adreno (TM) 205". The test runs on level 1 alone;
    // on higher levels the flag keeps its default.
    if (es2)
        for (const char* legacy :
             {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "PowerVR SGX", "Adreno (TM) 2", "Tegra 3",
              "Tegra 4", "Vivante GC1000", "VideoCore IV", "Bluestacks"})
            d.isLegacyES2Gpu |= Contains(r, legacy);
    // Every GPU of this platform counts as PowerVR-family.
    d.isPowerVR = true;
    d.discardDontCareWithInvalidate = d.isAdreno;
    // isPowerVR was forced to true just above, so this comes out true whatever the renderer string
    // says.
    d.clearDontCareAttachments = d.isPowerVR || d.isMali;

    // The estimate starts from a quarter of the system memory. Adding 3 rounds the division up, so
    // 3801 MB gives 951 before PowerOfTwoAtLeast is applied.
    d.graphicsMemorySize = static_cast<float>(PowerOfTwoAtLeast((SystemMemoryMB() + 3) / 4));
    // The level test comes first, so GL_STEREO is not queried on ES contexts, which do not know
    // that name.
    d.hasStereo = core && table.GetInteger(0x0C33 /* GL_STEREO */) == 1;
    // A flag that promises entry points is set only when they were found.
    d.hasDebugLabel = ext.Has("GL_EXT_debug_label") && table.glLabelObjectEXT != nullptr &&
                      table.glGetObjectLabelEXT != nullptr;
    d.hasDepthNonlinear = ext.Gated("GL_NV_depth_nonlinear");
    d.hasCoverageSample = ext.Gated("GL_NV_coverage_sample");
    // Compute shaders are core from GL 4.3 (level 11) and ES 3.1 (level 3) on. Below that all
    // three extensions are needed, as the shaders also rely on image access and storage buffers.
    d.supportsComputeShaders =
        In(L, 11, 13) || es31 ||
        (ext.Gated("GL_ARB_compute_shader") && ext.Gated("GL_ARB_shader_image_load_store") &&
         ext.Gated("GL_ARB_shader_storage_buffer_object"));
    // These limits are valid queries only where compute shaders exist. Elsewhere both counts keep
    // their defaults.
    if (d.supportsComputeShaders)
    {
        d.maxStorageBufferBindings = std::min(table.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        d.maxAtomicCounterBufferBindings =
            std::min(table.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
    }
    d.hasDrawIndirect = core4 || es31 || ext.Gated("GL_ARB_draw_indirect");
    // This is a provisional answer: it is combined with the presence of the entry point and
    // written back when the layer's caps are filled.
    d.hasDrawBaseVertex =
        core || ext.GatedAny("GL_EXT_draw_elements_base_vertex", "GL_OES_draw_elements_base_vertex",
                             "GL_ARB_draw_elements_base_vertex");

    // The console lines.
    LogConsolePrintf("Renderer: %s\n", d.renderer.c_str());
    LogConsolePrintf("Vendor:   %s\n", d.vendor.c_str());
    LogConsolePrintf("Version:  %s\n", d.version.c_str());
    LogConsolePrintf("GLES:     %d\n", d.esMajorFromString);
    const std::string extensions = table.GetExtensionsString();
    if (extensions.empty())
        LogConsolePrintf("glGetString(GL_EXTENSIONS) - failure\n");
    else
        LogConsolePrintf("%s\n", extensions.c_str());

    // Limits.
    d.maxTextureImageUnits = std::min(table.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    // ES 2.0 permits a context with zero vertex texture units, so the count has to be checked.
    d.hasVertexTextures = table.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    d.maxTextureSize = table.GetInteger(GL_MAX_TEXTURE_SIZE);
    d.maxCubeMapSize = table.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    // Vivante renderers are denied array textures on every level. The slice limit is then 1
    // without a query.
    d.has2DArrayTextures = !d.isVivante && !es2;
    d.maxTextureArraySlices = d.has2DArrayTextures ? table.GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    d.maxAnisotropy =
        ext.GatedAny("GL_EXT_texture_filter_anisotropic", "WEBKIT_EXT_texture_filter_anisotropic")
            ? table.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT)
            : 1;
    // A limit reported as 0 is raised to 1, which means no anisotropic filtering; hasAnisoFilter
    // needs a value above 1.
    d.maxAnisotropy = std::max(d.maxAnisotropy, 1);
    d.maxRenderTextureSize = table.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    d.hasMRT = (In(L, 2, 13) && L != 5) ||
               (es2 && (ext.Has("WEBGL_draw_buffers") ||
                        (ext.Has("GL_NV_draw_buffers") && ext.Has("GL_NV_fbo_color_attachments"))));
    // The count stays within 1 to 8: a driver that reports 16 gives 8, and a context without
    // multiple targets gives 1 without being asked.
    d.maxRenderTargets = std::clamp(d.hasMRT ? table.GetInteger(GL_MAX_COLOR_ATTACHMENTS) : 1, 1, 8);
    d.hasUniformBuffers = core || es3 || ext.Gated("GL_ARB_uniform_buffer_object");
    if (d.hasUniformBuffers)
    {
        d.maxUniformBlockSize = table.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
        d.maxUniformBufferBindings = std::min(table.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    // ES 2.0 reports this limit in vectors of four components, later versions in single
    // components. The factor 4 brings both to one unit: 256 vectors become 1024 components.
    d.maxVertexUniformComponents = es2 ? table.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4
                                       : table.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    d.maxVertexAttribs = std::min(table.GetInteger(GL_MAX_VERTEX_ATTRIBS), 11);
    // The buffer count can be queried from GL 4.0 or with GL_ARB_transform_feedback3. Other core
    // and ES 3.x contexts count as having one buffer, and ES 2.0 as having none, which also clears
    // hasTransformFeedback and, through it, the engine's GPU skinning flag.
    if (es2)
        d.maxTransformFeedbackBuffers = 0;
    else if (core4 || ext.Gated("GL_ARB_transform_feedback3"))
        d.maxTransformFeedbackBuffers = table.GetInteger(0x8E70 /* GL_MAX_TRANSFORM_FEEDBACK_BUFFERS */);
    else
        d.maxTransformFeedbackBuffers = es3 || core ? 1 : 0;
    d.maxTransformFeedbackBuffers = std::min(d.maxTransformFeedbackBuffers, 4);
    d.hasTransformFeedback = d.maxTransformFeedbackBuffers > 0;

    // Multisampling.
    d.hasMultisampledRenderToTexture =
        ext.GatedAny("GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture");
    // The branches run from the level's guarantee down to single extensions, and the first that
    // applies decides. With the clamp, hasMultisampledRenderToTexture is already false, so a level
    // 1 context ends without multisampling. The NV path needs the blit extension too, because its
    // samples are resolved by a blit.
    if (In(L, 2, 4) || core)
        d.hasMultisample = true;
    else if (clamped || d.hasMultisampledRenderToTexture)
        d.hasMultisample = d.hasMultisampledRenderToTexture;
    else if (ext.Any("GL_ARB_framebuffer_object", "GL_APPLE_framebuffer_multisample"))
        d.hasMultisample = true;
    else if (ext.Has("GL_NV_framebuffer_multisample"))
        d.hasMultisample = ext.Has("GL_NV_framebuffer_blit");
    d.maxSamples = 1;
    if (d.hasMultisample || d.hasMultisampledRenderToTexture)
    {
        // The IMG extension defines its own name for the sample limit, so the query depends on
        // which extension is listed; IMG wins when both are.
        d.maxSamples = table.GetInteger(ext.Has("GL_IMG_multisampled_render_to_texture") ? GL_MAX_SAMPLES_IMG
                                                                                         : GL_MAX_SAMPLES);
        // A sample limit of 0 overrules the flags found above. Both are withdrawn, so the two
        // output records report no multisampling and one sample.
        if (d.maxSamples == 0)
        {
            d.hasMultisample = d.hasMultisampledRenderToTexture = false;
            d.maxSamples = 1;
        }
    }

    // Feature flags.
    d.hasSRGB = core || es3 || ext.GatedAny("GL_EXT_sRGB", "GL_EXT_texture_sRGB");
    d.hasSRGBDecode = ext.Gated("GL_EXT_texture_sRGB_decode");
    d.hasS3TC = ext.GatedAny("GL_EXT_texture_compression_s3tc", "WEBGL_compressed_texture_s3tc",
                             "WEBKIT_WEBGL_compressed_texture_s3tc");
    d.hasTextureMaxLevel = es2 ? ext.Has("GL_APPLE_texture_max_level") : true;
    // 2 means full support for sizes that are not powers of two; 1 is the limited form of plain ES
    // 2.0, which has no mipmaps or repeat wrapping for them. The engine's hasNonPowerOfTwoTextures
    // is set for 2 alone.
    d.npotSupport =
        core || es3 || ext.GatedAny("GL_OES_texture_npot", "GL_ARB_texture_non_power_of_two") ? 2 : 1;
    d.hasTextureStorage = TextureStorageRule(ext, L, d.esMajorFromString);
    d.hasTextureMultisample = core || es31 || ext.Gated("GL_ARB_texture_multisample");
    d.hasSparseTextures = ext.GatedAny("GL_ARB_sparse_texture", "GL_EXT_sparse_texture");
    // Mode 2 means texture swizzles, 1 a BGRA texture format and 0 neither. The renderer test
    // comes first so that it overrides the level. Swizzles are core from ES 3.0 and GL 3.3 (level
    // 7) on, which is why level 6 gets 1.
    if (Contains(r, "Radeon HD 2") || Contains(r, "Radeon HD 3") || Contains(r, "Radeon HD 4"))
        d.swizzleMode = 0;
    else if (In(L, 2, 4) || In(L, 7, 13))
        d.swizzleMode = 2;
    else if (L == 6)
        d.swizzleMode = 1;
    else if (!clamped)
        d.swizzleMode = ext.Any("GL_ARB_texture_swizzle", "GL_EXT_texture_swizzle")                     ? 2
                        : ext.Any("GL_APPLE_texture_format_BGRA8888", "GL_EXT_texture_format_BGRA8888") ? 1
                        : ext.Has("GL_IMG_texture_format_BGRA8888")                                     ? 1
                                                                                                        : 0;
    // With the clamp, the chain above skips its extension branch, so levels 0, 1 and 5 would be
    // left with the field's initial value; this states the result outright.
    if (clamped && (L == 0 || L == 1 || L == 5))
        d.swizzleMode = 0;
    d.has3DTextures = es2 ? ext.Has("GL_OES_texture_3D") : true;
    d.hasCopyImage =
        In(L, 11, 13) || aep || ext.GatedAny("GL_ARB_copy_image", "GL_OES_copy_image", "GL_EXT_copy_image");
    d.hasHalfFloatFiltering = !es2 || ext.Any("GL_OES_texture_half_float_linear", "GL_ARB_texture_float");
    d.hasFloatFiltering = core || ext.Any("GL_OES_texture_float_linear", "GL_ARB_texture_float");
    d.desktopContext = core || HasArgument("force-desktop-glcontext");
    d.hasSamplerObjects = In(L, 7, 13) || es3 || ext.Gated("GL_ARB_sampler_objects");
    if (es2)
    {
        // On ES 2.0 only Adreno renderers have to list the depth cube map extension; all others
        // are taken to support it.
        d.hasDepthCubemap = d.isAdreno ? ext.Has("GL_OES_depth_texture_cube_map") : true;
        d.hasDepthTextures = ext.Any("GL_OES_depth_texture", "GL_GOOGLE_depth_texture", "WEBGL_depth_texture",
                                     "GL_WEBGL_depth_texture", "GL_ARB_depth_texture");
        d.hasPackedDepthStencil = ext.Any("GL_OES_packed_depth_stencil", "GL_EXT_packed_depth_stencil");
    }
    else
    {
        d.hasDepthTextures = true;
        d.hasDepthCubemap = es3 || core;
        d.hasPackedDepthStencil = es3 || core;
    }
    d.hasInvalidateFramebuffer =
        In(L, 11, 13) || es3 || ext.GatedAny("GL_ARB_invalidate_subdata", "GL_EXT_discard_framebuffer");
    // The blit rule.
    if (core)
        d.hasBlitFramebuffer = d.hasMultisampleResolve = true;
    else
    {
        bool ended = false;
        if (es3 || clamped)
            d.hasBlitFramebuffer = es3;
        else if (ext.Has("GL_NV_framebuffer_blit") && ext.Has("GL_NV_read_buffer"))
        {
            d.hasBlitFramebuffer = d.hasMultisampleResolve = true;
            ended = true;
        }
        else
            d.hasBlitFramebuffer = ext.Has("GL_ARB_framebuffer_blit");
        // A resolve can go through a framebuffer blit or through Apple's separate resolve
        // extension, so hasMultisampleResolve may be true while hasBlitFramebuffer is false. The
        // Apple test is a plain one and still counts with the clamp.
        if (!ended)
            d.hasMultisampleResolve = d.hasBlitFramebuffer || ext.Has("GL_APPLE_framebuffer_multisample");
    }
    d.has24BitDepth = es2 ? ext.Has("GL_OES_depth24") : true;
    // The Intel exclusion applies to the desktop half of the condition only; the ES levels are
    // accepted for every vendor.
    d.hasImplementationColorRead =
        In(L, 1, 4) || ((In(L, 9, 13) || ext.Gated("GL_ARB_ES2_compatibility")) && !d.isIntel);
    d.hasSRGBWriteControl = core || ext.GatedAny("GL_EXT_sRGB_write_control", "GL_ARB_framebuffer_sRGB");
    d.hasClearDepthf = In(L, 9, 13) || In(L, 1, 4) || ext.Gated("GL_ARB_ES2_compatibility");
    d.hasShadowSamplers = ext.Has("GL_EXT_shadow_samplers");
    d.hasMapBufferRange = core || es3 || ext.GatedAny("GL_EXT_map_buffer_range", "GL_ARB_map_buffer_range");
    d.hasCopyBuffer = core || es3 || ext.Gated("GL_ARB_copy_buffer");
    d.hasHalfFloatVertices = core || es3 || ext.Gated("GL_OES_vertex_half_float");
    if (es2)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        if (table.glGetShaderPrecisionFormat != nullptr)
            table.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        // A fragment stage without high precision reports zeros for range and precision. The
        // variables start at zero, so a missing entry point gives the same answer.
        d.hasFragmentHighPrecision = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    else
        d.hasFragmentHighPrecision = true;
    d.hasSyncObjects = core || es3;
    // Level 4 lets the extension test run even with the clamp, whereas levels 1 to 3 lose it. The
    // tessellation, advanced blend and ASTC tests follow the same pattern.
    d.hasGeometryShaders =
        core || ((aep || !clamped) &&
                 ext.Any("GL_ARB_geometry_shader4", "GL_OES_geometry_shader", "GL_EXT_geometry_shader"));
    d.hasES3OrCore = core || es3;
    d.hasTessellation =
        core4 || ((aep || !clamped) && ext.Any("GL_ARB_tessellation_shader", "GL_OES_tessellation_shader",
                                               "GL_EXT_tessellation_shader"));
    if (core)
        d.hasInstancing = In(L, 9, 13) && d.hasUniformBuffers;
    else
        d.hasInstancing =
            d.hasUniformBuffers && (es3 || ext.GatedAny("GL_NV_draw_instanced", "GL_EXT_draw_instanced",
                                                        "GL_ARB_draw_instanced", "ANGLE_instanced_arrays"));
    d.hasBlendMinMax = es2 ? ext.Has("GL_EXT_blend_minmax") : true;
    d.hasBlendAdvanced =
        (aep || !clamped) && ext.Any("GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced");
    d.hasBlendAdvancedCoherent =
        ext.GatedAny("GL_KHR_blend_equation_advanced_coherent", "GL_NV_blend_equation_advanced_coherent");
    // The disjoint timer extension is ignored on NVIDIA, Tegra and Adreno renderers even when the
    // driver lists it. The result feeds hasTimerQuery, and both are withdrawn if an entry point is
    // absent.
    d.hasDisjointTimerQuery =
        !(d.isNVIDIA || d.isTegra || d.isAdreno || clamped) && ext.Has("GL_EXT_disjoint_timer_query");
    d.hasTimerQuery =
        In(L, 7, 13) || ext.GatedAny("GL_ARB_timer_query", "GL_NV_timer_query") || d.hasDisjointTimerQuery;
    // A timer query is promised only with its entry points.
    if (table.glGenQueries == nullptr || table.glQueryCounter == nullptr ||
        table.glGetQueryObjectui64v == nullptr)
        d.hasTimerQuery = d.hasDisjointTimerQuery = false;
    d.shaderPlatformNames = core ? "glcore " : es2 ? "gles " : es3 ? "gles3 " : "";

    // Texture formats.
    const bool halfTex = core || es3 || ext.GatedAny("GL_OES_texture_half_float", "GL_ARB_texture_float");
    const bool floatTex = core || es3 || ext.GatedAny("GL_OES_texture_float", "GL_ARB_texture_float");
    const bool rgTex = core || es3 || ext.GatedAny("GL_EXT_texture_rg", "GL_ARB_texture_rg");
    // The AMD test stands outside the parentheses, so it rules ETC2 out even on levels where the
    // format is core.
    const bool etc2 = !d.isAMD && (In(L, 11, 13) || es3 ||
                                   ext.GatedAny("GL_ARB_ES3_compatibility", "WEBGL_compressed_texture_es3"));
    // The index is the engine's texture format number. Entries not written here keep the value
    // from the reset, and the whole table is later folded into textureFormatMask.
    uint8_t* tf = d.textureFormats;
    for (int32_t f : {1, 3, 4, 13})
        tf[f] = 1;
    tf[7] = 1;
    tf[8] = core;
    // Format 9 becomes the engine's hasAlpha16Texture. It needs swizzle mode 2, and on ES levels
    // GL_EXT_texture_norm16 as well; desktop levels need no extension.
    tf[9] = d.swizzleMode == 2 && (In(L, 1, 4) ? ext.Has("GL_EXT_texture_norm16") : true);
    tf[10] = ext.GatedAny("GL_EXT_texture_compression_dxt1", "GL_ANGLE_texture_compression_dxt1");
    tf[11] = ext.GatedAny("GL_CHROMIUM_texture_compression_dxt3", "GL_ANGLE_texture_compression_dxt3");
    tf[12] = ext.GatedAny("GL_CHROMIUM_texture_compression_dxt5", "GL_ANGLE_texture_compression_dxt5");
    tf[14] = d.swizzleMode != 0;
    // Formats 15 and 16 need both the red/green formats and half floats, while 17 needs half
    // floats alone. Formats 18 to 20 repeat the pattern with full floats.
    tf[15] = tf[16] = rgTex && halfTex;
    tf[17] = halfTex;
    tf[18] = tf[19] = rgTex && floatTex;
    tf[20] = floatTex;
    const bool pvrtc = ext.GatedAny("GL_IMG_texture_compression_pvrtc", "WEBGL_compressed_texture_pvrtc");
    for (int32_t f = 30; f <= 33; ++f)
        tf[f] = pvrtc;
    // ETC2 decoders also read ETC1 data, so ETC2 support implies this format.
    tf[34] = ext.GatedAny("GL_OES_compressed_ETC1_RGB8_texture", "WEBGL_compressed_texture_etc1") || etc2;
    tf[35] = tf[36] = ext.GatedAny("GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc",
                                   "WEBGL_compressed_texture_atc");
    for (int32_t f = 41; f <= 47; ++f)
        tf[f] = etc2;
    const bool astc = (aep || !clamped) &&
                      ext.Any("GL_KHR_texture_compression_astc_ldr", "WEBGL_compressed_texture_astc_ldr");
    for (int32_t f = 48; f <= 59; ++f)
        tf[f] = astc;

    // The layer's section.
    caps.hasDebugLabel = d.hasDebugLabel;
    caps.hasStencil = true;
    caps.hasMultisample = d.hasMultisample;
    caps.hasCoverageSample = d.hasCoverageSample;
    caps.hasReadDrawFramebuffer = es3 || core;
    caps.hasSRGBWriteControl = d.hasSRGBWriteControl;
    caps.hasMultisampledRenderToTexture = d.hasMultisampledRenderToTexture;
    caps.maxSamples = d.maxSamples;
    caps.hasDepthTexture = d.hasDepthTextures;
    // On Vivante renderers that can resolve, attachments go through the draw framebuffer target;
    // everywhere else they use the general one.
    caps.framebufferAttachTarget =
        d.hasMultisampleResolve && d.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    caps.hasFramebufferBlit = d.hasBlitFramebuffer;
    caps.hasScaledMultisampleBlit = ext.Gated("GL_EXT_framebuffer_multisample_blit_scaled");
    caps.hasFramebufferDiscard = d.hasInvalidateFramebuffer;
    caps.clearUnneededContents = d.clearDontCareAttachments;
    caps.invalidateUnneededContents = d.discardDontCareWithInvalidate;
    caps.hasDrawBuffers = d.hasMRT;
    caps.hasDrawBufferNone = es3 || core;
    caps.colorAttachmentCount = d.maxRenderTargets;
    caps.hasSeamlessCubemap = core;
    caps.hasSamplerObjects = d.hasSamplerObjects;
    // The lower bound gives the layer at least one unit even if the query returned 0. The engine's
    // maxTextureUnits takes the count without that bound.
    caps.textureUnitCount = std::clamp(d.maxTextureImageUnits, 1, 32);
    caps.has3DTexture = d.has3DTextures;
    caps.has2DArrayTexture = d.has2DArrayTextures;
    caps.hasTextureStorage = d.hasTextureStorage;
    caps.hasSRGB = d.hasSRGB;
    caps.hasS3TCSRGB = (core && d.hasS3TC) || ext.Has("GL_NV_sRGB_formats");
    caps.hasPVRTCSRGB = In(L, 1, 4) && ext.Has("GL_EXT_pvrtc_sRGB");
    caps.hasSRGBDecode = d.hasSRGBDecode;
    caps.bgraMode = d.swizzleMode;
    caps.hasNonlinearDepth = d.hasDepthNonlinear;
    caps.hasDepth24 = d.has24BitDepth;
    caps.hasPackedDepthStencil = d.hasPackedDepthStencil;
    caps.hasTextureBaseLevel = !es2;
    caps.hasTextureMaxLevel = d.hasTextureMaxLevel;
    caps.hasImageCopy = d.hasCopyImage;
    caps.hasAnisoFilter = d.maxAnisotropy > 1;
    caps.maxAnisoLevel = d.maxAnisotropy;
    caps.hasLodBias = core;
    // The flag in the device record covers the extension alone, while this one adds ES 3.0 and
    // later, where comparison samplers are core. Code that wants the full answer should read this
    // one, as hasNativeShadowMap does.
    caps.hasShadowSamplers = d.hasShadowSamplers || !es2;
    caps.hasUniformBuffer = d.hasUniformBuffers;
    caps.uniformBufferBindings = d.maxUniformBufferBindings;
    caps.hasTransformFeedback = d.hasTransformFeedback;
    caps.transformFeedbackBindings = d.maxTransformFeedbackBuffers;
    caps.hasComputeShader = d.supportsComputeShaders;
    caps.shaderStorageBindings = d.maxStorageBufferBindings;
    caps.atomicCounterBindings = d.maxAtomicCounterBufferBindings;
    caps.hasCopyBuffer = d.hasCopyBuffer;
    caps.hasQueryBuffer =
        In(L, 12, 13) || ext.GatedAny("GL_ARB_query_buffer_object", "GL_AMD_query_buffer_object");
    caps.hasIndirectParameters = ext.Gated("GL_ARB_indirect_parameters");
    caps.hasDrawIndirect = d.hasDrawIndirect;
    caps.hasNaturalBufferTargets = core || es3;
    caps.hasClearBufferData = In(L, 12, 13) || ext.Gated("GL_ARB_clear_buffer_object");
    caps.hasMapBufferRange = d.hasMapBufferRange;
    caps.hasFenceSync = d.hasSyncObjects;
    caps.hasVertexArrayObject = es3 || core;
    caps.vertexAttribCount = d.maxVertexAttribs;
    caps.hasInstancing = d.hasInstancing;
    // The level or an extension may promise base vertex draws while the entry point was not found,
    // and a call would then go through a null pointer. The next line writes the combined answer
    // back so that both records agree.
    caps.hasBaseVertex = d.hasDrawBaseVertex && table.glDrawElementsBaseVertex != nullptr;
    d.hasDrawBaseVertex = caps.hasBaseVertex;
    caps.hasClearDepthf = d.hasClearDepthf;
    caps.hasPolygonMode = core;
    caps.hasTessellation = d.hasTessellation;
    caps.hasProgramBinaryHint = !es2;

    // The engine's record.
    GraphicsCaps& g = GetGraphicsCaps();
    // The engine's record is shared and is not cleared first, so each field has to be assigned for
    // both outcomes. The render texture format masks are not set here; they come from the second
    // pass.
    g.rendererString = d.renderer;
    g.vendorString = d.vendor;
    g.driverVersionString = d.deviceVersion;
    g.vendorID = 0;
    g.rendererID = 0;
    g.shaderLevel = d.shaderLevel;
    // Graphics tier: ES 2.0 the first, ES 3.0 the second, ES 3.1 and desktop core contexts the third.
    g.activeTier = es2 ? 0 : (es3 && !es31) ? 1 : 2;
    // What the start-up's graphics API check reads.
    g.glLevel = d.level;
    g.apiVersionMajor = d.majorVersion;
    g.apiVersionMinor = d.minorVersion;
    g.videoMemoryMB = static_cast<int32_t>(d.graphicsMemorySize);
    g.usesMinusOneToOneDepth = true;
    g.maxTextureSize = d.maxTextureSize;
    g.maxRenderBufferSize = d.maxRenderTextureSize;
    g.maxRenderTargets = d.maxRenderTargets;
    g.maxTextureUnits = d.maxTextureImageUnits;
    g.maxAnisotropy = d.maxAnisotropy;
    g.hasRenderTextures = true;
    g.hasNonPowerOfTwoTextures = d.npotSupport == 2;
    g.hasComputeShaders = d.supportsComputeShaders;
    g.hasSRGBReadWrite = d.hasSRGB;
    g.hasInstancing = d.hasInstancing;
    g.hasGPUSkinning = d.hasTransformFeedback;
    // GL has no quad primitive; 16-bit float and signed 8-bit attributes exist from ES 3.0 on.
    g.hasNativeQuads = false;
    g.hasFloat16VertexChannels = !es2;
    g.hasSNorm8VertexChannels = !es2;
    // Every dynamic-buffer chunk gets a buffer of its own on this back end.
    g.hasDynamicVBOSubAllocation = false;

    // Textures: what the context reported above.
    g.npotRenderTextureLevel = d.npotSupport;
    g.hasDXTCompression = d.hasS3TC;
    g.hasAlpha16Texture = tf[9] != 0;
    g.has3DTextures = d.has3DTextures;
    g.has2DArrayTextures = d.has2DArrayTextures;
    g.maxTextureArraySlices = std::max(d.maxTextureArraySlices, 1);
    g.canFilterHalfTextures = d.hasHalfFloatFiltering;
    g.canFilterFloatTextures = d.hasFloatFiltering;
    // OpenGL ES treats a depth texture sampled with linear filtering and no comparison as incomplete;
    // only the desktop core profile filters depth values themselves.
    g.canFilterDepthTextures = core;

    // Render targets. Cube faces attach on every level; a layer of a 3D texture and mip levels other than
    // 0 attach from ES 3.0 on (ES 2.0 attaches level 0 only).
    g.hasRenderTargetCube = true;
    g.hasRenderTarget3D = !es2 && d.has3DTextures;
    g.hasMipMappedRenderTargets = true;
    g.hasCubeRenderTargetMips = !es2;
    g.has3DRenderTargetMips = !es2 && d.has3DTextures;
    g.hasNativeDepthTexture = d.hasDepthTextures;
    g.hasNativeShadowMap = d.hasDepthTextures && caps.hasShadowSamplers;
    g.hasShadowSamplers = caps.hasShadowSamplers;
    g.textureFormatMask = 0;
    // Format numbers go past 31, so the bit is shifted in 64 bits: format 34 sets bit 34, which a
    // 32-bit shift could not do. kTextureFormatFlagCount must not exceed 64.
    for (int32_t f = 0; f < kTextureFormatFlagCount; ++f)
        g.textureFormatMask |= d.textureFormats[f] != 0 ? uint64_t(1) << f : uint64_t(0);
    g.canExposeDepthAsTexture = d.hasDepthTextures;
    // From ES 3.0 on the deferred paths copy the depth buffer they drew into a texture, so a deferred
    // camera renders no depth texture of its own.
    g.readsDepthFromGBuffer = !es2 && d.hasDepthTextures;
    // A software rasteriser's threads draw a flushed part of a pass while the rest is recorded (this
    // platform counts every GPU as PowerVR-family, so the tile-based default holds for the others).
    g.drawsFlushedWorkEarly = d.isSoftwareRasterizer;
    g.forbidsDepthAsTexture = false;
    g.hasUpsideDownRenderTargets = false;
    g.hasMultisampling = d.hasMultisample || d.hasMultisampledRenderToTexture;
    g.hasMultisampleTexture = d.hasTextureMultisample;
    // Bit n for n samples: 1 always, then the powers of two up to the context's sample limit.
    uint32_t samples = 1u << 1;
    // A limit of 4 sets bits 1, 2 and 4, so the mask is 2 + 4 + 16 = 22. The loop ends at 16
    // samples even if the context offers more.
    if (g.hasMultisampling)
        for (int32_t n = 2; n <= std::min(d.maxSamples, 16); n *= 2)
            samples |= 1u << n;
    g.colorSampleMask = samples;
    g.colorSampleMaskSRGB = d.hasSRGB ? samples : 1u << 1;
    g.depthSampleMask = samples;
}

// Decides by trial: it attaches a 16 by 16 texture of the format to a new framebuffer and asks
// whether that framebuffer is complete. A format without a row in the translation table fails
// before any GL object is made.
bool ProbeRenderTextureFormatGLES(FunctionTableGLES& table, int32_t format)
{
    const int32_t row = table.Translate().formats.RenderTextureFormatRow(format, false);
    if (row < 0)
        return false;
    // The probe binds a framebuffer of its own, so the current one is noted here and bound again
    // at the end. If the table answered kInvalidNameGLES, framebuffer 0 is bound instead.
    const uint32_t remembered = table.GetBoundFramebuffer(0);
    uint32_t texture = table.CreateTexture(2, row, 1, 16, 16, 1);
    uint32_t framebuffer = table.GenFramebuffer();
    table.BindFramebuffer(0, framebuffer);
    table.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = table.CheckFramebuffer(framebuffer, false);
    // Both objects are unbound before they are deleted, so no binding still carries a name that GL
    // may hand out again. The texture unit is left cleared; only the framebuffer binding is put
    // back.
    table.BindFramebuffer(0, 0);
    table.BindTextureOnUnit(0, 0, 2);
    table.DeleteTexture(texture);
    table.DeleteFramebuffer(framebuffer, 0);
    table.BindFramebuffer(0, remembered == kInvalidNameGLES ? 0 : remembered);
    return complete;
}

// Each probe creates and deletes GL objects, so the cheap flags stand to the left of && below, and
// a format they rule out is not probed.
void DetectRenderTextureFormatsGLES(FunctionTableGLES& table, GraphicsCapsGLES&)
{
    DeviceCapsGLES& d = g_DeviceCaps;
    const int32_t L = d.level;
    const bool es2 = L == 1, es3 = In(L, 2, 4), core = In(L, 6, 13);
    const ExtensionTests ext{table, d.forceClamped};
    // This and the two flags after it only open the way to the probe, which has the last word. ES
    // 3.0 counts as capable here, yet a driver that cannot render to float textures reports an
    // incomplete framebuffer and the format stays off.
    const bool floatRender =
        core || es3 ||
        ext.GatedAny("GL_EXT_color_buffer_float", "GL_ARB_texture_float", "WEBGL_color_buffer_float");
    const bool halfRender =
        core || es3 || ext.GatedAny("GL_EXT_color_buffer_half_float", "GL_ARB_texture_float");
    const bool packedRender =
        core || es3 ||
        (ext.Gated("GL_APPLE_color_buffer_packed_float") && ext.Gated("GL_APPLE_texture_packed_float")) ||
        ext.Has("GL_EXT_packed_float");
    const bool rgTex = core || es3 || ext.GatedAny("GL_EXT_texture_rg", "GL_ARB_texture_rg");
    auto probe = [&](int32_t format) { return ProbeRenderTextureFormatGLES(table, format); };
    // Entries 7, 9 and 21 are not written and keep their reset value. Formats 0, 1, 3 and 16 are
    // decided without a probe.
    uint8_t* rt = d.renderTextureFormats;
    rt[0] = 1;
    rt[1] = d.hasDepthTextures;
    rt[2] = halfRender && probe(2);
    // Shadow maps need depth textures and comparison sampling: an extension on ES 2.0, core from ES 3.0.
    rt[3] = d.hasDepthTextures && (d.hasShadowSamplers || !es2);
    rt[4] = probe(4);
    rt[5] = probe(5);
    rt[6] = probe(6);
    rt[8] = (!es2 || ext.Has("GL_EXT_texture_type_2_10_10_10_REV")) && probe(8);
    rt[10] = 0;
    rt[11] = floatRender && probe(11);
    rt[12] = rgTex && floatRender && probe(12);
    rt[13] = rgTex && halfRender && probe(13);
    rt[14] = rgTex && floatRender && probe(14);
    rt[15] = rgTex && halfRender && probe(15);
    rt[16] = rgTex;
    for (int32_t f = 17; f <= 19; ++f)
        rt[f] = !es2 && probe(f);
    rt[20] = probe(20);
    rt[22] = packedRender && probe(22);
    // No probe is made for random writes: compute support brings the first group, and desktop core
    // contexts add the second. Without compute shaders the table stays as the first pass reset it.
    if (d.supportsComputeShaders)
    {
        for (int32_t f : {0, 2, 11, 14, 17, 19})
            d.randomWriteFormats[f] = 1;
        if (core)
            for (int32_t f : {8, 12, 13, 15, 16, 18})
                d.randomWriteFormats[f] = 1;
    }
    // The engine's record takes the two tables as masks of the 23 render texture formats. The default and
    // default HDR formats (7 and 9) resolve to a supported format when a target is made, so they always
    // count as supported.
    uint32_t renderMask = (1u << 7) | (1u << 9), randomWriteMask = 0;
    // Format f becomes bit f, and 23 formats fit into 32 bits. The bits preset for 7 and 9 survive
    // because the loop only adds bits; the random write mask has no such preset.
    for (int32_t f = 0; f < 23; ++f)
    {
        renderMask |= rt[f] != 0 ? 1u << f : 0u;
        randomWriteMask |= d.randomWriteFormats[f] != 0 ? 1u << f : 0u;
    }
    GraphicsCaps& g = GetGraphicsCaps();
    g.renderTextureFormatMask = renderMask;
    g.randomWriteFormatMask = randomWriteMask;
}
