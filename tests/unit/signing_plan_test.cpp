#include <gtest/gtest.h>

#include <csignal>

#include <map>
#include <optional>
#include <string>

#include "fake_disk.hpp"
#include "frame/plan.hpp"
#include "signing/signing.hpp"

using test_support::fake_disk;

namespace {

// zipalign and apksigner on the fake disk: the aligned copy from the package, then the output
// and its .idsig from the aligned copy.
frame::plan::line_runner tools_on(fake_disk& disk) {
    return [&disk](const std::string& line) {
        if (line.starts_with("zipalign")) {
            if (disk.files.count("align/demo.apk") || !disk.files.count("demo.apk")) return 1;
            disk.files["align/demo.apk"] = disk.files["demo.apk"];
            return 0;
        }
        if (!disk.files.count("align/demo.apk")) return 1;
        disk.files["out.apk"] = "signed " + disk.files["align/demo.apk"];
        disk.files["out.apk.idsig"] = "v4";
        return 0;
    };
}

}  // namespace

// The whole signing with a failure at each of its file steps in turn: afterwards every earlier
// file is back at its own path as it was, or the error names each path under which one waits;
// with no failure the package is signed and nothing is left aside.
TEST(SigningPlan, AFailureAtAnyFileStepLeavesNothingAsideUnnamed) {
    const std::map<std::string, std::string> earlier{{"out.apk", "old"}, {"out.apk.idsig", "old v4"}};
    for (int fail_at = 0;; ++fail_at) {
        fake_disk disk;
        disk.files = earlier;
        disk.files["demo.apk"] = "package";
        disk.fail_at = fail_at;
        frame::plan plan;
        signing::sign_package(plan, signing::derive_paths(frame::value{"demo.apk"}, frame::value{"out.apk"}),
                              disk.steps());
        std::optional<std::string> error;
        try {
            plan.carry_out(tools_on(disk));
        } catch (const frame::file_system_error& e) {
            error = e.what();
        }
        if (disk.calls <= fail_at) {
            EXPECT_FALSE(error) << *error;
            EXPECT_EQ(disk.files,
                      (std::map<std::string, std::string>{
                          {"demo.apk", "package"}, {"out.apk", "signed package"}, {"out.apk.idsig", "v4"}}));
            ASSERT_GT(fail_at, 10) << "the signing took fewer file steps than it has";
            break;
        }
        ASSERT_TRUE(error) << "step " << fail_at << " failed unreported";
        if (disk.files["out.apk"] == "signed package") {
            // Signed: the earlier files are superseded, and a copy left of one is named.
            for (const auto& [at, held] : disk.files) {
                if (at.find(".previous") == std::string::npos) continue;
                EXPECT_NE(error->find("\"" + at + "\""), std::string::npos)
                    << "step " << fail_at << ": " << *error;
            }
            continue;
        }
        for (const auto& [path, content] : earlier) {
            if (disk.files.count(path) && disk.files[path] == content) continue;
            bool named = false;
            for (const auto& [at, held] : disk.files)
                if (held == content && error->find("\"" + at + "\"") != std::string::npos) named = true;
            EXPECT_TRUE(named) << "step " << fail_at << ": " << path << " aside unnamed in: " << *error;
        }
    }
}

// A signal held while the earlier files are aside, then an error: the files come back, and the
// run ends by the signal with the error said, not with the error's status.
TEST(SigningPlan, ASignalHeldThenAnErrorEndsTheRunByTheSignal) {
    fake_disk disk;
    disk.files = {{"demo.apk", "package"}, {"out.apk", "old"}};
    signing::file_steps steps = disk.steps();
    steps.rename = [](const std::string& from, const std::string& to) {
        std::raise(SIGTERM);
        throw frame::file_system_error("rename", from, to,
                                       std::make_error_code(std::errc::device_or_resource_busy));
    };
    frame::plan plan;
    signing::sign_package(plan, signing::derive_paths(frame::value{"demo.apk"}, frame::value{"out.apk"}),
                          steps);
    try {
        plan.carry_out(tools_on(disk));
        ADD_FAILURE() << "the run went on";
    } catch (const frame::interrupted& e) {
        EXPECT_EQ(e.signal_number, SIGTERM);
        EXPECT_NE(e.error.find("rename \"out.apk\" \"out.apk.previous\""), std::string::npos) << e.error;
    } catch (const frame::file_system_error& e) {
        ADD_FAILURE() << "the signal was lost: " << e.what();
    }
    EXPECT_EQ(disk.files, (std::map<std::string, std::string>{{"demo.apk", "package"}, {"out.apk", "old"}}));
}
