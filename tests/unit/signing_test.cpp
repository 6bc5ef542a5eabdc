#include <gtest/gtest.h>

#include "code_pages.hpp"
#include "interpreter_syntax_support.hpp"
#include "frame/quoting.hpp"
#include "signing/paths.hpp"
#include "signing/tool_lines.hpp"

using namespace test_support;

namespace {

// For output_folder, true makes backslash a separator and "D:" a drive; with false only '/'
// separates. The second member decides which bytes form one character.
const signing::path_syntax windows{true, cp936};
const signing::path_syntax posix{false, single_bytes};

// Code page 936 characters whose trail byte is 0x5C, the byte of '\'.
const std::string nori = "\x81\x5C";    // 乗
const std::string makoto = "\xD5\x5C";  // 誠

}  // namespace

TEST(PackageFileName, Table) {
    struct Case {
        std::string package, name;
    } cases[] = {
        {"D:\\apk\\demo.apk", "demo.apk"},
        {"D:/apk/demo.apk", "demo.apk"},
        {"demo.apk", "demo.apk"},
        {"D:demo.apk", "demo.apk"},
        {"apk\\sub/demo.apk", "demo.apk"},
        {"my apps/100% demo!.apk", "100% demo!.apk"},
        {"D:\\apk\\", ""},
        {"apk/", ""},
        {"D:", ""},
        {"", ""},
        {"1:demo.apk", "1:demo.apk"},
        {"D:\\apk\\" + nori + ".apk", nori + ".apk"},
        {"D:\\" + makoto, makoto},
        {nori + "demo.apk", nori + "demo.apk"},
    };
    // A drive prefix needs a letter, so "1:demo.apk" stays whole while "D:demo.apk" loses its
    // first two bytes.
    for (const Case& c : cases) EXPECT_EQ(signing::package_file_name(c.package, cp936), c.name) << c.package;
}

TEST(PackageFileName, SingleByteRulesSeeEveryBackslash) {
    // Without the code page a trail byte 0x5C is a separator: this is why the rule is passed in.
    EXPECT_EQ(signing::package_file_name("D:\\" + makoto + "x.apk", single_bytes), "x.apk");
    EXPECT_EQ(signing::package_file_name("D:\\" + makoto + "x.apk", cp936), makoto + "x.apk");
}

TEST(PackageFileName, Cp936LoneLeadByteLeavesTheSeparator) {
    // 0x81 before '/' or '"' is one byte; before '\' it is the lead byte of 乗.
    EXPECT_EQ(signing::package_file_name("apps\x81/demo.apk", cp936), "demo.apk");
    EXPECT_EQ(signing::package_file_name("D:\\apps" + nori + "demo.apk", cp936), "apps" + nori + "demo.apk");
    EXPECT_EQ(signing::output_folder("out\x81/x.apk", windows), "out\x81");
    EXPECT_EQ(signing::quoted_aligned_copy("align\\\x81\".apk", cp936), "^\"align\\\\\x81\\^\".apk^\"");
}

// The syntax picks only the separator after align; the package is cut at backslashes and drives
// under posix too. Packages with the same file name in different folders therefore share one
// aligned copy.
TEST(AlignedCopy, OneCopyForEveryFormOfThePackagePath) {
    for (std::string package : {"D:\\apk\\demo.apk", "D:/apk/demo.apk", "demo.apk", "D:demo.apk"}) {
        EXPECT_EQ(signing::aligned_copy(package, windows), "align\\demo.apk") << package;
        EXPECT_EQ(signing::aligned_copy(package, posix), "align/demo.apk") << package;
    }
    EXPECT_EQ(signing::aligned_copy("D:\\apk\\", windows), "align\\");
    EXPECT_EQ(signing::aligned_copy("apk/", posix), "align/");
}

// Each path a signing derives, from the two it is given, by the file system's reading of them.
TEST(SigningPaths, DerivedFromThePackageAndTheOutput) {
    struct Case {
        std::string package, output;
        const signing::path_syntax& syntax;
        std::string aligned, folder;
    } cases[] = {
        {"D:\\apk\\demo.apk", "D:\\out\\x.apk", windows, "align\\demo.apk", "D:\\out"},
        {"apk/demo.apk", "out/x.apk", posix, "align/demo.apk", "out"},
        {"demo.apk", "x.apk", posix, "align/demo.apk", ""},
        {"apk/demo.apk", "D:\\x.apk", windows, "align\\demo.apk", "D:\\"},
    };
    for (const Case& c : cases) {
        const frame::value package{c.package, {{1, c.package}}}, output{c.output, {{2, c.output}}};
        const signing::signing_paths paths = signing::derive_paths(package, output, c.syntax);
        EXPECT_EQ(paths.aligned, (frame::value{c.aligned, package.from})) << c.package;
        EXPECT_EQ(paths.output_folder, c.folder) << c.output;
        EXPECT_EQ(paths.written(), (std::vector<std::string>{c.output, c.output + ".idsig"})) << c.output;
    }
}

TEST(OutputFolder, Windows) {
    struct Case {
        std::string output, folder;
    } cases[] = {
        {"Dist\\Signed.apk", "Dist"},
        {"out\\sub\\x.apk", "out\\sub"},
        {"out/new/x.apk", "out/new"},
        {"D:\\apk\\demo-signed.apk", "D:\\apk"},
        {"D:\\x.apk", "D:\\"},
        {"D:/x.apk", "D:/"},
        {"\\x.apk", "\\"},
        {"out\\\\x.apk", "out"},
        {"out\\", "out"},
        {"out\\sub\\", "out\\sub"},
        {"\\\\server\\share\\x.apk", "\\\\server\\share"},
        {"x.apk", ""},
        {"D:x.apk", ""},
        {"", ""},
        {"out\\" + nori + "\\x.apk", "out\\" + nori},
        {"out\\" + makoto + "x.apk", "out"},
        {nori + "x.apk", ""},
    };
    // A root keeps its separator, because "D:" alone would mean the current folder of that drive.
    // Elsewhere the whole run of separators goes: "out\\x.apk" gives "out".
    for (const Case& c : cases) EXPECT_EQ(signing::output_folder(c.output, windows), c.folder) << c.output;
}

