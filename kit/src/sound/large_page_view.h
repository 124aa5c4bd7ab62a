// A long recording read front to back through a file mapping walks about a
// thousand 4 KiB pages per displayed frame, and on a virtual machine each
// page walk costs microseconds: most of a long column's time. This view serves
// the same bytes from a few 2 MiB anonymous pages instead. Its region is
// reserved inaccessible, in blocks of four such pages. The first read of a
// block faults into the kit's SIGSEGV handler, which moves in the pages that
// the view's thread has filled with the block's bytes meanwhile (pread, which
// copies through the kernel's own large-page view of the page cache); when
// the thread is behind, the reader sleeps until it has filled them (it fills
// them itself only when the thread cannot); the thread then readies the
// blocks after it. When the pool is used up the block filled longest ago gives
// its pages back and is inaccessible again, so a read there later copies it
// again: every read sees the file's bytes as they were when its block was
// copied, and resident anonymous memory stays at the pool's size.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace kit {

struct LargePageView {
  void* region = nullptr;  // released with large_page_view_close
  std::size_t region_length = 0;
  const void* data = nullptr;  // byte `offset` of the file
};

// A view of `length` bytes of `fd` from `offset`; the view keeps its own
// descriptor. False (nothing held) when large pages cannot be had here: the
// caller then maps the file as usual.
bool large_page_view_open(int fd, off_t offset, std::size_t length, LargePageView& out);
// A view of several files one after another, file k giving its first
// lengths[k] bytes (each but the last a multiple of the page size), as
// map_one_after_another lays them out; `data` is the first file's byte 0.
bool large_page_view_open_files(const int* fds, const std::uint64_t* lengths, std::size_t count,
                                LargePageView& out);
// The frames are about to be read: the thread copies the first blocks now.
// Nothing is copied before, since until then the file may still change.
void large_page_view_expect_reading(const void* region);
// False for a region that is not a view (nothing done).
bool large_page_view_close(void* region);
// For the log: how the frames at `region` are read ("" for a plain mapping).
const char* large_page_view_note(const void* region);

}  // namespace kit
