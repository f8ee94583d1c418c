/*
 * Exercises file, folder and path operations of the runtime library, the first two against the
 * real file system under /tmp. Fixture tests each work in a new folder of their own, with P
 * turning short names into full paths there, so names such as a.txt can recur between tests.
 * Results are converted to std::string before comparison, and failures are checked by the class
 * name ThrownClass returns. Steps inside a test build on one another: later expectations depend on
 * what earlier calls wrote, moved or refused to change.
 */
#include "platform/runtime/lib/Crypto.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Files.h"
#include "platform/runtime/lib/tests/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using libtest::S;
using libtest::ThrownClass;
using libtest::U;
using libtest::B;
using libtest::Bytes;
namespace File = rt::File;
namespace Path = rt::Path;
namespace Directory = rt::Directory;

// GoogleTest constructs a new fixture object for each TEST_F, so m_dir is never shared between
// tests.
class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/rtlib-files-XXXXXX";
        // A fatal failure in SetUp makes GoogleTest skip the test body. Otherwise a test would run
        // with an empty m_dir, and P("x") would name "/x" in the root folder.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    // The delete is recursive because tests leave files and subfolders behind; without the flag a
    // folder with contents raises IOException.
    void TearDown() override { Directory::Delete(S(m_dir.c_str()), true); }
    // Only builds the path and creates nothing. The name may hold slashes, so P("nodir/x") names a
    // file in a folder that does not exist.
    rt::String* P(const char* name) { return S((m_dir + "/" + name).c_str()); }
    std::string m_dir;
};

