// Log.txt: created (truncated) in the working directory by the first kit call
// of a run, one line per event, flushed per line, closed by PlatformShutdown.
#pragma once

namespace kit {

// Opens Log.txt if it is not open yet. Every public kit operation calls this
// first. When the file cannot be created the kit goes on without a log and
// says so once on standard error.
void log_open();

// Writes one line (a newline is added) and flushes it.
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Closes the log; the next kit call creates it anew.
void log_close();

}  // namespace kit
