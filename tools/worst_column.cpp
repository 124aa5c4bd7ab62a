// Measures the CPU time of each column of the sweep on the headless kit (no
// pacing) for the "1.wav" in the given folder, over the first columns, and
// prints the worst one. With a long recording the worst column is the one
// with the most analysis blocks.
//
//   worst_column FOLDER [columns=12]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "kit/headless.h"
#include "kit/kit.h"

namespace {

double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: worst_column FOLDER [columns]\n");
    return 2;
  }
  const long columns = argc > 2 ? std::atol(argv[2]) : 12;
  std::vector<double> at;  // CPU time at each present
  kit_headless::set_frame_sink([&at](const kit_headless::Frame&) { at.push_back(cpu_seconds()); });
  // Present 0 is the static picture; Escape after the last measured column.
  kit_headless::script_key(KIT_KEY_ESCAPE, columns + 1, columns + 2);
  const int rc = WinMain(nullptr, nullptr, nullptr, 0);
  if (rc != 0 || at.size() < 3) {
    std::fprintf(stderr, "worst_column: the run ended with %d after %zu presents\n", rc, at.size());
    return 1;
  }
  double worst = 0, sum = 0;
  long worst_at = 0;
  const long measured = static_cast<long>(at.size()) - 2;  // without the final frame
  for (long c = 0; c < measured; ++c) {
    const double d = at[c + 1] - at[c];
    sum += d;
    if (d > worst) {
      worst = d;
      worst_at = c;
    }
  }
  std::printf("columns measured: %ld\n", measured);
  std::printf("worst column: %ld, %.1f ms CPU\n", worst_at, worst * 1e3);
  std::printf("mean column:  %.1f ms CPU\n", sum / measured * 1e3);
  return 0;
}
