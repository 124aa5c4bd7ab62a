#include "child_release.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace kit {
namespace {

// This process's open regular files, in order: what the child keeps.
std::vector<int> open_regular_files() {
  std::vector<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return fds;
  const int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == own) continue;
    struct stat st;
    if (fstat(static_cast<int>(fd), &st) == 0 && S_ISREG(st.st_mode)) fds.push_back(static_cast<int>(fd));
  }
  closedir(dir);
  std::sort(fds.begin(), fds.end());
  return fds;
}

// In the child, between fork and _exit: system calls only. The holder's pid
// goes to `ready_fd` once it has closed what it must not keep.
[[noreturn]] void hold_until_dropped(const int* keep, std::size_t count, int wait_fd, int ready_fd) {
  unsigned from = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const unsigned fd = static_cast<unsigned>(keep[k]);
    if (fd > from) close_range(from, fd - 1, 0);
    from = fd + 1;
  }
  close_range(from, ~0U, 0);
  const pid_t self = getpid();
  if (write(ready_fd, &self, sizeof self) < 0) _exit(1);
  close(ready_fd);
  // End of file once the parent has let go of everything (or has ended).
  char byte;
  while (read(wait_fd, &byte, 1) < 0 && errno == EINTR) {
  }
  _exit(0);
}

}  // namespace

int release_in_child(void (*drop)(void*), void* context) {
  int wait_pipe[2];
  int pid_pipe[2];
  if (pipe2(wait_pipe, O_CLOEXEC) != 0) {
    drop(context);
    return -1;
  }
  if (pipe2(pid_pipe, O_CLOEXEC) != 0) {
    close(wait_pipe[0]);
    close(wait_pipe[1]);
    drop(context);
    return -1;
  }
  std::vector<int> keep = open_regular_files();
  keep.push_back(wait_pipe[0]);
  keep.push_back(pid_pipe[1]);
  std::sort(keep.begin(), keep.end());
  // A child that only makes the holder and ends: the holder then belongs to
  // init, and this process need not reap it.
  const pid_t middle = fork();
  if (middle == 0) {
    const pid_t holder = fork();
    if (holder == 0) hold_until_dropped(keep.data(), keep.size(), wait_pipe[0], pid_pipe[1]);
    _exit(0);
  }
  close(wait_pipe[0]);
  close(pid_pipe[1]);
  pid_t holder = -1;
  if (middle > 0) {
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The holder's pid once it is ready, or end of file when there is none.
    ssize_t got;
    while ((got = read(pid_pipe[0], &holder, sizeof holder)) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof holder)) holder = -1;
  }
  close(pid_pipe[0]);
  drop(context);
  close(wait_pipe[1]);
  return holder;
}

}  // namespace kit
