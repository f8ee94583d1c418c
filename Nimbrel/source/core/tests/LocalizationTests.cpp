/*
 * Tests the parser for strings files, the mapping between server and bundle language names, the
 * look-up of localized texts, and two file helpers. The look-up test builds a small bundle in a
 * temporary directory and points the process-wide bundle root at it. It also replaces the device
 * profile for a while, and puts both back at its end.
 */
#include "Nimbrel/source/core/DefaultPaths.h"
#include "Nimbrel/source/core/Localization.h"
#include "Vortel/modules/io/FileSystem.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "platform/appkit/UIKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{

TEST(StringsFile, EntriesCommentsAndEscapes)
{
    // The text opens with a UTF-8 byte order mark, which must not end up in the first key. \U
    // takes four hex digits, so \U00E1 becomes the two UTF-8 bytes C3 A1. Four entries give three
    // keys, because the second "k" replaces the first.
    const auto entries = hxn::parseStringsFile("\xEF\xBB\xBF/* header */\n"
                                               "\"hello\" = \"Ol\\U00E1\";  // trailing\n"
                                               "\"quote\"=\"a \\\"b\\\" \\\\ c\\n\";\n"
                                               "\"k\" = \"first\";\n\"k\" = \"second\";\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at("hello"), "Ol\xC3\xA1");
    EXPECT_EQ(entries.at("quote"), "a \"b\" \\ c\n");
    EXPECT_EQ(entries.at("k"), "second");
    // Malformed text keeps what came before it.
    EXPECT_EQ(hxn::parseStringsFile("\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";").size(), 1u);
    // An unclosed comment, or a \U escape with two digits instead of four, ends the parsing with
    // nothing kept.
    EXPECT_TRUE(hxn::parseStringsFile("/* open").empty());
    EXPECT_TRUE(hxn::parseStringsFile("\"a\" = \"\\U12\";").empty());
    EXPECT_TRUE(hxn::parseStringsFile("").empty());
}

TEST(Localization, LanguageNamesAndBundleLookUp)
{
    for (const auto& [server, bundle] : {std::pair<const char*, const char*>{"pt_BR", "pt"},
                                         {"zh_CN", "zh-Hans"},
                                         {"zh_TW", "zh-Hant"},
                                         {"en", "en"}})
    {
        EXPECT_EQ(hxn::bundleLanguageOf(server), bundle);
        EXPECT_EQ(hxn::serverLanguageOf(bundle), server);
    }

    // A writable array, because mkdtemp puts the chosen name in place of the X's.
    char pattern[] = "/tmp/localization-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const std::string savedBundle = io::getBundleRoot();
    io::setBundleRoot(root);
    ASSERT_EQ(std::system(("mkdir -p '" + root + "/plimbdata/zh-Hans.lproj'").c_str()), 0);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // language is set.
    std::ofstream(root + "/plimbdata/zh-Hans.lproj/Localizable.strings") << "\"ok\" = \"\\U597D\";\n";

    hxn::setLocalizationLanguage("zh_CN");
    EXPECT_EQ(hxn::getLocalizationLanguage(), "zh_CN");
    // The server name zh_CN finds the zh-Hans folder through the mapping above, and \U597D comes
    // back as three UTF-8 bytes.
    EXPECT_EQ(hxn::localizedString("ok", "OK"), "\xE5\xA5\xBD");
    EXPECT_EQ(hxn::localizedString("missing", "fallback"), "fallback");
    // No bundle for the language: every look-up gives its default.
    hxn::setLocalizationLanguage("pt_BR");
    EXPECT_EQ(hxn::getLocalizationLanguage(), "pt_BR");
    EXPECT_EQ(hxn::localizedString("ok", "OK"), "OK");

    // "auto" takes the device's first preferred language.
    ak::DeviceProfile profile = ak::Device::Current().Profile();
    const ak::DeviceProfile savedProfile = profile;
    profile.languages = {"zh-Hant", "en"};
    ak::Device::Current().SetProfile(profile);
    hxn::setLocalizationLanguage("auto");
    // The device gives the bundle form zh-Hant, but the language is reported in the server form;
    // the second entry, "en", plays no part.
    EXPECT_EQ(hxn::getLocalizationLanguage(), "zh_TW");
    ak::Device::Current().SetProfile(savedProfile);

    io::setBundleRoot(savedBundle);
    ASSERT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
}

TEST(Localization, SuffixAndBackupMark)
{
    EXPECT_TRUE(hxn::endsWith("a.part", ".part"));
    EXPECT_TRUE(hxn::endsWith(".part", ".part"));
    EXPECT_FALSE(hxn::endsWith("a.part.x", ".part"));
    // The comparison is case-sensitive.
    EXPECT_FALSE(hxn::endsWith("a.PART", ".part"));
    // A text shorter than the suffix cannot end with it.
    EXPECT_FALSE(hxn::endsWith("rt", ".part"));

    const std::string documents = hxn::platform::documentsDirectory();
    ASSERT_FALSE(documents.empty());
    // The directory may not exist yet where the tests run, and the stream below would not create
    // it.
    ASSERT_EQ(std::system(("mkdir -p '" + documents + "'").c_str()), 0);
    const std::string name = "backup-mark-test.bin";
    std::ofstream(documents + "/" + name) << "x";
    ASSERT_TRUE(io::BasicFileSystem::exists(documents + "/" + name)) << documents;
    EXPECT_FALSE(io::getExcludeFromBackupFlag(documents + "/" + name));
    // Takes a name relative to the documents directory, not a full path.
    hxn::excludeDocumentFromBackup(name);
    EXPECT_TRUE(io::getExcludeFromBackupFlag(documents + "/" + name));
    std::remove((documents + "/" + name).c_str());
    hxn::excludeDocumentFromBackup("no-such-file.bin"); // returns normally
}

} // namespace
