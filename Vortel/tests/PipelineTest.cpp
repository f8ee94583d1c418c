// A producer thread hands JSON texts through the SPSC queue to a consumer thread, which parses them,
// rewrites them compactly, enciphers and deciphers them, and posts the result with a delay onto the
// default event processor; the main thread pumps the processor at 0.2 s steps.
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/SPSCQueue.h"
#include "Vortel/modules/lang/StdoutLogger.h"
#include "Vortel/modules/util/AesCipher.h"
#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int kItems = 5000;

// Delays in seconds by item: 0, 0.25, 0.5 and 0.75 s. At 0.2 s per pump they fire on the 1st, 3rd,
// 4th and 5th pump after they were queued.
float DelayOf(int i)
{
    return 0.25f * (float)(i % 4);
}

int PumpOf(int i)
{
    static const int pumps[4] = {1, 3, 4, 5};
    return pumps[i % 4];
}

std::string SourceText(int i)
{
    // Pretty-ish input with whitespace, escapes and keys out of byte order.
    return "{ \"name\" : \"item " + std::to_string(i) + "\",\n  \"id\": " + std::to_string(i) +
           ", \"tags\": [\"a\\tb\", " + std::to_string(i % 7) + ", true, null], \"ratio\": 0.5 }";
}

std::string CompactText(int i)
{
    return "{\"id\":" + std::to_string(i) + ",\"name\":\"item " + std::to_string(i) + "\",\"ratio\":0.5,\"tags\":[\"a\\tb\"," +
           std::to_string(i % 7) + ",true,null]}";
}

class CaptureLogger : public lang::log::Listener
{
public:
    CaptureLogger() { lang::log::addListener(this); }
    ~CaptureLogger() override { lang::log::removeListener(this); }
    void onRecord(const lang::log::Record& record) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(loggers::StdoutLogger::formatLine(record));
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::move(m_lines);
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

} // namespace

TEST(SdkPipeline, JsonThroughQueueCipherAndDelayedEvents)
{
    CaptureLogger logger;
    lang::SPSCQueue<std::string> queue(64);

    std::vector<uint8_t> key(32);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = (uint8_t)(i * 7 + 1);

    std::vector<int> pumpOfResult;    // pump index at which each result arrived, in arrival order
    std::vector<int> arrivalOrder;    // item index, in arrival order
    std::vector<std::string> results; // byte-exact texts, in arrival order
    int currentPump = 0;
    std::atomic<int> posted{0};
    std::atomic<bool> consumerFailed{false};

    std::thread producer([&] {
        for (int i = 0; i < kItems; ++i)
            ASSERT_TRUE(queue.push(SourceText(i)));
    });

    std::thread consumer([&] {
        auto cipher = AesCipher::create(key, AesCipher::KEY_LENGTH_256, AesCipher::PAD_MODE_ISO10126);
        for (int i = 0; i < kItems; ++i)
        {
            std::string text;
            if (!queue.pop(text))
            {
                consumerFailed = true;
                return;
            }
            std::string compact = util::JSON::parse(text).toString(false);
            std::vector<uint8_t> plain(compact.begin(), compact.end()), sealed, opened;
            cipher->encrypt(plain, sealed);
            if (sealed.size() % 16 != 0 || sealed.size() <= plain.size() || !cipher->decrypt(sealed, opened))
            {
                consumerFailed = true;
                return;
            }
            std::string roundTrip(opened.begin(), opened.end());
            lang::event::EventProcessor::getDefault().enqueueToQueue(
                0,
                [&, i, roundTrip] {
                    arrivalOrder.push_back(i);
                    pumpOfResult.push_back(currentPump);
                    results.push_back(roundTrip);
                    if (i % 1000 == 0)
                        lang::log::print("Pipeline", __FILE__, __func__, __LINE__, lang::log::INFO,
                                         "item %d arrived", i);
                },
                DelayOf(i));
            posted.fetch_add(1);
        }
    });

    producer.join();
    consumer.join();
    ASSERT_FALSE(consumerFailed.load());
    ASSERT_EQ(kItems, posted.load());

    // Everything is queued before the first pump, so each item's pump is fixed by its delay alone.
    for (currentPump = 1; currentPump <= 6; ++currentPump)
        lang::event::EventProcessor::updateDefault(0.2f);

    ASSERT_EQ((size_t)kItems, results.size());
    // Within one pump, callables run in the order they were queued.
    std::vector<int> expectedOrder;
    for (int pump : {1, 3, 4, 5})
        for (int i = 0; i < kItems; ++i)
            if (PumpOf(i) == pump)
                expectedOrder.push_back(i);
    ASSERT_EQ(expectedOrder, arrivalOrder);
    for (size_t k = 0; k < results.size(); ++k)
    {
        int i = arrivalOrder[k];
        ASSERT_EQ(PumpOf(i), pumpOfResult[k]) << "item " << i;
        ASSERT_EQ(CompactText(i), results[k]) << "item " << i;
    }

    std::vector<std::string> lines = logger.Take();
    std::vector<std::string> expectedLines;
    for (int i : expectedOrder)
        if (i % 1000 == 0)
            expectedLines.push_back("[INFO] (Pipeline): item " + std::to_string(i) + " arrived\n");
    EXPECT_EQ(expectedLines, lines);
}
