// Textures whose pixels lie in a stream file, loaded through the persistent manager as the player loads
// them, on the OpenGL ES device: a non-readable texture goes through the background upload (read on the
// file-reading thread, uploaded when awake waits for it), a readable one reads its pixels into its CPU
// copy; stream names that leave the data folder and ranges outside the file load no pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/AsyncReadManager.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/upload/AsyncUploadManager.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"

namespace
{
class TextureStreams : public gles_test::DeviceTest
{
protected:
    void SetUp() override
    {
        gles_test::DeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        InstallTexturePixelHooks();
        // As the player's start-up: the persistent manager and the file-reading thread; the upload
        // manager comes with the engine's static start-up pass.
        InitPersistentManager();
        CreateAsyncReadManager();
        ASSERT_NE(GetAsyncUploadManagerPtr(), nullptr);
        std::string pattern = (std::filesystem::temp_directory_path() / "texture_streams_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
        GetPersistentManager().SetDataFolder(m_Folder);
    }
    void TearDown() override
    {
        for (int32_t id : m_Loaded)
            if (Object* o = Object::IDToPointer(id))
                DestroyObject(o);
        CleanupPersistentManager();
        gles_test::DeviceTest::TearDown();
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }

    // A picture of 64 x 32 RGBA32 whose every byte tells its place.
    static std::vector<uint8_t> Picture(uint8_t seed)
    {
        std::vector<uint8_t> pixels(64u * 32u * 4u);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (uint8_t)(i * 7 + seed + (i >> 8));
        return pixels;
    }

    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(m_Folder + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    }

    // Writes `file` with one texture of the picture's size whose pixels lie in `streamName` at
    // `offset`, made by the texture's own writer: the texture is made, given the stream record, written
    // and destroyed, so that the load makes it anew.
    void WriteStreamedTexture(const std::string& file, bool readable, const std::string& streamName,
                              uint32_t offset, uint32_t size)
    {
        Texture2D* texture = MakeObjectAt<Texture2D>(file, 1);
        texture->SetName("Streamed");
        ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatRGBA32));
        texture->GetSharedData()->GetBuffer().clear();
        texture->SetIsReadable(readable);
        texture->GetStreamData().path.assign(streamName.c_str());
        texture->GetStreamData().offset = offset;
        texture->GetStreamData().size = size;
        const dynamic_array<uint8_t> bytes = WriteObjectFile(file, {{1, texture}});
        WriteBytes(file, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        DestroyObject(texture);
    }

    Texture2D* Load(const std::string& file)
    {
        PersistentManager& manager = GetPersistentManager();
        EXPECT_TRUE(manager.LoadFileCompletelyThreaded(file, false));
        const int32_t id = manager.PathAndPathIdToInstanceId(file, 1);
        // Read on the loading side: a streamed upload is queued before awake.
        Texture2D* queued = dynamic_cast<Texture2D*>(manager.FindObjectBeingLoaded(id));
        m_QueuedBeforeAwake = queued != nullptr && queued->HasPendingStreamUpload();
        manager.IntegrateAllThreadedObjects();
        m_Loaded.push_back(id);
        return dynamic_cast<Texture2D*>(Object::IDToPointer(id));
    }

    // The RGBA bytes of level 0 of a device texture.
    std::vector<uint8_t> ReadTexture(TextureID id, int32_t* width, int32_t* height)
    {
        const TextureRecordGLES* record = m_Device->FindTextureRecord(id);
        if (record == nullptr)
            return {};
        *width = record->width;
        *height = record->height;
        FunctionTableGLES& gl = m_Device->Api();
        GLuint fbo = 0;
        gl.glGenFramebuffers(1, &fbo);
        gl.BindFramebufferTarget(GL_FRAMEBUFFER, fbo);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->glName, 0);
        std::vector<uint8_t> pixels((size_t)record->width * record->height * 4);
        if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            gl.glReadPixels(0, 0, record->width, record->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        else
            pixels.clear();
        gl.BindFramebufferTarget(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &fbo);
        return pixels;
    }

