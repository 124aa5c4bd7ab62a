#include "large_page_view.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "map_guard.h"

// Linux 6.1; older C libraries do not name it yet.
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

namespace kit {
namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
// Bytes copied and moved at a time: the calls that move pages cost far more
// than the bytes, so a block spans several large pages.
constexpr std::size_t BLOCK = 4 * HUGE_PAGE;
// Blocks held at once: resident anonymous memory of a view.
constexpr int POOL = 7;
// Blocks the view's thread keeps ready after the one being read.
constexpr long AHEAD = 4;
constexpr int VIEWS = 4;

enum class Page : std::uint8_t { free, preparing, ready, placed };

// Bytes [at, at + bytes) of the region come from `fd` at `file_offset`.
struct Piece {
  int fd;
  off_t file_offset;
  std::size_t at;
  std::size_t bytes;
};

// Everything the handler reads is set up before `begin` is published and
// torn down after it is cleared. `busy` keeps the handler (on any reading
// thread) and the view's own thread apart; the slow copy ahead is done
// outside it.
struct View {
  std::atomic<std::uintptr_t> begin{0};
  std::uintptr_t end = 0;
  Piece* pieces = nullptr;  // one after another; descriptors of our own
  std::size_t piece_count = 0;
  std::size_t file_bytes = 0;  // bytes the region shows
  char* pool = nullptr;        // the pages' staging places
  std::size_t pool_length = 0;
  Page state[POOL];
  long holder[POOL];  // block a page holds (ready) or is at (placed)
  long placed_at[POOL];
  bool read_once[POOL];  // made, filled and read from user space once
  long placements = 0;
  std::atomic_flag busy = ATOMIC_FLAG_INIT;
  // The block a reader last entered; the thread readies the one after it.
  std::atomic<long> reached{-1};
  std::atomic<bool> stop{false};
  std::atomic<bool> started{false};
  sem_t wake;
  // Readers waiting for a block the thread is copying or is asked to copy;
  // posted whenever it is done with a block.
  int waiters = 0;
  sem_t copied;
  long asked = -1;  // a block a reader left to the thread, not yet begun
  pthread_t ahead;  // a plain thread: a program may end with a view open
  bool running = false;
};
View views[VIEWS];
int open_views = 0;
void on_sigsegv(int signal_number, siginfo_t* info, void* context);
ChainedHandler chain{SIGSEGV, on_sigsegv};

char* staging(View& v, int page) { return v.pool + static_cast<std::size_t>(page) * BLOCK; }
char* block_at(View& v, long b) {
  return reinterpret_cast<char*>(v.begin.load(std::memory_order_relaxed)) + static_cast<std::size_t>(b) * BLOCK;
}

void lock(View& v) {
  // The holder may be a thread of the same core: let it run.
  while (v.busy.test_and_set(std::memory_order_acquire)) sched_yield();
}
void unlock(View& v) { v.busy.clear(std::memory_order_release); }

// Moves a page between two places of ours; the place it leaves stays mapped
// (empty), so no other mapping can ever land there.
bool move_page(void* from, void* to) {
  return mremap(from, BLOCK, BLOCK, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, to) != MAP_FAILED;
}

// Faults in the 2 MiB pages of the block at `at`; false unless all are whole.
bool make_large_pages(char* at) {
  for (std::size_t k = 0; k < BLOCK; k += HUGE_PAGE) at[k] = 1;
  return madvise(at, BLOCK, MADV_COLLAPSE) == 0;
}

// On a virtual machine, the first read from user space of a fresh pool page
// that the kernel has filled and that was made read-only can cost the
// hypervisor a fault per 4 KiB (measured: a reader's first pass over such a
// block 3-8 ms instead of 0.2 ms, when the memory had not been used for a
// while; reading before the fill or before mprotect does not help). One load
// per 4 KiB here pays that on the view's thread, once per page of the pool.
void read_every_small_page(const char* from) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for (std::size_t at = 0; at < BLOCK; at += page) {
    const char byte = *static_cast<const volatile char*>(from + at);
    asm volatile("" : : "r"(byte));
  }
}

