// The blitter: draws a texture into the bound framebuffer with one triangle that covers the viewport.
#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/opengles/DeviceStateGLES.h"
#include "engine/gfxdevices/opengles/FramebuffersGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// GLSL accepts a #version directive only ahead of all other code, so both templates take this line
// as their first argument. A level that is neither ES 2.0 nor ES 3 gets the desktop version.
const char* VersionLine(ContextLevelGLES level)
{
    if (level == kContextLevelES20)
        return "";
    if (IsLevelES3(level))
        return "#version 300 es";
    return "#version 150";
}

const char* Defines(ContextLevelGLES level)
{
    if (level == kContextLevelES20)
        return "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n"
               "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
    return "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n"
           "#define DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n"
           "#define SAMPLE_TEXTURE_2D texture\n";
}

std::string Format(const char* format, const std::vector<const char*>& args)
{
    // Each %s in turn takes the next argument.
    std::string out;
    // Inserted text is not scanned again, so a %s inside an argument stays as it is. A %s with no
    // argument left is copied literally.
    size_t next = 0;
    for (const char* p = format; *p; ++p)
    {
        if (p[0] == '%' && p[1] == 's' && next < args.size())
        {
            out += args[next++];
            ++p;
        }
        else
            out += *p;
    }
    return out;
}

const char* const kVertexTemplate = "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 "
                                    "uvOffsetAndScale;\nVARYING_OUT vec2 texCoord;\nvoid main()\n{\n    "
                                    "gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * "
                                    "uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
const char* const kFragmentTemplate =
    "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n    "
    "DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n    vec4 c = "
    "SAMPLE_TEXTURE_2D(tex, "
    "texCoord);\n    FRAG_COLOR = %s;\n}\n";
// For each component, step picks the linear segment below 0.00313 and the power curve from there
// on: 0.002 gives about 0.026 and 0.5 gives about 0.735.
const char* const kLinearToSRGB =
    "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * "
    "1.055 - vec3(0.055), step(vec3(0.003130), c));\n}\n";
} // namespace

std::string BlitterGLES::VertexSource(ContextLevelGLES level)
{
    return Format(kVertexTemplate, {VersionLine(level), Defines(level)});
}

// Expression 0 forces alpha to 1, and any other value passes the texture's alpha through. The sRGB
// conversion touches only rgb, and its helper goes in front of main because GLSL needs a function
// declared before its use.
std::string BlitterGLES::FragmentSource(ContextLevelGLES level, int32_t expression, bool sRGB)
{
    const char* helper = sRGB ? kLinearToSRGB : "";
    const char* color = nullptr;
    if (sRGB)
        color = expression == 0 ? "vec4(LinearToSRGB(c.rgb), 1.0)" : "vec4(LinearToSRGB(c.rgb), c.a)";
    else
        color = expression == 0 ? "vec4(c.rgb, 1.0)" : "c";
    return Format(kFragmentTemplate, {VersionLine(level), Defines(level), helper, color});
}

BlitterGLES::~BlitterGLES() = default;

bool BlitterGLES::EnsureProgram(int32_t expression, bool sRGB)
{
    // The program is built once, so expression and sRGB count only in the call that builds it.
    // Other settings need a Release first.
    if (m_Program != 0)
        return true;
    FunctionTableGLES& t = m_Table;
    const ContextLevelGLES level = t.Level();
    const std::string vertexSource = VertexSource(level);
    const std::string fragmentSource = FragmentSource(level, expression, sRGB);
    // Stage 0 is the vertex shader and stage 4 the fragment shader, matching their places among
    // the five arguments of CreateProgramWithShaders.
    uint32_t vertex = t.CreateShader(0, vertexSource.c_str());
    uint32_t fragment = t.CreateShader(4, fragmentSource.c_str());
    m_Program = t.CreateProgramWithShaders(vertex, 0, 0, 0, fragment);
    // Attribute locations take effect at the next link, so this must come before LinkProgram. Draw
    // feeds its vertices to location 0.
    t.glBindAttribLocation(m_Program, 0, "vertex");
    t.LinkProgram(m_Program);
    t.DeleteShader(vertex);
    t.DeleteShader(fragment);
    // Uniform locations exist only once the program is linked.
    m_TexLocation = t.glGetUniformLocation(m_Program, "tex");
    m_UVLocation = t.glGetUniformLocation(m_Program, "uvOffsetAndScale");

    if (m_Program != 0)
    {
        // One triangle covering the viewport: (x, y, u, v).
        const float vertices[12] = {-1.0f, 3.0f, 0.0f, 2.0f,  -1.0f, -1.0f,
                                    0.0f,  0.0f, 3.0f, -1.0f, 2.0f,  0.0f};
        const uint16_t indices[3] = {0, 1, 2};
        m_VertexBuffer = t.CreateBuffer(1, sizeof(vertices), vertices, GL_STATIC_DRAW);
        m_IndexBuffer = t.CreateBuffer(0, sizeof(indices), indices, GL_STATIC_DRAW);
    }

    // Depth test and writes off (compare always), stencil off, no blending with all channels written, no
    // culling.
    m_DepthState = 8 << 8;
    StencilDescGLES stencil;
    stencil.enabled = 0;
    stencil.readMask = 255;
    stencil.writeMask = 255;
    stencil.front[0] = 8;
    stencil.back[0] = 8;
    m_Stencil = TranslateStencilState(stencil);
    BlendDescGLES blend;
    blend.renderTarget[0] = 0xF;
    blend.factors[0] = 1;
    blend.factors[1] = 0;
    blend.factors[2] = 1;
    blend.factors[3] = 0;
    m_Blend = TranslateBlendState(blend);
    m_CullMode = 0;
    return m_Program != 0;
}

