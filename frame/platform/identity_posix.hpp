#pragma once

#include <sys/stat.h>

#include "frame/platform/identity.hpp"

// Shared by the POSIX halves of identity and lock.
namespace frame::platform {

inline file_identity identity_from(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace frame::platform
