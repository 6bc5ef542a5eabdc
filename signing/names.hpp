#pragma once

#include <string>
#include <string_view>

#include "frame/platform/paths.hpp"

// The names of the scratch folders and the signed package, relative to the current directory.
namespace signing {

// Receives the aligned copy; removed after a success.
inline constexpr std::string_view align_folder = "align";
// Created when missing, never removed.
inline constexpr std::string_view dist_folder = "Dist";

// quillpush's fixed output: Dist, the platform's separator, Signed.apk.
inline std::string signed_package() {
    return std::string(dist_folder) + frame::platform::path_separator + "Signed.apk";
}

}  // namespace signing
