// Another program may rewrite or shorten a recording file while the kit
// holds it mapped; reading a page past the file's new end raises SIGBUS.
// While guarded mappings exist, the kit's SIGBUS handler puts zero pages over
// the rest of such a mapping (those frames read as silence), and the kit
// says once, at its next operation, that the file changed. A SIGBUS anywhere
// else gets the action that was there before.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>

namespace kit {

// A handler of a fault signal put in front of the action that was there,
// and taken out again unless someone installed another one after it.
struct ChainedHandler {
  int signal_number;
  void (*handler)(int, siginfo_t*, void*);
  struct sigaction previous {};
  bool installed = false;
  bool install();
  void uninstall();
  // From the handler: what the action before would have done.
  void pass_on(siginfo_t* info, void* context) const;
};

// `name` is the file as the log names it. False when every slot is taken
// (the mapping then stays unguarded).
bool map_guard_add(const void* base, std::size_t length, const std::string& name);
// Forgets the mapping (nothing for one never added); the previous SIGBUS
// action is back once no mapping is guarded.
void map_guard_remove(const void* base);
// From a signal handler too: the mapping holding `address` showed zeros
// past it because its file was shortened; reported as a fault is.
void map_guard_note_change(const void* address);
// Writes to Log.txt and standard error, once per mapping, that its file
// changed; cheap when nothing happened. log_open calls it.
void map_guard_report();

}  // namespace kit
