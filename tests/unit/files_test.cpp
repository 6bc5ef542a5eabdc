#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <system_error>

#include "frame/files.hpp"
#include "frame/platform/code_page.hpp"

namespace fs = std::filesystem;

namespace {

// Each test in a folder of its own, which is the current directory while it runs: the programs
// get paths relative to theirs.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder_ = fs::temp_directory_path() /
                  ("suite-files-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directory(folder_);
        earlier_ = fs::current_path();
        fs::current_path(folder_);
    }

    void TearDown() override {
        fs::current_path(earlier_);
        fs::remove_all(folder_);
    }

    // A file with some text, its folders made first.
    static void make_file(const std::string& path, const std::string& text = "x") {
        fs::create_directories(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    static std::string text_of(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A link that leads to itself: every step that follows it fails with ELOOP.
    static void make_loop(const std::string& path) { fs::create_symlink(path, path); }

private:
    fs::path folder_, earlier_;
};

// What a failed step says: the operation, the path(s) as given, the system's message.
std::string message(const std::string& operation, const std::string& path, std::errc code) {
    return "文件系统错误: " + operation + " \"" + path +
           "\": " + frame::platform::error_message(std::make_error_code(code));
}

std::string message(const std::string& operation, const std::string& from, const std::string& to,
                    std::errc code) {
    return "文件系统错误: " + operation + " \"" + from + "\" \"" + to +
           "\": " + frame::platform::error_message(std::make_error_code(code));
}

std::string error_of(const std::function<void()>& step) {
    try {
        step();
    } catch (const frame::file_system_error& e) {
        return e.what();
    }
    return "no error";
}

const std::string too_long_name(300, 'n');

}  // namespace

TEST_F(Files, PathExistsFollowsLinksAndTakesWhatCannotBeThereForAbsent) {
    make_file("file");
    fs::create_directory("folder");
    fs::create_symlink("file", "link");
    fs::create_symlink("nowhere", "dangling");
    const struct {
        std::string path;
        bool found;
    } cases[] = {
        {"file", true},    {"folder", true},      {"link", true},         {"dangling", false},
        {"absent", false}, {"file/below", false}, {too_long_name, false},
    };
    for (const auto& c : cases) EXPECT_EQ(frame::path_exists(c.path), c.found) << c.path;
}

TEST_F(Files, EntryExistsSeesTheLinkItself) {
    make_file("file");
    fs::create_symlink("nowhere", "dangling");
    make_loop("loop");
    const struct {
        std::string path;
        bool found;
    } cases[] = {
        {"file", true},    {"dangling", true},    {"loop", true},
        {"absent", false}, {"file/below", false}, {too_long_name, false},
    };
    for (const auto& c : cases) EXPECT_EQ(frame::entry_exists(c.path), c.found) << c.path;
}

TEST_F(Files, IsFolderCountsWhatCannotBeReadAsNone) {
    make_file("file");
    fs::create_directory("folder");
    fs::create_directory_symlink("folder", "to folder");
    fs::create_symlink("nowhere", "dangling");
    make_loop("loop");
    const struct {
        std::string path;
        bool folder;
    } cases[] = {
        {"folder", true},    {"to folder", true}, {"folder/", true}, {"file", false},
        {"dangling", false}, {"loop", false},     {"absent", false}, {"loop/below", false},
    };
    for (const auto& c : cases) EXPECT_EQ(frame::is_folder(c.path), c.folder) << c.path;
}

TEST_F(Files, RemoveFileRemovesTheFileOrTheLinkAndMissesNothingThatIsAbsent) {
    make_file("file");
    make_file("target", "kept");
    fs::create_symlink("target", "link");
    frame::remove_file("file");
    frame::remove_file("link");
    EXPECT_FALSE(fs::exists("file"));
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status("link")));
    EXPECT_EQ(text_of("target"), "kept");
    for (const std::string& absent : {std::string("absent"), std::string("target/below"), too_long_name})
        EXPECT_EQ(error_of([&] { frame::remove_file(absent); }), "no error") << absent;
}

TEST_F(Files, CreateFolderMakesTheMissingParentsAndTakesAFolderThatIsThere) {
    frame::create_folder("out/new/deep");
    EXPECT_TRUE(fs::is_directory("out/new/deep"));
    make_file("out/new/deep/kept");
    frame::create_folder("out/new/deep");
    EXPECT_EQ(text_of("out/new/deep/kept"), "x");
}

TEST_F(Files, RemoveTreeRemovesEverythingBelowButNotWhatALinkLeadsTo) {
    make_file("align/old.txt");
    make_file("align/sub/deep.txt");
    make_file("elsewhere/kept.txt", "kept");
    fs::create_directory_symlink("../elsewhere", "align/link");
    frame::remove_tree("align");
    EXPECT_FALSE(fs::exists(fs::symlink_status("align")));
    EXPECT_EQ(text_of("elsewhere/kept.txt"), "kept");
    EXPECT_EQ(error_of([] { frame::remove_tree("absent"); }), "no error");
}

TEST_F(Files, RenameEntryReplacesWhatIsAtTheNewName) {
    make_file("out.apk", "signed earlier");
    make_file("out.apk.previous", "older");
    frame::rename_entry("out.apk", "out.apk.previous");
    EXPECT_FALSE(fs::exists("out.apk"));
    EXPECT_EQ(text_of("out.apk.previous"), "signed earlier");
}

