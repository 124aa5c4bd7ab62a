// Another program may rewrite or shorten a recording file while the kit
// holds it mapped; reading a page past the file's new end raises SIGBUS.
// While guarded mappings exist, the kit's SIGBUS handler puts zero pages over
// the rest of such a mapping (those frames read as silence), and the kit
// says once, at its next operation, that the file changed. A SIGBUS anywhere
// else gets the action that was there before.
#pragma once

#include <cstddef>
#include <string>

namespace kit {

// `name` is the file as the log names it. False when every slot is taken
// (the mapping then stays unguarded).
bool map_guard_add(const void* base, std::size_t length, const std::string& name);
// Forgets the mapping (nothing for one never added); the previous SIGBUS
// action is back once no mapping is guarded.
void map_guard_remove(const void* base);
// Writes to Log.txt and standard error, once per mapping, that its file
// changed; cheap when nothing happened. log_open calls it.
void map_guard_report();

}  // namespace kit
