#include "Classes/Torvo/Screenshot.h"

#include <GLES3/gl3.h>
#include <png.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "Classes/Torvo/DisplaySurfaceGLES.h"
#include "engine/core/utilities/Logging.h"

namespace
{
struct ScreenshotJob
{
    std::string path;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba; // rows top first
};

struct ScreenshotState
{
    std::mutex mutex;
    bool pending = false;
    std::string path;
    int superSize = 1;
    std::thread writer; // the one writer; it owns its job
};

ScreenshotState& State()
{
    static ScreenshotState s;
    return s;
}

bool WritePngFile(const ScreenshotJob& job)
{
    FILE* file = std::fopen(job.path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr;
    if (ok && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, (png_uint_32)job.width, (png_uint_32)job.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t y = 0; y < job.height; ++y)
            png_write_row(png, const_cast<png_bytep>(job.rgba.data() + (size_t)y * (size_t)job.width * 4));
        png_write_end(png, nullptr);
    }
    else
        ok = false;
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

void WriteJob(ScreenshotJob job)
{
    if (!WritePngFile(job))
        TORVO_ERROR("Failed to store screen shot");
}
} // namespace

void RequestScreenshot(const std::string& path, int superSize)
{
    ScreenshotState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.pending = true;
    s.path = path;
    s.superSize = superSize < 1 ? 1 : superSize;
}

bool IsScreenshotPending()
{
    ScreenshotState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.pending;
}

void CaptureScreenshotNow()
{
    ScreenshotState& s = State();
    ScreenshotJob job;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.pending)
            return;
        s.pending = false;
        job.path = s.path;
    }
    GLint viewport[4] = {0, 0, 0, 0};
    GLint fb = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &fb);
    // The bound read framebuffer's colour attachment size.
    GLint type = 0, name = 0;
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    if (type == GL_RENDERBUFFER)
    {
        GLint previous = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
        glBindRenderbuffer(GL_RENDERBUFFER, (GLuint)name);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &viewport[2]);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &viewport[3]);
        glBindRenderbuffer(GL_RENDERBUFFER, (GLuint)previous);
    }
    else
        glGetIntegerv(GL_VIEWPORT, viewport);
    TORVO_GLES_CHECK();
    job.width = viewport[2];
    job.height = viewport[3];
    if (job.width <= 0 || job.height <= 0)
    {
        TORVO_ERROR("Failed to store screen shot");
        return;
    }
    std::vector<uint8_t> bottomFirst((size_t)job.width * (size_t)job.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, job.width, job.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
    TORVO_GLES_CHECK();
    const size_t row = (size_t)job.width * 4;
    job.rgba.resize(bottomFirst.size());
    for (int32_t y = 0; y < job.height; ++y)
        std::copy_n(bottomFirst.data() + (size_t)(job.height - 1 - y) * row, row, job.rgba.data() + (size_t)y * row);
    // A capture waits for the previous write, so that one writer thread runs at a time.
    WaitForScreenshotWriter();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.writer = std::thread(&WriteJob, std::move(job));
}

void WaitForScreenshotWriter()
{
    ScreenshotState& s = State();
    std::thread writer;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        writer = std::move(s.writer);
    }
    if (writer.joinable())
        writer.join();
}
