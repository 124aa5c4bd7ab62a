/*
 * Keeps up to sixteen guarded address ranges in a fixed table that a SIGBUS handler scans without
 * locks. map_guard_add publishes a slot and installs the chained handler. A fault inside a slot's
 * range maps read-only zero pages from the faulting page to the range's end and flags the slot,
 * and map_guard_report later turns each flag into one log line and one message. Faults outside
 * every slot, or whose zero mapping fails, go to the action installed before, which comes back
 * when the last range is removed.
 */
#include "map_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "../log.h"

namespace kit {
namespace {

// The handler may run on any thread at any time: it reads only atomics.
struct Slot {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> faulted{false};
  // Touched only outside the handler: once set, the slot stays silent until it is added again.
  bool reported = false;
  std::string name;
};
constexpr int SLOTS = 16;
Slot slots[SLOTS];
std::atomic<bool> any_fault{false};
// Read from sysconf only while nothing is guarded, so the size the handler rounds by does not
// change under a live range.
std::uintptr_t page_size = 4096;
int guarded = 0;
void on_sigbus(int signal_number, siginfo_t* info, void* context);
ChainedHandler chain{SIGBUS, on_sigbus};

Slot* slot_holding(std::uintptr_t address) {
  for (Slot& slot : slots) {
    const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
    const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
    // A zero begin marks a free slot. Add stores end before begin, and remove clears begin first,
    // so a slot seen here as in use already has its end.
    if (begin != 0 && address >= begin && address < end) return &slot;
  }
  return nullptr;
}

void mark_faulted(Slot& slot) {
  slot.faulted.store(true, std::memory_order_release);
  any_fault.store(true, std::memory_order_release);
}

void on_sigbus(int, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (Slot* found = slot_holding(address)) {
    Slot& slot = *found;
    const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
    // The file ends before this page now; the pages after it are gone too.
    const std::uintptr_t page = address / page_size * page_size;
    // With 4096-byte pages, a fault at 0x12345 maps zeros from 0x12000 to the range's end.
    // Returning lets the faulting read run again, and this time it sees zeros.
    void* zeros = mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                       MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (zeros != MAP_FAILED) {
      mark_faulted(slot);
      return;
    }
  }
  // The address is not in a guarded range, or the zero pages could not be mapped: the earlier
  // action decides.
  chain.pass_on(info, context);
}

}  // namespace

bool ChainedHandler::install() {
  if (installed) return true;
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // The action in place before is kept in previous, for pass_on and for uninstall.
  installed = sigaction(signal_number, &action, &previous) == 0;
  return installed;
}

void ChainedHandler::uninstall() {
  if (!installed) return;
  struct sigaction now {};
  sigaction(signal_number, nullptr, &now);
  // Someone who installed a handler after the kit keeps it.
  if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == handler) sigaction(signal_number, &previous, nullptr);
  installed = false;
}

void ChainedHandler::pass_on(siginfo_t* info, void* context) const {
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) previous.sa_sigaction(signal_number, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal_number);
    return;
  }
  // The default action: blocked while this handler runs, it ends the
  // program as soon as the handler returns.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

bool map_guard_add(const void* base, std::size_t length, const std::string& name) {
  for (Slot& slot : slots) {
    if (slot.begin.load(std::memory_order_relaxed) != 0) continue;
    if (guarded == 0) page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    chain.install();
    slot.name = name;
    slot.reported = false;
    slot.faulted.store(false, std::memory_order_relaxed);
    const auto begin = reinterpret_cast<std::uintptr_t>(base);
    slot.end.store(begin + length, std::memory_order_release);
    // The name and the flags are written before begin is published, so slot_holding never matches
    // a half-filled slot.
    slot.begin.store(begin, std::memory_order_release);
    ++guarded;
    return true;
  }
  return false;
}

void map_guard_remove(const void* base) {
  const auto begin = reinterpret_cast<std::uintptr_t>(base);
  for (Slot& slot : slots) {
    if (begin == 0 || slot.begin.load(std::memory_order_relaxed) != begin) continue;
    slot.begin.store(0, std::memory_order_release);
    slot.end.store(0, std::memory_order_release);
    // Every slot with this base is cleared, and a null base matches none. When the count reaches
    // zero, the previous SIGBUS action returns.
    if (--guarded == 0) chain.uninstall();
  }
}

void map_guard_note_change(const void* address) {
  if (Slot* slot = slot_holding(reinterpret_cast<std::uintptr_t>(address))) mark_faulted(*slot);
}

void map_guard_report() {
  // One caller takes each fault over, whichever thread calls the kit.
  if (!any_fault.load(std::memory_order_acquire) || !any_fault.exchange(false)) return;
  for (Slot& slot : slots) {
    // The flag is cleared even for a slot already reported, so later faults there add nothing to
    // the log.
    if (!slot.faulted.exchange(false) || slot.reported) continue;
    slot.reported = true;
    const char* what = "changed while it was shown: frames past its new end read as silence";
    log_line("Sound %s %s", slot.name.c_str(), what);
    tell_user("%s %s", slot.name.c_str(), what);
  }
}

}  // namespace kit
