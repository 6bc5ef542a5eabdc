#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "signing/path_syntax.hpp"

// Where a signing run finds apksigner.jar and the test key pair: the current directory first,
// and only where it lacks them, one more place that the installation gives.
namespace signing {

// The place after the current directory: on Windows the running program's folder; elsewhere
// the system's apksigner.jar (fixed at configure time) and the configuration folder of the
// prefix the program is installed under.
struct second_place {
    std::string jar;         // path of apksigner.jar
    std::string key_folder;  // folder of testkey.pk8 and testkey.x509.pem
    std::string make_key;    // a command line that makes a key pair
};

second_place installed_place();

// The configuration folder of an installation prefix: /etc/android-console-suite for / and
// /usr (the package's), <prefix>/etc/android-console-suite for any other.
std::string configuration_folder(std::string_view prefix);

// What the sign line carries for the jar and the two key files: the bare names where the
// current directory holds them (the line as ever), else the second place's paths, quoted as
// values, where it holds them, else the bare names again, for the tools to report. The key
// files come from one place, never one from each.
struct signing_files {
    std::string jar = "apksigner.jar";
    std::string key = "testkey.pk8";
    std::string cert = "testkey.x509.pem";
    bool key_found = true;
};

using file_test = std::function<bool(const std::string& path)>;
signing_files find_signing_files(const second_place& place, const file_test& is_file,
                                 const path_syntax& syntax);
// This machine's, for this run.
signing_files find_signing_files();

// The line on the error stream before a signing that finds no key pair in either place.
std::string missing_key_line(const second_place& place);

}  // namespace signing
