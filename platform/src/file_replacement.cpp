#include "platform/file_replacement.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace spline::platform {

namespace {

FileIdentity identityOfStatus(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// A file descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  [[nodiscard]] int get() const { return fd_; }
  // Closes now; false, with errno set, if the close reports a lost write.
  bool close() {
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The signals whose default action ends the process, and that a user, a terminal or a limit
// sends to a run; SIGKILL cannot be caught, and only a nameless file survives it.
constexpr std::array<int, 6> kFatalSignals{SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXCPU, SIGXFSZ};

// The name the fatal signals remove: a name in the folder open as removedFolder, which is -1
// while there is none. Written before removedFolder is set, so that a handler on any thread
// reads a whole name.
constexpr std::size_t kNameSize = 64;
std::array<char, kNameSize> removedName{};
std::atomic<int> removedFolder{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it");

void removeAndEnd(int signal) {
  const int folder = removedFolder.exchange(-1);
  if (folder >= 0) {
    ::unlinkat(folder, removedName.data(), 0);
  }
  // The signal's own action, once the handler returns: the process ends as it would have.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

// While it lives, the fatal signals that the process does not ignore remove the name last
// given to watch before they end the process; the signals' own actions come back when it
// goes.
class RemovedOnSignal {
 public:
  explicit RemovedOnSignal(int folder) : folder_(folder) {
    struct sigaction removal {};
    removal.sa_handler = removeAndEnd;
    sigemptyset(&removal.sa_mask);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      installed_[i] = ::sigaction(kFatalSignals[i], nullptr, &previous_[i]) == 0 &&
                      previous_[i].sa_handler == SIG_DFL &&
                      ::sigaction(kFatalSignals[i], &removal, nullptr) == 0;
    }
  }
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
  ~RemovedOnSignal() {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      if (installed_[i]) {
        ::sigaction(kFatalSignals[i], &previous_[i], nullptr);
      }
    }
    removedFolder.store(-1);
  }

  // From now on, a fatal signal removes name (shorter than kNameSize).
  void watch(const std::string& name) {
    removedFolder.store(-1);
    std::memcpy(removedName.data(), name.c_str(), name.size() + 1);
    removedFolder.store(folder_);
  }

 private:
  int folder_;
  std::array<struct sigaction, kFatalSignals.size()> previous_{};
  std::array<bool, kFatalSignals.size()> installed_{};
};

// A name of the new file's own beside the file: the process's id and a count. A name of this
// form that is there already is what an earlier process of the same id left, so that a
// signal may remove it while the next name is tried.
std::string temporaryName(int attempt) {
  return ".spline-report-plot." + std::to_string(::getpid()) + '.' + std::to_string(attempt) +
         ".tmp";
}

// Gives the nameless file open as fd the name in folder; 0, or the errno of the failure.
// Through /proc/self/fd, which any process may use; where /proc is not mounted, through
// AT_EMPTY_PATH, which Linux allows to a process that may read any file.
int linkNameless(int fd, int folder, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return 0;
  }
  if (errno != ENOENT) {
    return errno;
  }
  return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

#ifdef O_PATH
constexpr int kFolderOnly = O_PATH;  // a folder to name files in, not to list
#else
constexpr int kFolderOnly = O_RDONLY;
#endif

}  // namespace

std::optional<FileIdentity> regularFileIdentity(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  return identityOfStatus(status);
}

std::optional<FileIdentity> identityOf(StandardStream stream) {
  struct stat status {};
  if (::fstat(stream == StandardStream::input ? STDIN_FILENO : STDOUT_FILENO, &status) != 0) {
    return std::nullopt;
  }
  return identityOfStatus(status);
}

std::string replaceFile(const std::string& file, std::string_view text, NewFile how) {
  // Through a symbolic link, the file it names is replaced, and the link stays.
  std::string target = file;
  struct stat link {};
  if (::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(file.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
      // A link to what has no name in a folder, such as /dev/stdout on a pipe, may still name
      // something that is there: what is not a regular file is refused as such.
      const int error = errno;
      struct stat named {};
      if (::stat(file.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        return "not a regular file";
      }
      return std::strerror(error);
    }
    target = resolved.get();
  }
  const std::size_t slash = target.rfind('/');
  const std::string folderName = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const Descriptor folder(::open(folderName.c_str(), O_DIRECTORY | O_CLOEXEC | kFolderOnly));
  if (folder.get() < 0) {
    return std::strerror(errno);
  }

  // Only a regular file is replaced (not a device, a pipe or a folder), and only one the
  // caller may write: the system's own answer (permission bits, access lists, a read-only
  // mount, a running program), the file opened for writing and left as it is. Root may
  // write any file, as cp does. A file of several hard links is refused: under a new file
  // the other names would keep the old contents.
  struct stat existing {};
  const bool exists = ::fstatat(folder.get(), name.c_str(), &existing, 0) == 0;
  if (!exists && errno != ENOENT) {
    return std::strerror(errno);
  }
  if (exists) {
    if (!S_ISREG(existing.st_mode)) {
      return "not a regular file";
    }
    const Descriptor writable(
        ::openat(folder.get(), name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (writable.get() < 0 || ::fstat(writable.get(), &existing) != 0) {
      return std::strerror(errno);
    }
    if (existing.st_nlink > 1) {
      return "other hard links share it, and would keep the old contents";
    }
  }

  // The new file, nameless where the file system allows it; else under a name that a
  // failure and the fatal signals remove. Its mode is 0666 less the umask, as for any file
  // the program creates, or the file's own.
  std::optional<RemovedOnSignal> removal;
  std::string temporary;  // the new file's name while it has one of its own
  int fd = -1;
#ifdef O_TMPFILE
  if (how == NewFile::nameless) {
    fd = ::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return std::strerror(errno);
    }
  }
#endif
  const bool nameless = fd >= 0;
  if (!nameless) {
    removal.emplace(folder.get());
    for (int attempt = 0; fd < 0; ++attempt) {
      temporary = temporaryName(attempt);
      removal->watch(temporary);
      fd = ::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && (errno != EEXIST || attempt == 100)) {
        return std::strerror(errno);
      }
    }
  }
  Descriptor out(fd);
  const auto failure = [&](std::string reason) {
    if (!temporary.empty()) {
      ::unlinkat(folder.get(), temporary.c_str(), 0);
    }
    return reason;
  };

  // The owner and group first (a change of owner clears the set-ID bits), then the
  // permission bits, set-ID bits among them: they stay with the owner they belong to.
  if (exists && ::fchown(out.get(), existing.st_uid, existing.st_gid) != 0) {
    return failure(std::string("its owner and group cannot be kept: ") + std::strerror(errno));
  }
  if ((exists && ::fchmod(out.get(), existing.st_mode & 07777) != 0) ||
      !writeAll(out.get(), text)) {
    return failure(std::strerror(errno));
  }
  if (nameless) {
    // A name of its own only for the moment between the link and the rename, which the
    // fatal signals remove.
    removal.emplace(folder.get());
    for (int attempt = 0; temporary.empty(); ++attempt) {
      const std::string candidate = temporaryName(attempt);
      removal->watch(candidate);
      const int error = linkNameless(out.get(), folder.get(), candidate);
      if (error == 0) {
        temporary = candidate;
      } else if (error != EEXIST || attempt == 100) {
        return std::strerror(error);
      }
    }
  }
  if (!out.close() ||
      ::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0) {
    return failure(std::strerror(errno));
  }
  return {};
}

}  // namespace spline::platform
