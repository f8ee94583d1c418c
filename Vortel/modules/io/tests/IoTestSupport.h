/*
 * ScratchRoots replaces the three storage roots before each test and restores them afterwards, and
 * LogCollector records log output for as long as it exists. A fixture that overrides SetUp or
 * TearDown must still call the base version, or the roots are not replaced or not restored.
 */
#pragma once
// Shared pieces of the io tests: a private scratch folder that becomes the storage roots, and a log
// collector.
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace iotest
{

// Registration lasts exactly as long as the object. The mutex member makes it non-copyable, so the
// registered address always belongs to the one object that removes it again.
struct LogCollector : lang::log::Listener
{
    struct Entry
    {
        int level;
        std::string tag;
        std::string function;
        std::string message;
    };

    LogCollector() { lang::log::addListener(this); }
    ~LogCollector() override { lang::log::removeListener(this); }

    void onRecord(const lang::log::Record& r) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The fields are kept as strings of the entry's own, and a null function name becomes an
        // empty one.
        entries.push_back(Entry{r.level, r.tag, r.function ? r.function : "", r.message});
    }

    // Records of the level whose message starts with the prefix.
    size_t count(int level, const std::string& prefix) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t n = 0;
        for (const Entry& e : entries)
            if (e.level == level && e.message.compare(0, prefix.size(), prefix) == 0)
                ++n;
        return n;
    }
    size_t count(int level) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t n = 0;
        for (const Entry& e : entries)
            n += e.level == level ? 1 : 0;
        return n;
    }

    // Mutable so that the const count() methods can lock it. Code that reads entries directly has
    // to hold it too while other threads may log.
    mutable std::mutex mutex;
    std::vector<Entry> entries;
};

// A fresh folder under the system's temporary folder, removed afterwards; the roots point into it.
class ScratchRoots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be a writable array, because mkdtemp() replaces the X characters in place.
        char templ[] = "/tmp/vortel-io-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        m_dir = templ;
        // The old roots have to be read before the setters below overwrite them.
        m_savedBundle = io::getBundleRoot();
        m_savedAppData = io::getAppDataRoot();
        m_savedCache = io::getCacheRoot();
        ::mkdir((m_dir + "/appdata").c_str(), 0777);
        ::mkdir((m_dir + "/bundle").c_str(), 0777);
        io::setAppDataRoot(m_dir + "/appdata");
        io::setBundleRoot(m_dir + "/bundle");
        // Unlike the other two, this root is given with a trailing slash and its folder is not
        // created here.
        io::setCacheRoot(m_dir + "/cache/");
    }
    void TearDown() override
    {
        // The roots are restored before the deletion, so a failing deletion cannot leave them
        // pointing into the scratch folder.
        io::setBundleRoot(m_savedBundle);
        io::setAppDataRoot(m_savedAppData);
        io::setCacheRoot(m_savedCache);
        const std::string command = "rm -rf '" + m_dir + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_dir;
    }

    std::string scratch(const std::string& name) const { return m_dir + "/" + name; }
    std::string appData(const std::string& name) const { return m_dir + "/appdata/" + name; }

    // Replaces existing content. The parent folder must already exist.
    static void writeFile(const std::string& path, const std::string& content)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // access() follows links, so a dangling link counts as absent.
    static bool present(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

    std::string m_dir;

private:
    std::string m_savedBundle;
    std::string m_savedAppData;
    std::string m_savedCache;
};

} // namespace iotest
