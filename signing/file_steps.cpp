#include "signing/file_steps.hpp"

#include "frame/files.hpp"

namespace signing {

file_steps real_file_steps() {
    return {frame::path_exists,   frame::entry_exists, frame::is_folder,        frame::is_folder_entry,
            frame::create_folder, frame::rename_entry, frame::remove_file,      frame::remove_tree,
            frame::same_file,     frame::lies_inside,  frame::special_file_kind};
}

}  // namespace signing
