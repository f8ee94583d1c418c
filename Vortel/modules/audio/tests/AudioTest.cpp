// Audio clips and readers (raw, WAV and Ogg Vorbis input, the bad-input table) and the playback requests
// and pull renderer of the sound output.
#include "Vortel/modules/audio/AudioClip.h"
#include "Vortel/modules/audio/AudioOutput.h"
#include "Vortel/modules/audio/AudioReader.h"
#include "Vortel/modules/audio/TazAudioPlayerDelegate.h"
#include "Vortel/modules/audio/tests/AudioFixtures.h"
#include "Vortel/modules/io/ByteArrayInputStream.h"
#include "Vortel/modules/io/FileType.h"
#include "Vortel/modules/io/IOException.h"
#include "Vortel/modules/lang/Log.h"
#include "platform/appkit/AudioSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using audiotest::putChunk;

lang::Ptr<io::InputStream> bytes(std::vector<uint8_t> data, const std::string& name = "sound.wav")
{
    return lang::Ptr<io::InputStream>(new io::ByteArrayInputStream(std::move(data), name));
}

// The type argument picks the decoder, not the stream's default name, so raw and Ogg data can go
// through here too.
lang::Ptr<audio::AudioClip> clipOf(std::vector<uint8_t> data, int type = io::FILE_TYPE_WAV)
{
    return lang::Ptr<audio::AudioClip>(new audio::AudioClip(bytes(std::move(data)), type));
}

