#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

// How every program starts, reads its arguments and ends.
namespace frame {

// A folder or file operation that failed: the operation's name, the path, the system's message.
class file_system_error : public std::runtime_error {
public:
    file_system_error(std::string_view operation, std::string_view path, std::error_code code);
};

// The program's arguments; argument 1 is the first after the program name.
class arguments {
public:
    arguments(int argc, char** argv);
    std::size_t count() const { return count_; }
    // Throws when the argument was not given or cannot reach a tool (CR or LF).
    std::string operator[](std::size_t position) const;

private:
    std::size_t count_;
    char** argv_;
};

struct program_shape {
    bool banners = false;      // the shared opening and closing banners
    bool pause = false;        // the closing pause
    std::string_view usage;    // the usage line for too few arguments
};

// Runs the body between the shared opening and ending; returns the exit status:
// 0 at the end of a run, 2 for too few or unusable arguments, 1 for a file-system error.
int run_program(const program_shape& shape, int argc, char** argv,
                const std::function<void(const arguments&)>& body);

}  // namespace frame