// Each step's error names the operation, its path (or both paths) and the system's error, and
// leaves what was there.
TEST_F(Files, EachStepNamesItsError) {
    make_loop("loop");
    make_file("Dist/Signed.apk/keep");
    make_file("align", "a file of the user");
    make_file("out.apk", "signed earlier");
    make_file("busy/kept");
    const auto loops = std::errc::too_many_symbolic_link_levels;
    const struct {
        std::function<void()> step;
        std::string said;
    } cases[] = {
        {[] { frame::path_exists("loop"); }, message("exists", "loop", loops)},
        {[] { frame::entry_exists("loop/below"); }, message("exists", "loop/below", loops)},
        {[] { frame::remove_file("Dist/Signed.apk"); },
         message("remove", "Dist/Signed.apk", std::errc::directory_not_empty)},
        {[] { frame::create_folder("align"); },
         message("create_directories", "align", std::errc::not_a_directory)},
        {[] { frame::create_folder("align/sub"); },
         message("create_directories", "align/sub", std::errc::not_a_directory)},
        {[] { frame::remove_tree("loop/below"); }, message("remove_all", "loop/below", loops)},
        {[] { frame::rename_entry("absent.apk", "out.apk"); },
         message("rename", "absent.apk", "out.apk", std::errc::no_such_file_or_directory)},
        {[] { frame::rename_entry("out.apk", "busy"); },
         message("rename", "out.apk", "busy", std::errc::is_a_directory)},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.step), c.said);
    EXPECT_EQ(text_of("Dist/Signed.apk/keep"), "x");
    EXPECT_EQ(text_of("align"), "a file of the user");
    EXPECT_EQ(text_of("out.apk"), "signed earlier");
}

TEST_F(Files, FileSystemErrorTakesANoteAfterTheMessage) {
    const frame::file_system_error error("remove", "out.apk",
                                         std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(
        std::string(frame::file_system_error(error, "；签名前的文件在 \"out.apk.previous\"").what()),
        message("remove", "out.apk", std::errc::permission_denied) + "；签名前的文件在 \"out.apk.previous\"");
}

TEST_F(Files, LiesInsideResolvesBothPaths) {
    make_file("align/demo.apk");
    fs::create_directory_symlink("align", "to align");
    fs::create_directory("alignment");
    make_loop("loop");
    const std::string here = fs::current_path().string();
    const struct {
        std::string path, folder;
        bool inside;
    } cases[] = {
        {"align/demo.apk", "align", true},
        {"align", "align", true},
        {"align/new/x.apk", "align", true},  // nothing there yet
        {"./align/sub/../x.apk", "align", true},
        {"align/x.apk", "out/../align", true},
        {here + "/align/x.apk", "align", true},
        {"to align/x.apk", "align", true},  // through a link
        {"align/x.apk", "to align", true},
        {"loop/x.apk", "align", true},  // cannot be resolved: counts as inside
        {"alignment/x.apk", "align", false},
        {"align/../x.apk", "align", false},
        {"x.apk", "align", false},
        {".", "align", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame::lies_inside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST_F(Files, SameFileIsOneFileOnDiskOrOneResolvedPath) {
    make_file("demo.apk");
    make_file("other.apk");
    fs::create_hard_link("demo.apk", "hard.apk");
    fs::create_symlink("demo.apk", "link.apk");
    fs::create_directory("apks");
    fs::create_directory_symlink("apks", "to apks");
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {"demo.apk", "demo.apk", true},
        {"demo.apk", "./demo.apk", true},
        {"hard.apk", "demo.apk", true},
        {"link.apk", "demo.apk", true},
        {"demo.apk", "other.apk", false},
        {"demo.apk", "absent.apk", false},
        // Nothing there, in a folder that is: one name in one folder.
        {"out.apk", "./out.apk", true},
        {"apks/../out.apk", "out.apk", true},
        {"to apks/out.apk", "apks/out.apk", true},
        {"out.apk", "apks/out.apk", false},
        {"out.apk", "out.apk.idsig", false},
        // Nor the folder: the resolved paths decide.
        {"Dist/Signed.apk", "Dist//Signed.apk", true},
        {"apks/../Dist/Signed.apk", "Dist/Signed.apk", true},
        {"Dist/Signed.apk.idsig", "Dist/Signed.apk", false},
        // One lies under the other: a path below the file, or the folder above it.
        {"Dist/Signed.apk/x.apk", "Dist/Signed.apk", false},
        {"Dist/Signed.apk", "Dist/Signed.apk/x.apk", false},
        {"Dist", "Dist/Signed.apk", false},
    };
    for (const auto& c : cases) EXPECT_EQ(frame::same_file(c.a, c.b), c.same) << c.a << " and " << c.b;
}

TEST_F(Files, SameFileWithOnePathUnderTheOtherWhenBothAreThere) {
    make_file("Dist/Signed.apk/x.apk");
    EXPECT_FALSE(frame::same_file("Dist/Signed.apk/x.apk", "Dist/Signed.apk"));
    EXPECT_FALSE(frame::same_file("Dist/Signed.apk", "Dist/Signed.apk/x.apk"));
}
