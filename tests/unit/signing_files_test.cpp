#include <gtest/gtest.h>

#include <set>

#include "code_pages.hpp"
#include "signing/tool_lines.hpp"
#include "signing/signing_files.hpp"

using namespace test_support;

namespace {

const signing::path_syntax windows{true, cp936};
const signing::path_syntax posix{false, single_bytes};

signing::signing_files found(const signing::second_place& place, std::set<std::string> files,
                             const signing::path_syntax& syntax) {
    return signing::find_signing_files(
        place, [&](const std::string& path) { return files.count(path) > 0; }, syntax);
}

}  // namespace

TEST(ConfigurationFolder, ThePackagesForRootAndUsrTheirOwnForAnyOtherPrefix) {
    for (auto [prefix, folder] : {std::pair{"/usr", "/etc/android-console-suite"},
                                  {"/usr/", "/etc/android-console-suite"},
                                  {"/", "/etc/android-console-suite"},
                                  {"/usr/local", "/usr/local/etc/android-console-suite"},
                                  {"/home/me/.local/", "/home/me/.local/etc/android-console-suite"},
                                  {"/opt/a b", "/opt/a b/etc/android-console-suite"}})
        EXPECT_EQ(signing::configuration_folder(prefix), folder) << prefix;
}

// The program's folder joined with the names: a trail byte 0x5C at its end is no separator,
// a root's own backslash is one. The line gets each path quoted as a value.
TEST(SigningFiles, WindowsPathsAreJoinedByCharacterAndQuotedAsValues) {
    const std::string makoto = "\xD5\x5C";  // 誠, whose trail byte is '\'
    struct Case {
        std::string folder, joined, line;  // joined: the folder with its separator as the files have it
    } cases[] = {
        {"D:\\tools", "D:\\tools\\", "D:\\tools\\"},
        {"D:\\", "D:\\", "D:\\"},
        {"D:\\" + makoto, "D:\\" + makoto + "\\", "D:\\" + makoto + "\\"},
        {"D:\\my tools", "D:\\my tools\\", "\"D:\\my tools\\"},
    };
    for (const Case& c : cases) {
        const std::string close = c.line.front() == '"' ? "\"" : "";
        const signing::second_place place{c.joined + "apksigner.jar", c.folder, ""};
        const signing::signing_files files = found(
            place, {c.joined + "apksigner.jar", c.joined + "testkey.pk8", c.joined + "testkey.x509.pem"},
            windows);
        EXPECT_EQ(files.jar, c.line + "apksigner.jar" + close) << c.folder;
        EXPECT_EQ(files.key, c.line + "testkey.pk8" + close) << c.folder;
        EXPECT_EQ(files.cert, c.line + "testkey.x509.pem" + close) << c.folder;
        EXPECT_TRUE(files.key_found);
    }
}

TEST(SigningFiles, TheKeyPairComesFromOnePlace) {
    const signing::second_place place{"/usr/share/java/apksigner.jar", "/etc/k", ""};
    const auto none = found(place, {"testkey.pk8", "/etc/k/testkey.x509.pem"}, posix);
    EXPECT_EQ(std::tie(none.key, none.cert, none.key_found),
              std::make_tuple(std::string("testkey.pk8"), std::string("testkey.x509.pem"), false));
    const auto there = found(place, {"testkey.pk8", "/etc/k/testkey.pk8", "/etc/k/testkey.x509.pem"}, posix);
    EXPECT_EQ(
        std::tie(there.key, there.cert, there.key_found),
        std::make_tuple(std::string("/etc/k/testkey.pk8"), std::string("/etc/k/testkey.x509.pem"), true));
    // Without a second place only the current directory counts.
    EXPECT_FALSE(found({}, {"testkey.pk8", "/testkey.x509.pem"}, posix).key_found);
}

TEST(CommandLines, TheSignLineCarriesTheFilesItIsGiven) {
    signing::signing_files files;
    files.jar = "\"D:\\my tools\\apksigner.jar\"";
    files.key = "D:\\k\\testkey.pk8";
    files.cert = "D:\\k\\testkey.x509.pem";
    const frame::value output{"out.apk"}, aligned{"align\\demo.apk"};
    EXPECT_EQ(signing::sign_command(output, aligned, cp936, files).text(),
              "java -jar \"D:\\my tools\\apksigner.jar\" sign --key D:\\k\\testkey.pk8 --cert "
              "D:\\k\\testkey.x509.pem "
              "--out out.apk \"align\\\\demo.apk\"");
}