TEST_F(FileTest, ReadWriteTextBytesAndEncodings)
{
    // The accented letter takes two bytes in UTF-8, so these 11 characters make 12 bytes on disk.
    rt::String* text = S("h\xC3\xA9llo\nworld");
    File::WriteAllText(P("a.txt"), text);
    EXPECT_EQ(Bytes(File::ReadAllBytes(P("a.txt"))), "h\xC3\xA9llo\nworld"); // no byte-order mark by default
    EXPECT_TRUE(rt::StringEquals(File::ReadAllText(P("a.txt")), text));
    // Naming the UTF-8 encoding explicitly writes the mark that the call without an encoding
    // leaves out.
    File::WriteAllText(P("bom.txt"), text, rt::Encoding::get_UTF8());
    EXPECT_EQ(Bytes(File::ReadAllBytes(P("bom.txt"))).substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_TRUE(rt::StringEquals(File::ReadAllText(P("bom.txt")), text)); // the mark is dropped
    File::WriteAllText(P("u16.txt"), text, rt::Encoding::get_Unicode());
    // No encoding is passed to the read, so it has to recognise the UTF-16 text from the file
    // itself.
    EXPECT_TRUE(rt::StringEquals(File::ReadAllText(P("u16.txt")), text));
    // The file now mixes "\n" and "\r\n". Both end a line and neither stays in the text, which
    // gives three lines with a clean "last".
    File::AppendAllText(P("a.txt"), S("\r\nlast"));
    auto* lines = File::ReadAllLines(P("a.txt"));
    ASSERT_EQ(lines->Length(), 3);
    EXPECT_EQ(U(lines->Data()[2]), "last");
    // The length counts bytes: 12 from the first write plus 6 for "\r\nlast".
    EXPECT_EQ(File::GetLength(P("a.txt")), 18);

    // The size is passed explicitly because the first byte is zero, where a C string would end.
    auto* bytes = rt::ByteArray("\0\1\2\xFF", 4);
    File::WriteAllBytes(P("b.bin"), bytes);
    EXPECT_EQ(Bytes(File::ReadAllBytes(P("b.bin"))), std::string("\0\1\2\xFF", 4));
    EXPECT_TRUE(File::Exists(P("b.bin")));
    EXPECT_FALSE(File::Exists(S(m_dir.c_str()))); // a directory is not a file
    // Null simply does not exist here, while ReadAllBytes raises ArgumentNullException for it.
    EXPECT_FALSE(File::Exists(nullptr));
}

TEST_F(FileTest, WholeReadsAndStreamedDigestsAgreeForEverySize)
{
    // Sizes around the 64 KiB read piece and the 1 MiB digest piece, and an empty file.
    for (size_t size : {size_t(0), size_t(1), size_t(65536), size_t(65537), size_t(3 << 20) + 7})
    {
        std::string data(size, '\0');
        // The low byte of i * 131 repeats every 256 bytes. Mixing in i >> 9 changes the pattern
        // each 512 bytes, so neighbouring 64 KiB pieces differ (65536 >> 9 is 128) and a piece
        // delivered twice in place of the next one is noticed.
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<char>((i * 131) ^ (i >> 9));
        rt::String* path = S((m_dir + "/data.bin").c_str());
        File::WriteAllBytes(path, libtest::B(data));
        rt::Array<uint8_t>* whole = File::ReadAllBytes(path);
        EXPECT_EQ(Bytes(whole), data) << size;
        rt::FileStream* stream = File::OpenRead(path);
        EXPECT_EQ(stream->get_Length(), int64_t(size));
        // Hashing the stream from its start must give the digest of the whole array, so no
        // expected digests need to be stored. Asking for the length first must not move the read
        // position.
        EXPECT_EQ(Bytes(rt::MD5::Create()->ComputeHashStream(stream)),
                  Bytes(rt::MD5::Create()->ComputeHash(whole)))
            << size;
        stream->Dispose();
        // Even a read of zero bytes raises, so the disposed check has to come before any shortcut
        // for an empty count.
        EXPECT_EQ(ThrownClass([&] { stream->Read(whole, 0, 0); }), "ObjectDisposedException");
    }
    EXPECT_EQ(ThrownClass([&] { File::OpenRead(S((m_dir + "/missing.bin").c_str())); }),
              "FileNotFoundException");
    EXPECT_EQ(ThrownClass([&] { File::OpenRead(S(m_dir.c_str())); }), "UnauthorizedAccessException");
}

TEST_F(FileTest, ErrorsCarryTheRightClass)
{
    // A missing file in an existing folder and a missing folder on the way to it give different
    // classes, for reads as well as writes.
    EXPECT_EQ(ThrownClass([&] { File::ReadAllBytes(P("missing")); }), "FileNotFoundException");
    EXPECT_EQ(ThrownClass([&] { File::ReadAllText(P("nodir/missing")); }), "DirectoryNotFoundException");
    EXPECT_EQ(ThrownClass([&] { File::WriteAllText(P("nodir/x"), S("x")); }), "DirectoryNotFoundException");
    EXPECT_EQ(ThrownClass([&] { File::ReadAllBytes(S(m_dir.c_str())); }), "UnauthorizedAccessException");
    // Null and empty paths are told apart too: ArgumentNullException for the first,
    // ArgumentException for the second.
    EXPECT_EQ(ThrownClass([&] { File::ReadAllBytes(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(ThrownClass([&] { File::ReadAllBytes(S("")); }), "ArgumentException");
    EXPECT_EQ(ThrownClass([&] { File::Delete(P("missing")); }), ""); // deleting a missing file is fine
    EXPECT_EQ(ThrownClass([&] { File::Delete(P("nodir/missing")); }), "DirectoryNotFoundException");
    File::WriteAllText(P("x"), S("1"));
    File::WriteAllText(P("y"), S("2"));
    // Without the overwrite flag an existing destination is refused. The failed Move must also
    // leave x in place, because the next Copy reads it.
    EXPECT_EQ(ThrownClass([&] { File::Copy(P("x"), P("y")); }), "IOException");
    EXPECT_EQ(ThrownClass([&] { File::Move(P("x"), P("y")); }), "IOException");
    File::Copy(P("x"), P("y"), true);
    EXPECT_EQ(U(File::ReadAllText(P("y"))), "1");
    File::Move(P("x"), P("z"));
    EXPECT_FALSE(File::Exists(P("x")));
    EXPECT_EQ(U(File::ReadAllText(P("z"))), "1");
}

TEST_F(FileTest, ReplaceKeepsBackupAndIsAllOrNothing)
{
    File::WriteAllText(P("store.xml"), S("old"));
    File::WriteAllText(P("store.tmp"), S("new"));
    // A backup from an earlier round must not block the replacement; its content is lost and the
    // previous store.xml takes its place.
    File::WriteAllText(P("store.bak"), S("older backup"));
    // The arguments are source, destination, backup. The source name disappears because the file
    // itself becomes the destination.
    File::Replace(P("store.tmp"), P("store.xml"), P("store.bak"));
    EXPECT_EQ(U(File::ReadAllText(P("store.xml"))), "new");
    EXPECT_EQ(U(File::ReadAllText(P("store.bak"))), "old");
    EXPECT_FALSE(File::Exists(P("store.tmp")));

    File::WriteAllText(P("store.tmp"), S("newer"));
    // With a null backup name the replaced content "new" is kept nowhere, and the existing
    // store.bak still holds "old" from the first round.
    File::Replace(P("store.tmp"), P("store.xml"), nullptr);
    EXPECT_EQ(U(File::ReadAllText(P("store.xml"))), "newer");
    EXPECT_EQ(U(File::ReadAllText(P("store.bak"))), "old");

    // A missing source or destination changes nothing.
    EXPECT_EQ(ThrownClass([&] { File::Replace(P("none.tmp"), P("store.xml"), P("store.bak")); }),
              "FileNotFoundException");
    File::WriteAllText(P("other.tmp"), S("x"));
    // Here the source exists but the destination does not. Replace refuses that, whereas
    // ReplaceDurable accepts it as a first save.
    EXPECT_EQ(ThrownClass([&] { File::Replace(P("other.tmp"), P("absent.xml"), P("store.bak")); }),
              "FileNotFoundException");
    EXPECT_EQ(U(File::ReadAllText(P("store.xml"))), "newer");
    EXPECT_EQ(U(File::ReadAllText(P("store.bak"))), "old");
    EXPECT_TRUE(File::Exists(P("other.tmp")));
}

TEST_F(FileTest, DurableReplaceCopyAndMove)
{
    // No destination yet: the source becomes it and no backup name appears.
    File::WriteAllText(P("d.tmp"), S("one"));
    File::ReplaceDurable(P("d.tmp"), P("d.xml"), P("d.prev"));
    EXPECT_EQ(U(File::ReadAllText(P("d.xml"))), "one");
    EXPECT_FALSE(File::Exists(P("d.prev")));
    EXPECT_FALSE(File::Exists(P("d.tmp")));

    // On the second round the destination exists, so its content "one" moves to d.prev while "two"
    // takes the name.
    File::WriteAllText(P("d.tmp"), S("two"));
    File::ReplaceDurable(P("d.tmp"), P("d.xml"), P("d.prev"));
    EXPECT_EQ(U(File::ReadAllText(P("d.xml"))), "two");
    EXPECT_EQ(U(File::ReadAllText(P("d.prev"))), "one");

    File::CopyDurable(P("d.xml"), P("d.bak"));
    EXPECT_EQ(U(File::ReadAllText(P("d.bak"))), "two");

    File::WriteAllText(P("d.aside"), S("old aside"));
    // Unlike Move, MoveDurable replaces an existing destination: "old aside" gives way to the
    // "one" that d.prev held.
    File::MoveDurable(P("d.prev"), P("d.aside"));
    EXPECT_EQ(U(File::ReadAllText(P("d.aside"))), "one");
    EXPECT_FALSE(File::Exists(P("d.prev")));
    EXPECT_EQ(ThrownClass([&] { File::MoveDurable(P("none"), P("d.aside")); }), "FileNotFoundException");
}

// The names in the test folder, sorted.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted to make the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Durable saves write through a temporary of their own: a file another writer has at the fixed name
// "<target>.tmp" (or under any other name beside the target) is never truncated, renamed or removed,
// and no save, done or failed, leaves a temporary behind.
TEST_F(FileTest, DurableSavesUseATemporaryOfTheirOwn)
{
    File::WriteAllText(P("s.xml.tmp"), S("another writer's half-written save"));
    // The first save finds no s.xml and so has nothing to keep. The second finds "one" and moves
    // it to s.prev.
    File::WriteAllBytesDurable(P("s.xml"), B("one"), P("s.prev"));
    File::WriteAllBytesDurable(P("s.xml"), B("two"), P("s.prev"));
    File::CopyDurable(P("s.xml"), P("s.bak"));
    EXPECT_EQ(U(File::ReadAllText(P("s.xml"))), "two");
    EXPECT_EQ(U(File::ReadAllText(P("s.prev"))), "one");
    EXPECT_EQ(U(File::ReadAllText(P("s.bak"))), "two");
    EXPECT_EQ(U(File::ReadAllText(P("s.xml.tmp"))), "another writer's half-written save");
    // Comparing the complete list, and not just looking for the expected names, is what reveals a
    // leftover temporary whatever it is called.
    EXPECT_EQ(Names(m_dir), (std::vector<std::string>{"s.bak", "s.prev", "s.xml", "s.xml.tmp"}));

    // Failed saves: the target is a folder, its folder is missing, the source of a copy is missing.
    Directory::CreateDirectory(P("folder.xml"));
    // The new bytes cannot take the name of a folder, and the temporary must be gone after this
    // failure as well.
    EXPECT_EQ(ThrownClass([&] { File::WriteAllBytesDurable(P("folder.xml"), B("x")); }), "IOException");
    EXPECT_EQ(ThrownClass([&] { File::WriteAllBytesDurable(P("none/s.xml"), B("x")); }),
              "DirectoryNotFoundException");
    EXPECT_EQ(ThrownClass([&] { File::CopyDurable(P("none.xml"), P("s.xml")); }), "FileNotFoundException");
    EXPECT_EQ(U(File::ReadAllText(P("s.xml"))), "two");
    // The only addition is folder.xml, which the test made itself.
    EXPECT_EQ(Names(m_dir), (std::vector<std::string>{"folder.xml", "s.bak", "s.prev", "s.xml", "s.xml.tmp"}));
}

TEST_F(FileTest, DirectoriesListAndDelete)
{
    // Creates the missing parents a and a/b along the way.
    Directory::CreateDirectory(P("a/b/c"));
    Directory::CreateDirectory(P("a/b/c")); // existing: no error
    EXPECT_TRUE(Directory::Exists(P("a/b/c")));
    File::WriteAllText(P("a/2.txt"), S(""));
    // Written after 2.txt yet expected first below, so the listing has to be sorted by name and
    // not by creation.
    File::WriteAllText(P("a/1.txt"), S(""));
    File::WriteAllText(P("a/3.dat"), S(""));
    auto* files = Directory::GetFiles(P("a"), S("*.txt"));
    ASSERT_EQ(files->Length(), 2);
    EXPECT_EQ(U(files->Data()[0]), m_dir + "/a/1.txt");
    // The default pattern takes all three files, but the subfolder b is not counted as one.
    EXPECT_EQ(Directory::GetFiles(P("a"))->Length(), 3);
    EXPECT_EQ(U(Directory::GetDirectories(P("a"))->Data()[0]), m_dir + "/a/b");
    // A folder with contents needs the recursive flag. This refusal must leave it whole, since it
    // is moved next.
    EXPECT_EQ(ThrownClass([&] { Directory::Delete(P("a")); }), "IOException");
    EXPECT_EQ(ThrownClass([&] { Directory::GetFiles(P("none")); }), "DirectoryNotFoundException");
    Directory::Move(P("a"), P("moved"));
    EXPECT_TRUE(File::Exists(P("moved/1.txt")));
    Directory::Delete(P("moved"), true);
    EXPECT_FALSE(Directory::Exists(P("moved")));
    EXPECT_EQ(ThrownClass([&] { Directory::Delete(P("moved")); }), "DirectoryNotFoundException");
}

TEST(PathOps, Table)
{
    // Expected parts of one path. U prints a null string as "<null>", which lets the table tell no
    // folder at all from an empty one.
    struct Case
    {
        const char* path;
        const char* fileName;
        const char* withoutExt;
        const char* ext;
        const char* dir; // "<null>" for none
    };
    // Only the last dot of the last part starts an extension: "c.tar.gz" splits into "c.tar" and
    // ".gz", while the dot in "/a.d/file" belongs to the folder. A trailing slash leaves an empty
    // file name, and the backslash separates parts as well. The dot of "name." is dropped but
    // gives no extension.
    const Case cases[] = {
        {"/a/b/c.txt", "c.txt", "c", ".txt", "/a/b"},
        {"c.tar.gz", "c.tar.gz", "c.tar", ".gz", ""},
        {"/a/b/", "", "", "", "/a/b"},
        {"/a.d/file", "file", "file", "", "/a.d"},
        {"dir\\name.ext", "name.ext", "name", ".ext", "dir"},
        {"/file", "file", "file", "", "/"},
        {"/", "", "", "", "<null>"},
        {"name.", "name.", "name", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(U(Path::GetFileName(S(c.path))), c.fileName);
        EXPECT_EQ(U(Path::GetFileNameWithoutExtension(S(c.path))), c.withoutExt);
        EXPECT_EQ(U(Path::GetExtension(S(c.path))), c.ext);
        EXPECT_EQ(U(Path::GetDirectoryName(S(c.path))), c.dir);
    }
    EXPECT_EQ(U(Path::Combine(S("a"), S("b"))), "a/b");
    EXPECT_EQ(U(Path::Combine(S("a/"), S("b"))), "a/b");
    // A rooted second part discards the first one entirely.
    EXPECT_EQ(U(Path::Combine(S("a"), S("/abs"))), "/abs");
    EXPECT_EQ(U(Path::Combine(S(""), S("b"))), "b");
    EXPECT_EQ(U(Path::Combine(S("a"), S("b"), S("c.txt"))), "a/b/c.txt");
    EXPECT_EQ(ThrownClass([] { Path::Combine(S("a"), nullptr); }), "ArgumentNullException");
    // The new extension may come with or without its dot, and null removes the old one. In
    // "/x.y/file.txt" the dot of the folder is left alone.
    EXPECT_EQ(U(Path::ChangeExtension(S("/x/file.txt"), S(".bak"))), "/x/file.bak");
    EXPECT_EQ(U(Path::ChangeExtension(S("/x/file"), S("bak"))), "/x/file.bak");
    EXPECT_EQ(U(Path::ChangeExtension(S("/x.y/file.txt"), nullptr)), "/x.y/file");
    EXPECT_TRUE(Path::HasExtension(S("a.b")));
    EXPECT_FALSE(Path::HasExtension(S("a.b/c")));
    // "." is dropped and ".." cancels the b before it, leaving /a/c.
    EXPECT_EQ(U(Path::GetFullPath(S("/a/./b/../c"))), "/a/c");
    EXPECT_EQ(U(Path::GetTempPath()).back(), '/');
}

} // namespace