// The file's bytes of block b into pool page p: what cannot be read (the
// file was shortened meanwhile) reads as zeros, and the kit says the file
// changed.
bool copy_block(View& v, long b, int p) {
  char* to = staging(v, p);
  const std::size_t first = static_cast<std::size_t>(b) * BLOCK;
  const std::size_t want = std::min(BLOCK, v.file_bytes - first);
  if (!v.read_once[p]) make_large_pages(to);
  std::size_t got = 0;
  for (std::size_t k = 0; k < v.piece_count && got < want; ++k) {
    const Piece& piece = v.pieces[k];
    if (first + got >= piece.at + piece.bytes) continue;
    const std::size_t from = first + got - piece.at;
    const std::size_t end = got + std::min(want - got, piece.bytes - from);
    while (got < end) {
      const ssize_t n = pread(piece.fd, to + got, end - got,
                              piece.file_offset + static_cast<off_t>(first + got - piece.at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got < end) break;
  }
  if (got < want) map_guard_note_change(block_at(v, b) + got);
  std::memset(to + got, 0, BLOCK - got);
  // Read-only from here on, as a mapping of the file is.
  if (mprotect(to, BLOCK, PROT_READ) != 0) return false;
  if (!v.read_once[p]) read_every_small_page(to);
  v.read_once[p] = true;
  return true;
}

// Under `busy`: a page to fill, never the one the thread is filling. A page
// still placed goes back to its staging place, and its block is inaccessible
// again before its bytes leave.
int take_page(View& v) {
  const long at = v.reached.load();
  int best = -1;
  for (int p = 0; p < POOL; ++p) {
    if (v.state[p] == Page::free) return p;
    if (v.state[p] == Page::placed && v.holder[p] != at &&
        (best < 0 || v.placed_at[p] < v.placed_at[best]))
      best = p;
  }
  for (int p = 0; p < POOL && best < 0; ++p) {
    // A block readied but not read (the reader went elsewhere): given up.
    if (v.state[p] == Page::ready) {
      v.state[p] = Page::free;
      return mprotect(staging(v, p), BLOCK, PROT_READ | PROT_WRITE) == 0 ? p : -1;
    }
  }
  for (int p = 0; p < POOL && best < 0; ++p)
    if (v.state[p] == Page::placed) best = p;
  if (best < 0) return -1;
  char* old = block_at(v, v.holder[best]);
  if (mprotect(old, BLOCK, PROT_NONE) != 0 || !move_page(old, staging(v, best)) ||
      mprotect(staging(v, best), BLOCK, PROT_READ | PROT_WRITE) != 0)
    return -1;
  v.state[best] = Page::free;
  return best;
}

bool place(View& v, int p, long b) {
  if (!move_page(staging(v, p), block_at(v, b))) return false;
  v.state[p] = Page::placed;
  v.holder[p] = b;
  v.placed_at[p] = ++v.placements;
  return true;
}

// Under `busy`: sleeps until the thread is done with a block.
void wait_for_thread(View& v) {
  ++v.waiters;
  unlock(v);
  while (sem_wait(&v.copied) != 0 && errno == EINTR) {
  }
  lock(v);
}

// Under `busy`, for a reader of block b that is not placed. A block the
// thread is copying is waited for, and one it has not begun is left to it
// (once): the reader sleeps, so the thread gets the core even when they share
// one, and the copy's time is not the reader's.
bool bring_in(View& v, long b) {
  for (bool left_to_thread = false;;) {
    int held = -1;
    for (int p = 0; p < POOL; ++p)
      if (v.holder[p] == b && v.state[p] != Page::free) held = p;
    if (held >= 0 && v.state[held] == Page::placed) return true;  // filled meanwhile
    if (held >= 0 && v.state[held] == Page::ready) return place(v, held, b);
    if (v.running && (held >= 0 || v.asked == b)) {
      wait_for_thread(v);
    } else if (v.running && !left_to_thread && v.asked < 0 && !v.stop.load()) {
      v.asked = b;
      left_to_thread = true;
      sem_post(&v.wake);
      wait_for_thread(v);
    } else {
      const int p = take_page(v);
      return p >= 0 && copy_block(v, b, p) && place(v, p, b);
    }
  }
}

long block_count(const View& v) { return static_cast<long>((v.file_bytes + BLOCK - 1) / BLOCK); }

// Under `busy`: readers waiting may look again.
void wake_waiters(View& v) {
  for (; v.waiters > 0; --v.waiters) sem_post(&v.copied);
}

// Under `busy`: a page for block `want` marked as being filled, or -1 when
// the block is held already or no page is free.
int claim(View& v, long want) {
  for (int p = 0; p < POOL; ++p)
    if (v.state[p] != Page::free && v.holder[p] == want) return -1;
  const int p = take_page(v);
  if (p >= 0) {
    v.state[p] = Page::preparing;
    v.holder[p] = want;
  }
  return p;
}

// Keeps the blocks after the one last entered ready in staging places, so
// that a reader going on only waits for a page to be moved in. A block a
// reader left to it comes first, and the blocks after that one next.
void* run_ahead(void* view) {
  View& v = *static_cast<View*>(view);
  for (;;) {
    while (sem_wait(&v.wake) != 0 && errno == EINTR) {
    }
    lock(v);
    if (v.stop.load()) {
      // Nobody is to wait for a block that will not come.
      v.asked = -1;
      wake_waiters(v);
      unlock(v);
      return nullptr;
    }
    long want = v.reached.load() + 1;
    long last = want + AHEAD - 1;
    for (;;) {
      long block = -1;
      if (v.asked >= 0) {
        block = v.asked;
        v.asked = -1;
        want = block + 1;
        last = block + AHEAD;
      } else if (want <= std::max(last, v.reached.load() + AHEAD) && want < block_count(v)) {
        block = want++;
      } else {
        break;
      }
      const int p = claim(v, block);
      if (p >= 0) {
        unlock(v);
        const bool copied = copy_block(v, block, p);
        lock(v);
        v.state[p] = copied ? Page::ready : Page::free;
      }
      wake_waiters(v);
    }
    unlock(v);
  }
}

#if defined(__x86_64__)
constexpr bool CAN_TELL_WRITES = true;
bool is_write(void* context) {
  // Bit 1 of the page-fault error code: the access was a write.
  return (static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_ERR] & 2) != 0;
}
#else
// Without the fault's kind a write would be retried for ever: no views.
constexpr bool CAN_TELL_WRITES = false;
bool is_write(void*) { return true; }
#endif

void on_sigsegv(int, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (View& v : views) {
    const std::uintptr_t begin = v.begin.load(std::memory_order_acquire);
    if (begin == 0 || address < begin || address >= v.end) continue;
    if (is_write(context)) break;
    const long b = static_cast<long>((address - begin) / BLOCK);
    lock(v);
    const bool ok = bring_in(v, b);
    unlock(v);
    if (!ok) break;
    v.reached.store(b);
    sem_post(&v.wake);
    return;
  }
  chain.pass_on(info, context);
}

// `length` bytes starting on a BLOCK boundary, inaccessible, reserving
// address space only.
char* reserve_aligned(std::size_t length) {
  void* raw = mmap(nullptr, length + BLOCK, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto r = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (r + BLOCK - 1) / BLOCK * BLOCK;
  if (aligned > r) munmap(raw, aligned - r);
  munmap(reinterpret_cast<void*>(aligned + length), r + BLOCK - aligned);
  return reinterpret_cast<char*>(aligned);
}

// The pool's pages, whole 2 MiB pages or nothing: with 4 KiB pages the view
// would be slower than the plain mapping. Only the first block's pages are
// made here; the view's thread makes each other page before its first fill,
// since zeroing memory that has not been used for a while can take ~4 ms a
// page on a virtual machine. (Should one of those not be whole, its blocks
// are only slower to read.)
char* large_pages(std::size_t length) {
  char* pool = reserve_aligned(length);
  if (pool == nullptr) return nullptr;
  if (mprotect(pool, length, PROT_READ | PROT_WRITE) == 0 && madvise(pool, length, MADV_HUGEPAGE) == 0 &&
      make_large_pages(pool))
    return pool;
  munmap(pool, length);
  return nullptr;
}

void release(View& v) {
  if (v.running) {
    v.stop.store(true);
    sem_post(&v.wake);
    pthread_join(v.ahead, nullptr);
    v.running = false;
  }
  sem_destroy(&v.wake);
  sem_destroy(&v.copied);
  if (v.pool) munmap(v.pool, v.pool_length);
  for (std::size_t k = 0; k < v.piece_count; ++k)
    if (v.pieces[k].fd >= 0) close(v.pieces[k].fd);
  delete[] v.pieces;
  v.pool = nullptr;
  v.pieces = nullptr;
  v.piece_count = 0;
}

// A free view, or null.
View* free_view() {
  View* v = nullptr;
  for (View& candidate : views)
    if (candidate.begin.load() == 0 && candidate.pool == nullptr && candidate.pieces == nullptr)
      v = &candidate;
  return CAN_TELL_WRITES ? v : nullptr;
}

// Opens `v` over its pieces (set up, descriptors dup'ed or -1); `lead` bytes
// of the first piece come before the caller's data.
bool open_view(View& v, std::size_t lead, LargePageView& out) {
  v.file_bytes = 0;
  bool have_all = true;
  for (std::size_t k = 0; k < v.piece_count; ++k) {
    v.pieces[k].at = v.file_bytes;
    v.file_bytes += v.pieces[k].bytes;
    have_all = have_all && v.pieces[k].fd >= 0;
  }
  const std::size_t region_length = static_cast<std::size_t>(block_count(v)) * BLOCK;
  v.pool_length = POOL * BLOCK;
  sem_init(&v.wake, 0, 0);
  sem_init(&v.copied, 0, 0);
  v.waiters = 0;
  v.pool = have_all && v.file_bytes > lead ? large_pages(v.pool_length) : nullptr;
  char* region = v.pool ? reserve_aligned(region_length) : nullptr;
  if (region == nullptr || !chain.install()) {
    if (region) munmap(region, region_length);
    release(v);
    return false;
  }
  for (int p = 0; p < POOL; ++p) {
    v.state[p] = Page::free;
    v.holder[p] = -1;
    v.read_once[p] = false;
  }
  v.placements = 0;
  v.reached.store(-1);
  v.stop.store(false);
  v.started.store(false);
  v.end = reinterpret_cast<std::uintptr_t>(region) + region_length;
  v.begin.store(reinterpret_cast<std::uintptr_t>(region), std::memory_order_release);
  // Without the thread every block is copied when first read.
  v.running = pthread_create(&v.ahead, nullptr, run_ahead, &v) == 0;
  ++open_views;
  out.region = region;
  out.region_length = region_length;
  out.data = region + lead;
  return true;
}

}  // namespace

bool large_page_view_open(int fd, off_t offset, std::size_t length, LargePageView& out) {
  View* v = free_view();
  if (v == nullptr || length == 0) return false;
  const off_t lead = offset % static_cast<off_t>(sysconf(_SC_PAGESIZE));
  const std::size_t bytes = length + static_cast<std::size_t>(lead);
  v->pieces = new Piece[1]{{fcntl(fd, F_DUPFD_CLOEXEC, 0), offset - lead, 0, bytes}};
  v->piece_count = 1;
  return open_view(*v, static_cast<std::size_t>(lead), out);
}

bool large_page_view_open_files(const int* fds, const std::uint64_t* lengths, std::size_t count,
                                LargePageView& out) {
  View* v = free_view();
  if (v == nullptr) return false;
  v->pieces = new Piece[count];
  for (std::size_t k = 0; k < count; ++k) {
    if (lengths[k] == 0) continue;
    const std::size_t bytes = static_cast<std::size_t>(lengths[k]);
    v->pieces[v->piece_count++] = {fcntl(fds[k], F_DUPFD_CLOEXEC, 0), 0, 0, bytes};
  }
  return open_view(*v, 0, out);
}

void large_page_view_expect_reading(const void* region) {
  for (View& v : views) {
    if (region == nullptr || v.begin.load() != reinterpret_cast<std::uintptr_t>(region)) continue;
    if (!v.started.exchange(true)) sem_post(&v.wake);
  }
}

const char* large_page_view_note(const void* region) {
  for (View& v : views)
    if (region != nullptr && v.begin.load() == reinterpret_cast<std::uintptr_t>(region))
      return ", read through 2 MiB pages";
  return "";
}

bool large_page_view_close(void* region) {
  const auto begin = reinterpret_cast<std::uintptr_t>(region);
  for (View& v : views) {
    if (begin == 0 || v.begin.load() != begin) continue;
    release(v);
    v.begin.store(0, std::memory_order_release);
    munmap(region, v.end - begin);
    if (--open_views == 0) chain.uninstall();
    return true;
  }
  return false;
}

}  // namespace kit
