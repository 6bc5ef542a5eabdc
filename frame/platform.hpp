#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// The one place that knows which platform the suite runs on.
namespace frame::platform {

#ifdef _WIN32
inline constexpr char path_separator = '\\';
// Windows' interpreter expands %NAME% before it looks at carets (and Wine's even expands
// ^%NAME^%). Before each '%' goes "%%cd:~,": the first '%' names no variable and stays,
// "%cd:~,%" is an empty substring of %cd% (command extensions are on by default), and what
// an expansion yields is not expanded again, so a lone '%' remains and no name is read.
inline constexpr std::string_view escaped_percent = "%%cd:~,%";
// A file that the current directory lacks is looked for next beside the running program, so
// that a package dropped onto a program in Explorer is signed.
inline constexpr bool files_beside_program = true;
#else
inline constexpr char path_separator = '/';
// The stand-in interpreter expands no variables: a caret is enough.
inline constexpr std::string_view escaped_percent = "^%";
// Elsewhere the installation's own places come next (the system's jar, the prefix's key).
inline constexpr bool files_beside_program = false;
#endif

#ifdef _WIN32
// What Windows users type for a program's help, besides --help.
inline constexpr std::string_view help_switch = "/?";
#else
inline constexpr std::string_view help_switch = "--help";
#endif

// Where a program's full description is: its man page, or the read-me beside the programs.
std::string manual_hint(std::string_view program);

// Runs a command line through the command interpreter and waits for it; returns its status.
// Ctrl+C and Ctrl+Break while it runs end the tool, not the program; on POSIX the terminal
// mode of standard input is as before each tool when the next step comes.
int run_command_line(const std::string& line);

enum class stream { out, err };

// All console text goes through these two: text is held until the flush. A Windows console
// gets it as UTF-16 converted from the ANSI code page (the C runtime's write path shows code
// page 936 bytes as Latin-1 under Wine, and wrongly on any console set to another code page);
// a file or a pipe gets the C runtime's bytes.
void write_text(stream to, std::string_view text);
void flush_text(stream to);

// The system's message for an error, in the narrow code page, without a line break.
std::string error_message(std::error_code code);

// A path given as narrow text (an argument, a literal) as the file system's path. On Windows
// narrow text is in the ANSI code page, which std::filesystem does not assume for std::string.
std::filesystem::path file_path(const std::string& narrow);

// Length in bytes of the narrow character at the start of text: 2 for a lead byte of the
// ANSI code page and a byte that can follow it on Windows, 1 everywhere else (no UTF-8 byte
// hides an ASCII byte). A lead byte before a byte that cannot be its trail is one character,
// so that it never takes the quote or separator after it.
std::size_t char_length(std::string_view text);

// Whether the command interpreter can hand every argument of the line whole to its tools.
bool line_fits(const std::string& line);

// Whether two components of a path name the same entry: on Windows regardless of case.
bool same_name(const std::filesystem::path& a, const std::filesystem::path& b);

// At the start of every program. On POSIX a tool's status is always read (SIGCHLD as the
// system sets it, whatever the caller ignored) and a write to a closed pipe fails instead of
// ending the program (SIGPIPE ignored; the tools get it back). On Windows the program's own
// folder goes at the end of PATH for the tools, unless PATH names it already, so that tools
// kept beside the programs are found from any folder (on POSIX tools come from PATH alone).
void prepare_process();

// The folder that holds the running program, as narrow text, without a trailing separator
// unless it is a root; empty when the system does not say.
std::string program_folder();

// While signals are held, every signal that would end the program and that it can catch (on
// POSIX SIGHUP, SIGTERM, SIGQUIT, SIGUSR1, SIGALRM, SIGXFSZ, the real-time ones and the like,
// where the caller did not ignore them) is noted and does not end it; SIGINT is let go, as a
// Ctrl+C during a tool is, and a write that SIGXFSZ refused is an ordinary failed write.
// release_signals puts them back and gives the last noted, else 0. On Windows a console
// close, logoff or shutdown event is noted instead, and the program is ended only once
// release_signals has given it back (the system allows the handler a few seconds).
void hold_signals();
int held_signal();  // the signal noted so far, else 0
int release_signals();
// Ends the program as the signal asks, after the streams are flushed.
[[noreturn]] void end_by_signal(int signal_number);

// What the path names where that is no file that a tool may write over, in a few words
// ("命名管道"): on POSIX a character or block device, a FIFO or a socket, links followed; on
// Windows a device the system knows by name (NUL, CON, COM1, ... in any case, in any folder,
// with any extension). Empty for a file, a folder, a link to one and nothing.
std::string special_file_kind(const std::string& path);

// What a file or folder is, whatever path names it: on POSIX its device and inode number, on
// Windows its volume's serial number and its file index.
struct file_identity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    auto operator<=>(const file_identity&) const = default;
};

// The identity of what the path names, links followed; empty when nothing can be found there.
std::optional<file_identity> identity_of(const std::filesystem::path& path);

// The exclusive lock of a folder, taken for this process and never inherited by the tools: on
// POSIX flock on the open folder, or where the folder cannot be opened for reading, on a file
// named for its identity in the user's own runtime folder; on Windows a named mutex for its
// identity. Released when the process ends.
struct folder_lock {
    file_identity id;
    std::intptr_t handle = -1;
};
enum class lock_opening { opened, absent, refused };
// Opens the lock of the folder at path (as given, relative to the current directory). absent
// when no folder is there; refused, with the reason in why, when it cannot be locked.
lock_opening open_folder_lock(const std::string& path, folder_lock& lock, std::string& why);
// Without wait, false when another process holds it.
bool take_folder_lock(const folder_lock& lock, bool wait);
void let_go_folder_lock(const folder_lock& lock);
void close_folder_lock(const folder_lock& lock);

}  // namespace frame::platform
