#include "log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kit {
namespace {

std::FILE* log_file = nullptr;
bool open_failed = false;  // reported once per run, then silent

}  // namespace

void log_open() {
  if (log_file || open_failed) return;
  log_file = std::fopen("Log.txt", "w");
  if (!log_file) {
    open_failed = true;
    std::fprintf(stderr, "spectrogram: cannot create Log.txt in the working directory (%s); "
                         "running without a log\n", std::strerror(errno));
  }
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

void log_close() {
  if (log_file) std::fclose(log_file);
  log_file = nullptr;
  open_failed = false;
}

}  // namespace kit
