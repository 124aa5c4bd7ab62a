// Letting go of the last reference to a large unlinked temporary file makes
// the file system free all of its pages and blocks there and then: about
// 0.1 s a gigabyte on ext4, and more while the pages are still being written
// out. At the end of a run that would hold up the program's exit, so a
// short-lived child process takes over the references and frees the file
// once the program has let go of it.
#pragma once

namespace kit {

// Runs drop(context), which closes files and unmaps regions of this process,
// while a child process holds the same open regular files and mappings; the
// child lets them go as soon as `drop` has returned, so the freeing happens
// there. The child keeps no pipe, socket or device open, so that no reader of
// the program's output and no X server waits for it, and nobody has to reap
// it. The child's pid, or -1 when none could be made: then `drop` has run
// just the same and the freeing happened here.
int release_in_child(void (*drop)(void*), void* context);

}  // namespace kit