// Reads through one cursor in blocks that may be smaller than the data, so each read has to resume
// where the last one stopped: 200 bytes in blocks of 64 take three full reads and one of 8.
std::vector<uint8_t> readAllPcm(audio::AudioClip& clip, int block)
{
    std::vector<uint8_t> out;
    audio::AudioClipCursor cursor;
    std::vector<uint8_t> buffer(static_cast<size_t>(block));
    for (;;)
    {
        const int n = clip.read(buffer.data(), block, cursor);
        if (n == 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
}

// ---- The WAV table: each input either plays with its PCM or raises its exact text ----

struct WavCase
{
    // Also the corpus file name, with spaces replaced, so it must be unique and fit in a path.
    const char* what;
    std::vector<uint8_t> file;
    // Empty: the clip opens and its PCM is `pcm`.
    std::string error;
    // Which exception is expected: true for io::IOException, false for another lang::Exception.
    bool ioError = false;
    std::vector<uint8_t> pcm;
};

// The error text must not be empty, since an empty one marks a case that plays.
WavCase fails(const char* what, std::vector<uint8_t> file, std::string error, bool ioError = false)
{
    return WavCase{what, std::move(file), std::move(error), ioError, {}};
}

WavCase plays(const char* what, std::vector<uint8_t> file, std::vector<uint8_t> pcm)
{
    return WavCase{what, std::move(file), std::string(), false, std::move(pcm)};
}

std::vector<uint8_t> listChunk()
{
    std::vector<uint8_t> c;
    putChunk(c, "LIST", {'I', 'N', 'F', 'O', 'a', 'b', 'c', 'd'});
    return c;
}

// Both the table test and the corpus test walk these cases, so a case added here also becomes a
// fuzzing input. The shared PCM is 50 stereo frames, 200 bytes.
std::vector<WavCase> wavCases()
{
    const std::vector<uint8_t> pcm = audiotest::pcm16(50, 2);
    std::vector<WavCase> cases;
    {
        std::vector<uint8_t> c = listChunk();
        putChunk(c, "fmt ", audiotest::fmtBody(1, 2, 44100, 16));
        putChunk(c, "data", pcm);
        putChunk(c, "LIST", {1, 2, 3}, 0x7FFFFFF0); // after "data": never read
        cases.push_back(plays("list chunks around", audiotest::riffWave(c), pcm));
    }
    {
        std::vector<uint8_t> c;
        // Tag 3 is IEEE float in WAVE files; the error text shows the tag in hexadecimal.
        putChunk(c, "fmt ", audiotest::fmtBody(3, 2, 44100, 32));
        putChunk(c, "data", pcm);
        cases.push_back(fails("float tag", audiotest::riffWave(c),
                              "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x3"));
    }
    {
        std::vector<uint8_t> f = audiotest::plainWav(pcm);
        // Turns "RIFF" into "RIFX" and leaves the rest well formed, so only the identifier can be
        // the cause of the error.
        f[3] = 'X';
        cases.push_back(fails("rifx", f, "Only RIFF/WAVE sounds are currently supported"));
    }
    {
        std::vector<uint8_t> c;
        // The chunk order is the only fault: the format does follow, but the reader must raise as
        // soon as it meets "data" without one.
        putChunk(c, "data", pcm);
        putChunk(c, "fmt ", audiotest::fmtBody(1, 2, 44100, 16));
        cases.push_back(fails("data before fmt", audiotest::riffWave(c),
                              "Missing fmt chunk before data chunk in wav file"));
    }
    // Two bytes short of the 12-byte RIFF header. The name in the text is the one the table test
    // gives its streams.
    cases.push_back(fails("ten bytes", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A'},
                          "Failed to read 12 bytes from short.wav", true));
    {
        std::vector<uint8_t> c;
        putChunk(c, "odd!", {9, 9, 9}); // odd size, no pad byte follows
        putChunk(c, "fmt ", audiotest::fmtBody(1, 2, 44100, 16));
        putChunk(c, "data", pcm);
        // The reader has to advance by exactly 3 bytes. Skipping a pad byte would start the next
        // identifier at "mt " and lose the format.
        cases.push_back(plays("odd chunk size", audiotest::riffWave(c), pcm));
    }
    {
        std::vector<uint8_t> c;
        // The 16 standard bytes plus 184 of filler; the filler has to be passed over for "data" to
        // be found.
        putChunk(c, "fmt ", audiotest::fmtBody(1, 2, 44100, 16, 184)); // 200 bytes
        putChunk(c, "data", pcm);
        cases.push_back(plays("fmt of 200 bytes", audiotest::riffWave(c), pcm));
    }
    {
        std::vector<uint8_t> c;
        // One more than the largest signed 32-bit value. The text expected is about the size
        // itself, not about the few bytes that follow.
        putChunk(c, "junk", {1, 2, 3, 4}, 0x80000000LL);
        putChunk(c, "fmt ", audiotest::fmtBody(1, 2, 44100, 16));
        cases.push_back(fails("size 0x80000000", audiotest::riffWave(c),
                              "Chunk size 2147483648 out of range in short.wav", true));
    }
    {
        std::vector<uint8_t> c;
        std::vector<uint8_t> body = audiotest::fmtBody(1, 2, 44100, 16);
        // Keeps the tag, channels, rate and byte rate (2 + 2 + 4 + 4 bytes) and cuts off the block
        // align and the bits per sample.
        body.resize(12);
        putChunk(c, "fmt ", body);
        putChunk(c, "data", pcm);
        cases.push_back(fails("fmt of 12 bytes", audiotest::riffWave(c),
                              "Format chunk of 12 bytes is too short in short.wav", true));
    }
    // A header without chunks is no error: the clip opens and its first read gives 0.
    cases.push_back(plays("header only", audiotest::riffWave({}), std::vector<uint8_t>()));
    return cases;
}

TEST(AudioWav, BadInputTable)
{
    for (const WavCase& c : wavCases())
    {
        SCOPED_TRACE(c.what);
        lang::Ptr<io::InputStream> s = bytes(c.file, "short.wav");
        if (c.error.empty())
        {
            lang::Ptr<audio::AudioClip> clip(new audio::AudioClip(s, io::FILE_TYPE_WAV));
            EXPECT_EQ(readAllPcm(*clip, 64), c.pcm);
            continue;
        }
        // The handler that catches is checked against ioError as well, so the right text raised as
        // the wrong type still fails.
        try
        {
            audio::AudioClip clip(s, io::FILE_TYPE_WAV);
            ADD_FAILURE() << "no exception";
        }
        catch (const io::IOException& e)
        {
            EXPECT_TRUE(c.ioError);
            EXPECT_EQ(e.getMessage(), c.error);
        }
        catch (const lang::Exception& e)
        {
            EXPECT_FALSE(c.ioError);
            EXPECT_EQ(e.getMessage(), c.error);
        }
    }
}

TEST(AudioWav, FormatFieldsAndReadsPastTheEnd)
{
    // 100 mono samples of 2 bytes make 200 bytes of data, and 22050 frames a second make a byte
    // rate of 44100.
    const std::vector<uint8_t> pcm = audiotest::pcm16(100, 1);
    lang::Ptr<audio::AudioClip> clip = clipOf(audiotest::plainWav(pcm, 1, 22050, 16));
    EXPECT_EQ(clip->getFormatTag(), 1);
    EXPECT_EQ(clip->getChannels(), 1);
    EXPECT_EQ(clip->getSampleRate(), 22050);
    EXPECT_EQ(clip->getByteRate(), 44100);
    EXPECT_EQ(clip->getBlockAlign(), 2);
    EXPECT_EQ(clip->getBitsPerSample(), 16);
    EXPECT_EQ(clip->getDataSize(), 200);
    EXPECT_FALSE(clip->isEmpty());

    audio::AudioClipCursor cursor;
    std::vector<uint8_t> buffer(500);
    // The buffer is larger than any request here, so only count and the data set the limits: of
    // 200 bytes the first read takes 150, the second is cut to 50 and the third gives 0.
    EXPECT_EQ(clip->read(buffer.data(), 150, cursor), 150);
    EXPECT_EQ(clip->read(buffer.data(), 150, cursor), 50);
    EXPECT_EQ(cursor.position, 200);
    EXPECT_EQ(clip->read(buffer.data(), 150, cursor), 0);
    // A cursor past the data (a clip shared with a longer one, say) reads nothing rather than a negative
    // count.
    cursor.position = 400;
    EXPECT_EQ(clip->read(buffer.data(), 150, cursor), 0);
    EXPECT_EQ(cursor.position, 400);
}

TEST(AudioRaw, UnknownContentIsRawStereoPcm)
{
    // With no header, all the bytes are data and the format is that of PcmFormat's defaults. At 4
    // bytes a frame and 176400 a second, 88200 bytes last half a second.
    lang::Ptr<audio::AudioClip> clip = clipOf(std::vector<uint8_t>(88200, 1), io::FILE_TYPE_UNKNOWN);
    EXPECT_EQ(clip->getChannels(), 2);
    EXPECT_EQ(clip->getBitsPerSample(), 16);
    EXPECT_EQ(clip->getSampleRate(), 44100);
    EXPECT_EQ(clip->getBlockAlign(), 4);
    EXPECT_EQ(clip->getByteRate(), 176400);
    EXPECT_EQ(clip->getDataSize(), 88200);
    EXPECT_EQ(double(clip->getDataSize()) / clip->getByteRate(), 0.5);
}

TEST(AudioReader, OtherTypesAreUnsupported)
{
    try
    {
        // The message ends with the stream's name, so the name given here is part of the check.
        audio::AudioClip clip(bytes({1, 2, 3}, "a.png"), io::FILE_TYPE_PNG);
        ADD_FAILURE();
    }
    catch (const io::IOException& e)
    {
        EXPECT_STREQ(e.what(), "Unsupported audio file format while reading a.png");
    }
}

TEST(AudioVorbis, ReadsToTheEndAndSeeksBack)
{
    lang::Ptr<audio::AudioClip> clip = clipOf(audiotest::oggTone(0.25, 440, 2, 44100), io::FILE_TYPE_OGG);
    // The decoded size is not reported for Vorbis, so a caller finds the end only by reading until
    // 0.
    EXPECT_EQ(clip->getDataSize(), -1);
    EXPECT_EQ(clip->getChannels(), 2);
    EXPECT_EQ(clip->getSampleRate(), 44100);
    EXPECT_EQ(clip->getBlockAlign(), 4);
    EXPECT_EQ(clip->getByteRate(), 176400);

    audio::AudioClipCursor cursor;
    std::vector<uint8_t> first(4096), buffer(4096);
    // A full block is required although a single ov_read may give less. The loop below depends on
    // that, as it takes a short block for the end: 11025 frames are 44100 bytes, ten blocks of
    // 4096 and one of 3140.
    ASSERT_EQ(clip->read(first.data(), 4096, cursor), 4096);
    int last = 0;
    while ((last = clip->read(buffer.data(), 4096, cursor)) == 4096)
    {
    }
    EXPECT_LT(last, 4096);
    EXPECT_EQ(clip->read(buffer.data(), 4096, cursor), 0);
    EXPECT_EQ(cursor.position, 11025 * 4);

    // A new cursor starts at the beginning while the clip has already been decoded to its end, so
    // this read has to go back. Equal bytes show that it lands on the exact sample.
    audio::AudioClipCursor again;
    ASSERT_EQ(clip->read(buffer.data(), 4096, again), 4096);
    EXPECT_EQ(buffer, first);
}

TEST(AudioVorbis, DamagedStreamRaisesIOException)
{
    // Changes the opening page's "OggS" mark and the Vorbis header behind it, so the failure must
    // come when the clip is opened, not at a later read.
    std::vector<uint8_t> ogg = audiotest::oggTone(0.1, 440, 1, 22050);
    for (size_t i = 0; i < 200 && i < ogg.size(); ++i)
        ogg[i] ^= 0x5A;
    EXPECT_THROW(clipOf(ogg, io::FILE_TYPE_OGG), io::IOException);
    // The mark is right, but 8 bytes are less than one Ogg page header.
    EXPECT_THROW(clipOf({'O', 'g', 'g', 'S', 0, 2, 0, 0}, io::FILE_TYPE_OGG), io::IOException);
}

// ---- Output: requests, tracks, stop, and the renderer ----

class AudioOutputTest : public ::testing::Test
{
protected:
    // Needed before any request: play returns -1 while the output is disabled, as the end of the
    // next test shows.
    AudioOutputTest() { m_output.setEnabled(true); }

    // Returns play's request number, counted from 0 across the tracks, or -1 when the request is
    // refused.
    int playOn(const lang::Ptr<audio::AudioClip>& clip, int track, bool loop = false, float volume = 1.0f)
    {
        return m_output.play(clip, loop, track, 0, volume, 1.0f, 0, 0, 0);
    }

    audio::AudioOutput m_output{44100, 2};
    // The clip has the output's own rate and channel count, so mixed samples can be compared with
    // its samples one to one.
    lang::Ptr<audio::AudioClip> m_clip = clipOf(audiotest::plainWav(audiotest::pcm16(100, 2)));
};

TEST_F(AudioOutputTest, RequestsCountPerTrack)
{
    // A track takes one request until setTrackLimit raises its limit. The refused second request
    // uses up no number, so the next accepted one gets 1.
    EXPECT_EQ(playOn(m_clip, 0), 0);
    EXPECT_EQ(playOn(m_clip, 0), -1); // at its limit
    m_output.setTrackLimit(1, 2);
    EXPECT_EQ(playOn(m_clip, 1), 1);
    EXPECT_EQ(playOn(m_clip, 1), 2);
    EXPECT_EQ(m_output.activeCount(1), 2);
    try
    {
        // 8 is the first index past the last track; the call with -1 below checks the lower bound.
        playOn(m_clip, 8);
        ADD_FAILURE();
    }
    catch (const lang::Exception& e)
    {
        EXPECT_STREQ(e.what(), "Track 8 out of bounds! Range [0-7]");
    }
    EXPECT_THROW(m_output.activeCount(-1), lang::Exception);

    // One call ends the clip's requests on both tracks. The numbering goes on at 3 instead of
    // starting again.
    m_output.stop(m_clip);
    EXPECT_EQ(m_output.activeCount(0), 0);
    EXPECT_EQ(m_output.activeCount(1), 0);
    EXPECT_EQ(playOn(m_clip, 0), 3);

    m_output.setEnabled(false);
    EXPECT_EQ(playOn(m_clip, 2), -1);
}

TEST_F(AudioOutputTest, RendererMixesThroughCursorsAndDropsFinishedAndStopped)
{
    const std::vector<uint8_t> pcm = audiotest::pcm16(100, 2);
    m_output.setTrackLimit(0, 4);
    ASSERT_GE(playOn(m_clip, 0), 0);
    ASSERT_GE(playOn(m_clip, 0, false, 0.5f), 0);

    audio::AudioCapture capture(m_output);
    // After 60 of 100 frames both requests are still playing. The second pull uses up the other 40
    // and runs 20 frames past the end, so both are dropped; 120 stereo frames make 240 samples.
    capture.pull(60, 32);
    EXPECT_EQ(m_output.playingCount(), 2u);
    capture.pull(60, 32);
    // Each frame is the clip's sample plus half of it; after its 100 frames there is silence.
    ASSERT_EQ(capture.samples().size(), 240u);
    for (size_t i = 0; i < 200; ++i)
    {
        // Joins the low and the high byte into one signed 16-bit sample.
        const int16_t s = int16_t(uint16_t(pcm[2 * i]) | uint16_t(pcm[2 * i + 1]) << 8);
        // The half-volume part is cut toward zero before it is added: -9963 gives -9963 - 4981 =
        // -14944. The ramp stays within 10000 either way, so the sum can't exceed 15000 and never
        // clips.
        ASSERT_EQ(capture.samples()[i], int16_t(int32_t(s) + int32_t(float(s) * 0.5f))) << i;
    }
    for (size_t i = 200; i < 240; ++i)
        ASSERT_EQ(capture.samples()[i], 0);
    EXPECT_EQ(m_output.playingCount(), 0u);
    EXPECT_EQ(m_output.activeCount(0), 0);

    ASSERT_GE(playOn(m_clip, 0, true), 0);
    // 250 frames are two and a half times the clip, so a request still playing must have wrapped
    // round.
    capture.pull(250);
    EXPECT_EQ(m_output.playingCount(), 1u); // looping
    m_output.stop(m_clip);
    // Drops the loop's samples, so that what is compared is only the pull after the stop: 10
    // stereo frames, 20 zero samples.
    capture.clear();
    capture.pull(10);
    EXPECT_EQ(m_output.playingCount(), 0u);
    EXPECT_EQ(capture.samples(), std::vector<int16_t>(20, 0));
}

TEST_F(AudioOutputTest, MonoClipsReachEveryChannel)
{
    lang::Ptr<audio::AudioClip> mono = clipOf(audiotest::plainWav(audiotest::pcm16(10, 1), 1));
    ASSERT_GE(playOn(mono, 3), 0);
    audio::AudioCapture capture(m_output);
    capture.pull(10);
    for (size_t f = 0; f < 10; ++f)
        EXPECT_EQ(capture.samples()[2 * f], capture.samples()[2 * f + 1]);
    // Silence would also pass the comparison above, so one sample must be non-zero. Frame 1 is
    // used, whose source sample is -9963.
    EXPECT_NE(capture.samples()[2], 0);
}

} // namespace

namespace
{

// Writes the fuzz targets' starting inputs with our own writers when TORVO_AUDIO_CORPUS names the corpus
// folder (fuzz/corpus); otherwise it only checks that every input is as intended.
TEST(AudioCorpus, StartingInputs)
{
    // Each entry is a path below the corpus folder and the file's bytes; the first part of the
    // path groups the inputs by target.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const WavCase& c : wavCases())
    {
        std::string name = std::string("wav_reader/") + c.what;
        // "header only" becomes wav_reader/header_only.wav.
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        files.emplace_back(name + ".wav", c.file);
    }
    // 8-bit WAV samples are unsigned with 0x80 as the midpoint, so this is silence.
    files.emplace_back("wav_reader/mono8.wav",
                       audiotest::plainWav(std::vector<uint8_t>(300, 0x80), 1, 8000, 8));
    const std::vector<uint8_t> mono = audiotest::oggTone(0.1, 440, 1, 22050);
    const std::vector<uint8_t> stereo = audiotest::oggTone(0.2, 660, 2, 44100);
    files.emplace_back("ogg_reader/mono.ogg", mono);
    files.emplace_back("ogg_reader/stereo.ogg", stereo);
    // Half of the stereo file, so the stream breaks off before its last page.
    files.emplace_back("ogg_reader/cut.ogg",
                       std::vector<uint8_t>(stereo.begin(), stereo.begin() + stereo.size() / 2));
    // file_type inputs: a name-length byte, the name, then the bytes.
    auto named = [](const std::string& name, const std::vector<uint8_t>& body)
    {
        // The length has to fit in one byte, so a name can have at most 255 characters; "a.bin" is
        // preceded by 5.
        std::vector<uint8_t> out{uint8_t(name.size())};
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    files.emplace_back("file_type/wav.bin", named("a.bin", audiotest::plainWav(audiotest::pcm16(20, 2))));
    files.emplace_back("file_type/ogg.bin", named("t.bin", mono));
    files.emplace_back("file_type/gif_short", named("g", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}));
    // Forty equal bytes carry no signature, so only the mixed-case extension can tell the type.
    files.emplace_back("file_type/ext_only", named("photo.Jpeg", std::vector<uint8_t>(40, 1)));

    for (const auto& [name, data] : files)
    {
        lang::Ptr<io::InputStream> s = bytes(data, name);
        // A search back from index 0 can match only at the start, so this tests for a prefix. The
        // cut file is left out of the type check.
        if (name.rfind("ogg_reader/", 0) == 0 && name.find("cut") == std::string::npos)
        {
            EXPECT_EQ(io::detectFileType(s), io::FILE_TYPE_OGG) << name;
        }
        EXPECT_LE(data.size(), 1024u * 1024u) << name;
    }
    const char* folder = std::getenv("TORVO_AUDIO_CORPUS");
    if (!folder)
        return;
    for (const auto& [name, data] : files)
    {
        const std::string path = std::string(folder) + "/" + name;
        // An output file stream creates no folders, so the target's folder must exist before the
        // file is opened.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Binary mode keeps the bytes unchanged, and the temporary stream closes the file at the
        // end of the statement.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
}

} // namespace

// ---- The audio-session delegate ----

namespace
{

// The handlers are plain function pointers without a context argument, so they report through a
// global. Each entry includes the session's state at the moment of the call, which makes the order
// of activation and handler visible.
std::vector<std::string> g_handlerCalls;

void onBegin()
{
    g_handlerCalls.push_back("begin active=" + std::to_string(ak::AudioSession::Shared().IsActive()));
}

void onEnd()
{
    g_handlerCalls.push_back("end active=" + std::to_string(ak::AudioSession::Shared().IsActive()));
}

// Collects log records as "tag: message" while it lives. The log is given its address, so the
// destructor has to unregister it.
struct LogLines : lang::log::Listener
{
    LogLines() { lang::log::addListener(this); }
    ~LogLines() override { lang::log::removeListener(this); }
    void onRecord(const lang::log::Record& r) override { lines.push_back(r.tag + ": " + r.message); }
    std::vector<std::string> lines;
};

class AudioDelegateTest : public ::testing::Test
{
protected:
    // The session is shared by the whole process, so it is reset before and after each test to
    // keep one test's state or forced failure out of the next.
    void SetUp() override
    {
        ak::AudioSession::Shared().ResetForTests();
        g_handlerCalls.clear();
    }
    void TearDown() override { ak::AudioSession::Shared().ResetForTests(); }
};

TEST_F(AudioDelegateTest, InterruptionsCallTheirHandlers)
{
    {
        // The inner block ends the delegate's life before the last checks, which look at what its
        // destructor did.
        TazAudioPlayerDelegate delegate(&onBegin, &onEnd);
        // The delegate doesn't activate the session at construction or when an interruption
        // begins, so the first handler sees 0. At the end it activates first, so the second sees
        // 1.
        ak::AudioSession::Shared().PostInterruption(1);
        EXPECT_EQ(g_handlerCalls, std::vector<std::string>{"begin active=0"});
        ak::AudioSession::Shared().PostInterruption(0);
        EXPECT_EQ(g_handlerCalls, (std::vector<std::string>{"begin active=0", "end active=1"}));
        ak::AudioSession::Shared().PostInterruption(7);
        EXPECT_EQ(g_handlerCalls.size(), 2u);
    }
    // Gone: deactivated, and no longer observing.
    EXPECT_FALSE(ak::AudioSession::Shared().IsActive());
    ak::AudioSession::Shared().PostInterruption(1);
    EXPECT_EQ(g_handlerCalls.size(), 2u);
}

TEST_F(AudioDelegateTest, AFailedActivationIsLogged)
{
    // Declared before the delegate, so it is destroyed after it and is still listening when the
    // delegate's destructor deactivates the session.
    LogLines log;
    TazAudioPlayerDelegate delegate(&onBegin, &onEnd);
    ak::AudioSession::Shared().FailSetActive("The operation couldn't be completed.");
    // The refusal is logged and not raised, and the end handler runs all the same, finding the
    // session inactive.
    ak::AudioSession::Shared().PostInterruption(0);
    EXPECT_EQ(g_handlerCalls, std::vector<std::string>{"end active=0"});
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "AudioSession: setActive failed: The operation couldn't be completed.");
}

} // namespace