    std::string m_Folder;
    std::vector<int32_t> m_Loaded;
    bool m_QueuedBeforeAwake = false;
};

TEST_F(TextureStreams, StreamedPixelsReachTheDeviceAndReadableOnesTheCpuCopy)
{
    // Two pictures in one stream file, the second one at an offset.
    const std::vector<uint8_t> first = Picture(3);
    const std::vector<uint8_t> second = Picture(91);
    std::vector<uint8_t> stream(100, 0xEE);
    stream.insert(stream.end(), first.begin(), first.end());
    stream.insert(stream.end(), second.begin(), second.end());
    WriteBytes("textures.resS", stream);
    const uint32_t size = (uint32_t)first.size();

    struct Case
    {
        const char* file;
        bool readable;
        uint32_t offset;
        const std::vector<uint8_t>* pixels;
    };
    const Case cases[] = {
        {"background.assets", false, 100, &first},
        {"readable.assets", true, 100 + size, &second},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        WriteStreamedTexture(c.file, c.readable, "textures.resS", c.offset, size);
        objects_test::LogCapture log;
        Texture2D* texture = Load(c.file);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(log.Entries().size(), 0u) << (log.Entries().empty() ? "" : log.Entries()[0].message);
        // Only the texture without a CPU copy to keep goes through the background upload.
        EXPECT_EQ(m_QueuedBeforeAwake, !c.readable);
        EXPECT_FALSE(texture->HasPendingStreamUpload());
        EXPECT_TRUE(texture->IsUploaded());
        int32_t w = 0, h = 0;
        EXPECT_EQ(ReadTexture(texture->GetTextureID(), &w, &h), *c.pixels);
        EXPECT_EQ(w, 64);
        EXPECT_EQ(h, 32);
        EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / 64.0f);
        if (c.readable)
        {
            ASSERT_NE(texture->GetSharedData(), nullptr);
            const dynamic_array<uint8_t>& cpu = texture->GetSharedData()->GetBuffer();
            ASSERT_GE(cpu.size(), c.pixels->size());
            EXPECT_TRUE(std::equal(c.pixels->begin(), c.pixels->end(), cpu.begin()));
        }
        else
            EXPECT_EQ(texture->GetSharedData(), nullptr);
    }
}

TEST_F(TextureStreams, StreamNamesAndRangesFromTheFileAreChecked)
{
    const std::vector<uint8_t> pixels = Picture(5);
    WriteBytes("short.resS", std::vector<uint8_t>(pixels.begin(), pixels.begin() + 1000));
    WriteBytes("whole.resS", pixels);
    const uint32_t size = (uint32_t)pixels.size();

    struct Case
    {
        const char* file;
        bool readable;
        const char* stream;
        uint32_t offset;
        const char* error;
    };
    const Case cases[] = {
        {"parent.assets", false, "../whole.resS", 0, "names a stream file that cannot be used"},
        {"absolute.assets", true, "/etc/hostname", 0, "names a stream file that cannot be used"},
        {"short_background.assets", false, "short.resS", 0, "lies outside file"},
        {"short_readable.assets", true, "short.resS", 0, "its pixels could not be read"},
        {"past_end.assets", true, "whole.resS", 0xFFFFFF00u, "its pixels could not be read"},
        {"missing.assets", false, "missing.resS", 0, "Could not open file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        WriteStreamedTexture(c.file, c.readable, c.stream, c.offset, size);
        objects_test::LogCapture log;
        Texture2D* texture = Load(c.file);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(log.Count(c.error), 1u);
        EXPECT_FALSE(texture->HasPendingStreamUpload());
        // No pixels were taken from anywhere: no CPU copy, and the device holds no picture of them.
        EXPECT_TRUE(texture->GetSharedData() == nullptr || texture->GetSharedData()->GetBuffer().empty());
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> gpu = ReadTexture(texture->GetTextureID(), &w, &h);
        EXPECT_TRUE(gpu.empty() || gpu != pixels);
    }
    // A record whose stream range does not hold its images is refused when read.
    WriteStreamedTexture("wrong_size.assets", false, "whole.resS", 0, size - 4);
    objects_test::LogCapture log;
    Texture2D* texture = Load("wrong_size.assets");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(log.Count("its stream data does not match its size"), 1u);
    EXPECT_EQ(texture->GetSharedData(), nullptr);
}
} // namespace