void BlitterGLES::Release()
{
    m_Table.DeleteProgram(m_Program);
    m_Table.DeleteBuffer(m_VertexBuffer);
    m_Table.DeleteBuffer(m_IndexBuffer);
    // EnsureProgram and Draw both take 0 to mean that there is no program, and DeleteBuffer leaves
    // the invalid name in the variable it is given, so the members are reset by hand.
    m_Program = 0;
    m_VertexBuffer = 0;
    m_IndexBuffer = 0;
    m_TexLocation = -1;
    m_UVLocation = -1;
}

void BlitterGLES::BlitFullscreen(SurfaceDeviceGLES& device, uint32_t textureID)
{
    // Offset 0 and scale 1 show the whole texture. The viewport and scissor stay as the caller set
    // them, unlike in BlitRect.
    m_UV[0] = 0.0f;
    m_UV[1] = 0.0f;
    m_UV[2] = 1.0f;
    m_UV[3] = 1.0f;
    Draw(device, textureID);
}

bool BlitterGLES::BlitRect(SurfaceDeviceGLES& device, FramebufferStateGLES& framebuffers, int32_t width,
                           int32_t height, uint32_t textureID, const RectGLES& source,
                           const RectGLES& destination)
{
    if (width <= 0 || height <= 0)
    {
        // The texture coordinates divide by the size.
        ReportLogEntry("BlitRect: the texture size must be positive", 0, "", __LINE__, kLogModeError, 0, 0);
        return false;
    }
    // Offset and scale in texture coordinates: a source at x 64, 64 wide, in a texture 256 wide
    // gives offset 0.25 and scale 0.25, so u runs from 0.25 to 0.5.
    m_UV[0] = (float)source.x / (float)width;
    m_UV[1] = (float)source.y / (float)height;
    m_UV[2] = (float)source.width / (float)width;
    m_UV[3] = (float)source.height / (float)height;

    FunctionTableGLES& t = m_Table;
    // The caller's settings are read before anything changes, so that they can be put back after
    // the draw.
    const bool scissorOn = t.IsCapEnabled(kCapScissorTest);
    const RectGLES scissor = framebuffers.RequestedScissor();
    const RectGLES viewport = framebuffers.RequestedViewport();
    framebuffers.SetViewport(destination);
    t.Disable(kCapScissorTest);
    // Pending load actions and the viewport reach GL before the draw.
    framebuffers.ApplyPendingLoadActions();
    Draw(device, textureID);
    framebuffers.SetViewport(viewport);
    if (scissorOn)
    {
        // The scissor rectangle is set again only if the test was on. Otherwise the test simply
        // stays off, as it was found.
        t.Enable(kCapScissorTest);
        framebuffers.SetScissor(scissor);
    }
    return true;
}

void BlitterGLES::Draw(SurfaceDeviceGLES& device, uint32_t textureID)
{
    if (m_Program == 0)
        return;
    FunctionTableGLES& t = m_Table;
    DeviceStateGLES& state = device.State();
    // The program must be bound first, since the glUniform calls below write to whichever program
    // is current.
    t.BindProgram(state, m_Program, false, 0);
    t.SetVertexAttribute(0, m_VertexBuffer, kVertexAttribFloat, 4, 0, 4 * sizeof(float), 0);
    t.BindElementArrayBuffer(m_IndexBuffer);
    // No fixed sampler: the texture's own parameters apply.
    t.BindTextureForUnit(state, device.FindTexture(textureID), 2, 0, -1);
    // The sampler uniform holds a texture unit number, not a texture name.
    t.glUniform1i(m_TexLocation, 0);
    t.glUniform4fv(m_UVLocation, 1, m_UV);

    // Blend, depth, stencil (reference 0) and raster states.
    t.Disable(kCapBlend);
    t.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    t.Disable(kCapDepthTest);
    t.glDepthMask(GL_FALSE);
    state.currentDepthState = m_DepthState;
    t.SetStencilState(&m_Stencil, 0);
    t.SetCullMode(m_CullMode);

    t.DrawIndexed(0, 0, 3, 0, 1);
    // Unbinding keeps the blitter's index buffer from staying behind as the current one for later
    // draws.
    t.BindElementArrayBuffer(0);
}
