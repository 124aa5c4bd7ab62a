#include "log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "sound/map_guard.h"

namespace kit {
namespace {

std::FILE* log_file = nullptr;
bool open_failed = false;  // reported once per run, then silent
bool telling = true;
// The user's standard error, also while StderrToLog has fd 2 point at the log.
std::atomic<int> user_stderr{2};

// Never through a link, never anything but a regular file: the log must not
// overwrite what a link points at, nor block on a pipe. Truncated only once
// it is known to be a regular file.
std::FILE* open_log(const char*& why) {
  why = nullptr;
  int fd = open("Log.txt", O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) {
    if (errno == ELOOP) why = "it is a symbolic link";
    if (errno == ENXIO) why = "it is not a regular file";  // a pipe nobody reads
    return nullptr;
  }
  struct stat st;
  const bool stated = fstat(fd, &st) == 0;
  const int error = errno;
  if (!stated || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = error;
    if (stated) why = "it is not a regular file";
    return nullptr;
  }
  if (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "w");
  if (!file) close(fd);
  return file;
}

}  // namespace

void log_open() {
  if (!log_file && !open_failed) {
    const char* why = nullptr;
    log_file = open_log(why);
    if (!log_file) {
      open_failed = true;
      std::fprintf(stderr, "spectrogram: cannot create Log.txt in the working directory (%s); "
                           "running without a log\n", why ? why : std::strerror(errno));
    }
  }
  // Every operation passes here: the first one after a recording changed
  // under its mapping says so.
  map_guard_report();
}

void log_line(const char* format, ...) {
  log_open();
  if (!log_file) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(log_file, format, args);
  va_end(args);
  std::fputc('\n', log_file);
  std::fflush(log_file);
}

void tell_user(const char* format, ...) {
  log_open();
  if (!telling) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  dprintf(user_stderr.load(), "spectrogram: %s%s", text, log_file ? " (see Log.txt)\n" : "\n");
}

void set_tell_user(bool on) { telling = on; }

void log_close() {
  if (log_file) std::fclose(log_file);
  log_file = nullptr;
  open_failed = false;
}

StderrToLog::StderrToLog() {
  log_open();
  std::fflush(stderr);
  int target = log_file ? fileno(log_file) : open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (target < 0) return;
  saved_ = fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (saved_ >= 0 && dup2(target, 2) < 0) {
    close(saved_);
    saved_ = -1;
  }
  if (saved_ >= 0) user_stderr.store(saved_);
  if (!log_file) close(target);
}

StderrToLog::~StderrToLog() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, 2);
  user_stderr.store(2);
  close(saved_);
}

}  // namespace kit
