#pragma once

// Files as the system sees them: which file a name or a standard stream is, and a file
// replaced by new contents as a whole or not at all.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace spline::platform {

// A file: its device and its number there, whatever names or descriptors lead to it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file that path names (through symbolic links), if it is a regular file: the only kind
// that replaceFile replaces.
std::optional<FileIdentity> regularFileIdentity(const std::string& path);

enum class StandardStream { input, output };

// The file open as standard input or output, whatever it is (a file, a pipe, a terminal),
// if the stream is open.
std::optional<FileIdentity> identityOf(StandardStream stream);

// How replaceFile makes the new file before it takes the file's name.
enum class NewFile {
  // Nameless until complete (O_TMPFILE), so that nothing of it can be left behind; where the
  // file system cannot make one, as `named`.
  nameless,
  // Under a name of its own beside the file, removed on a failure and on the fatal signals
  // (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXCPU, SIGXFSZ) that the process does not ignore.
  named,
};

// Writes text to file so that file is either as it was or the whole text: into a new file in
// the same folder, renamed over file at the end. Through a symbolic link, the file it names
// is written, and the link stays. What is not a regular file (a device, a pipe, a folder) is
// refused, and so is a file the caller could not open for writing, and one of several hard
// links (the others would keep the old contents). An existing file's owner, group and
// permission bits are kept (set-user-ID and set-group-ID with them); where the owner and
// group cannot be kept, the file is refused. Returns the reason of a failure, as strerror
// gives it or in words, or an empty string. One call at a time in a process.
std::string replaceFile(const std::string& file, std::string_view text,
                        NewFile how = NewFile::nameless);

}  // namespace spline::platform