TEST(OutputFolder, Posix) {
    struct Case {
        std::string output, folder;
    } cases[] = {
        {"Dist/Signed.apk", "Dist"},
        {"out/new/x.apk", "out/new"},
        {"/x.apk", "/"},
        {"/tmp/x.apk", "/tmp"},
        {"out//x.apk", "out"},
        {"out/", "out"},
        {"D:/x.apk", "D:"},
        {"out\\new\\x.apk", ""},  // a backslash is part of a name here
        {"x.apk", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(signing::output_folder(c.output, posix), c.folder) << c.output;
}

TEST(QuotedAlignedCopy, Table) {
    struct Case {
        std::string path, text;
    } cases[] = {
        {"align\\demo.apk", "\"align\\\\demo.apk\""},
        {"align/demo.apk", "\"align/demo.apk\""},
        {"align\\my demo&(1).apk", "\"align\\\\my demo&(1).apk\""},
        {"align/say\"hi\".apk", "^\"align/say\\^\"hi\\^\".apk^\""},
        {"align\\100%.apk", "^\"align\\\\100^%.apk^\""},
        {"align/hi!.apk", "^\"align/hi^!.apk^\""},
        {"align\\", "\"align\\\\\""},
        {"align\\" + nori + ".apk", "\"align\\\\" + nori + ".apk\""},
        {"align\\" + makoto + "%.apk", "^\"align\\\\" + makoto + "^%.apk^\""},
    };
    for (const Case& c : cases) EXPECT_EQ(signing::quoted_aligned_copy(c.path, cp936), c.text) << c.path;
}

TEST(QuotedAlignedCopy, ToolReceivesThePathWithItsBackslashesDoubled) {
    for (std::string path : {"align/demo.apk", "align/my demo&x.apk", "align/say\"hi\".apk",
                             "align/100%!^.apk", "align\\demo.apk"}) {
        std::string doubled;
        for (char c : path) doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
        EXPECT_EQ(arguments_of_line("tool " + signing::quoted_aligned_copy(path, single_bytes)),
                  (std::vector<std::string>{"tool", doubled}))
            << path;
    }
}

namespace {

// The text of a line composed of these values, as none of the program's arguments.
std::string align_line(const std::string& package, const std::string& aligned) {
    return signing::align_command(frame::value{package}, frame::value{aligned}, cp936).text();
}

std::string sign_line(const std::string& output, const std::string& aligned) {
    return signing::sign_command(frame::value{output}, frame::value{aligned}, cp936).text();
}

}  // namespace

TEST(CommandLines, WorkedExample) {
    EXPECT_EQ(align_line("D:\\apk\\demo.apk", "align\\demo.apk"),
              "zipalign -p -v 4 D:\\apk\\demo.apk \"align\\\\demo.apk\"");
    EXPECT_EQ(sign_line("Dist\\Signed.apk", "align\\demo.apk"),
              "java -jar apksigner.jar sign --key testkey.pk8 --cert testkey.x509.pem "
              "--out Dist\\Signed.apk \"align\\\\demo.apk\"");
}

TEST(CommandLines, PathsAreValues) {
    EXPECT_EQ(align_line("my apps\\a&b.apk", "align\\a&b.apk"),
              "zipalign -p -v 4 \"my apps\\a&b.apk\" \"align\\\\a&b.apk\"");
    EXPECT_EQ(sign_line("out\\100%.apk", "align\\demo.apk"),
              "java -jar apksigner.jar sign --key testkey.pk8 --cert testkey.x509.pem "
              "--out ^\"out\\100^%.apk^\" \"align\\\\demo.apk\"");
    EXPECT_THROW(align_line("a\nb.apk", "align\\b.apk"), frame::value_error);
}

// What a line too long for the interpreter may name: the align line carries the package path
// (the aligned copy is made of it), the sign line the package and the output path.
TEST(CommandLines, CarryThePathsTheyAreMadeOf) {
    const auto positions = [](const frame::command_line& line) {
        std::vector<std::size_t> carried;
        for (const frame::argument& a : line.carries()) carried.push_back(a.position);
        return carried;
    };
    const frame::value package{"D:\\apk\\demo.apk", {{1, "D:\\apk\\demo.apk"}}};
    const frame::value output{"out.apk", {{2, "out.apk"}}};
    const signing::tool_lines quillmark =
        signing::compose_tool_lines(signing::derive_paths(package, output), {});
    EXPECT_EQ(positions(quillmark.align), (std::vector<std::size_t>{1}));
    EXPECT_EQ(positions(quillmark.sign), (std::vector<std::size_t>{1, 2}));
    // quillpush signs argument 2 into its own scratch file.
    const frame::value second{"demo.apk", {{2, "demo.apk"}}};
    const signing::tool_lines quillpush =
        signing::compose_tool_lines(signing::derive_paths(second, frame::value{"Dist/Signed.apk"}), {});
    EXPECT_EQ(positions(quillpush.align), (std::vector<std::size_t>{2}));
    EXPECT_EQ(positions(quillpush.sign), (std::vector<std::size_t>{2}));
}
