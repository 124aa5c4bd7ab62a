// Log.txt: created (truncated) in the working directory by the first kit call
// of a run, one line per event, flushed per line, closed by PlatformShutdown.
#pragma once

namespace kit {

// Opens Log.txt if it is not open yet. Every public kit operation calls this
// first. When the file cannot be created, or the name is taken by anything
// but a regular file (a link, a pipe, a device), the kit goes on without a
// log and says so once on standard error.
void log_open();

// Writes one line (a newline is added) and flushes it.
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes one line to standard error, "spectrogram: " first and a pointer to
// Log.txt after it when there is a log. What the user must see; the same
// event goes to the log with log_line.
void tell_user(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Off: tell_user writes nothing (a fuzzer loads millions of files).
void set_tell_user(bool on);

// Closes the log; the next kit call creates it anew.
void log_close();

// While one lives, what libraries print on standard error goes to the log
// (or nowhere when there is no log): decoders' own warnings are no message
// for the user.
class StderrToLog {
 public:
  StderrToLog();
  ~StderrToLog();
  StderrToLog(const StderrToLog&) = delete;
  StderrToLog& operator=(const StderrToLog&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace kit
