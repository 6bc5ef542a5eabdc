#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/files.hpp"
#include "signing/file_steps.hpp"

// An earlier output set aside while the tools run, so that a signing never costs the user
// the file they had.
namespace signing {

// The error with the names under which earlier files still wait (" \"out.apk.previous\""), if any.
frame::file_system_error naming_where_they_wait(const frame::file_system_error& error,
                                                const std::string& waiting);

// path.previous, or path.previous-2 and on when that name is taken: never over anything,
// such as a copy that a run which did not end left behind.
std::string set_aside_name(const std::string& path, const std::function<bool(const std::string&)>& taken);

// The output path and its .idsig while the tools run. apksigner truncates an earlier file
// before it writes, so whatever is there is renamed to a fresh name in the same folder
// first: after a success the copies are deleted, after a failure what the run left is
// removed and the copies are renamed back. At every moment each earlier file is either at
// its own path or at its copy's name.
class earlier_output {
public:
    explicit earlier_output(file_steps steps) : steps_(std::move(steps)) {}

    // Sets aside what is at path. Throws frame::file_system_error after putting back
    // everything it had set aside.
    void set_aside(const std::string& path);

    // After a success: removes every copy; the first that cannot be removed is the error.
    void drop();

    // After a failure: the earlier entries as they were, or nothing where nothing was.
    // Each entry is tried even when one fails; the first error is the one reported, with
    // the names under which earlier files still wait.
    void put_back();

    // The same, for a signing that ends on an error of its own: returns the names under
    // which earlier files still wait (" \"out.apk.previous\""), empty when all are back, and
    // the first error in first where it is given.
    std::string put_back_what_can(std::optional<frame::file_system_error>* first = nullptr);

private:
    struct entry {
        std::string path;
        std::string copy;  // empty when nothing was there
        bool folder;       // a folder there is not the sign tool's to replace, nor ours to move
    };

    // Puts back what it can; the first error and the names under which earlier files wait.
    std::string put_back_each(std::optional<frame::file_system_error>& first);

    file_steps steps_;
    std::vector<entry> entries_;
};

}  // namespace signing
