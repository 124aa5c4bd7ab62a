// The transform's entry: make sure the tables cover n, then hand the array to
// the size dispatch of the fastest build the processor runs.
#include <cassert>
#include <initializer_list>

#include "dsp/fft.h"
#include "fft_internal.h"
#include "fft_paths.h"

bool fft_path_available(FftPath path) {
#ifdef DSP_AVX_PATH
  __builtin_cpu_init();  // in case of a call from a static constructor
  if (path == FftPath::avx) return __builtin_cpu_supports("avx");
  if (path == FftPath::avx512) return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#endif
  return path == FftPath::pairs;
}

namespace {

using Core = void (*)(int, double*, const int*, int, const double*);

// The size dispatch of each build: forward, backward.
struct Cores {
  Core fwd, bwd;
};

Cores cores_of(FftPath path) {
#ifdef DSP_AVX_PATH
  if (path == FftPath::avx512) return {avx512::forward_core, avx512::backward_core};
  if (path == FftPath::avx) return {avx::forward_core, avx::backward_core};
#else
  (void)path;
#endif
  return {forward_core, backward_core};
}

FftPath fastest_path() {
  for (FftPath p : {FftPath::avx512, FftPath::avx})
    if (fft_path_available(p)) return p;
  return FftPath::pairs;
}

}  // namespace

void complex_fft_on(FftPath path, int n, int direction, double* a, int* work, double* w) {
  assert(n >= 2 && (n & (n - 1)) == 0);
  assert(fft_path_available(path));
  int nw = work[0];
  if (n > 4 * nw) {
    nw = n >> 2;
    build_twiddle_table(nw, work, w);
  }
  const Cores cores = cores_of(path);
  (direction >= 0 ? cores.fwd : cores.bwd)(n, a, work, nw, w);
}

void complex_fft(int n, int direction, double* a, int* work, double* w) {
  // The one state of the package: the path, chosen once (thread-safe).
  static const FftPath path = fastest_path();
  complex_fft_on(path, n, direction, a, work, w);
}
