#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "frame/files.hpp"
#include "fake_disk.hpp"
#include "signing/set_aside.hpp"

using test_support::fake_disk;

TEST(SetAsideName, NeverOverAnything) {
    const auto taken_of = [](std::set<std::string> names) {
        return [names](const std::string& n) { return names.count(n) > 0; };
    };
    EXPECT_EQ(signing::set_aside_name("out.apk", taken_of({})), "out.apk.previous");
    EXPECT_EQ(signing::set_aside_name("out.apk", taken_of({"out.apk.previous"})), "out.apk.previous-2");
    EXPECT_EQ(signing::set_aside_name("out.apk", taken_of({"out.apk.previous", "out.apk.previous-2"})),
              "out.apk.previous-3");
}

TEST(EarlierOutput, SetAsideTakesAFreeNameAndDropRemovesOnlyTheCopies) {
    fake_disk disk;
    disk.files = {{"out.apk", "old"}, {"out.apk.previous", "older"}};
    signing::earlier_output earlier(disk.steps());
    earlier.set_aside("out.apk");
    EXPECT_EQ(disk.files, (std::map<std::string, std::string>{{"out.apk.previous", "older"},
                                                              {"out.apk.previous-2", "old"}}));
    disk.files["out.apk"] = "signed";
    earlier.drop();
    EXPECT_EQ(disk.files,
              (std::map<std::string, std::string>{{"out.apk", "signed"}, {"out.apk.previous", "older"}}));
}

// A failed signing with a failure injected at each file step in turn, from the set-aside to
// the put-back, both as a failed verdict puts back (an error) and as a signing that ends on an
// error of its own does (the names returned): afterwards every earlier file is at its own
// path as it was, or the message names each path under which one waits.
TEST(EarlierOutput, AFailureAtAnyStepLeavesNothingAsideUnnamed) {
    const std::map<std::string, std::string> before{{"out.apk", "old"}, {"out.apk.idsig", "old sig"}};
    for (bool verdict : {true, false}) {
        for (int fail_at = 0;; ++fail_at) {
            fake_disk disk;
            disk.files = before;
            disk.fail_at = fail_at;
            std::optional<std::string> error;
            try {
                signing::earlier_output earlier(disk.steps());
                earlier.set_aside("out.apk");
                earlier.set_aside("out.apk.idsig");
                disk.files["out.apk"] = "half written";  // what the failed tools left
                if (verdict) {
                    earlier.put_back();
                } else if (const std::string waiting = earlier.put_back_what_can(); !waiting.empty()) {
                    error = "waiting:" + waiting;
                }
            } catch (const frame::file_system_error& e) {
                error = e.what();
            }
            if (disk.calls <= fail_at) {  // nothing failed: the run is through
                EXPECT_EQ(disk.files, before);
                ASSERT_GT(fail_at, 5);
                break;
            }
            for (const auto& [path, content] : before) {
                if (disk.files.count(path) && disk.files[path] == content) continue;
                bool named = false;
                for (const auto& [at, held] : disk.files)
                    if (held == content && error && error->find("\"" + at + "\"") != std::string::npos)
                        named = true;
                EXPECT_TRUE(named) << (verdict ? "verdict" : "abandon") << ", step " << fail_at << ": "
                                   << path << " aside unnamed in: " << error.value_or("(no message)");
            }
        }
    }
}
