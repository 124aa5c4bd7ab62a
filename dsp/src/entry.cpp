// The transform's entry: make sure the tables cover n, then hand the array to
// the size dispatch of the fastest build the processor runs.
#include <cassert>

#include "dsp/fft.h"
#include "fft_internal.h"
#include "fft_paths.h"

bool fft_path_available(FftPath path) {
#ifdef DSP_AVX_PATH
  if (path == FftPath::avx) {
    __builtin_cpu_init();  // in case of a call from a static constructor
    return __builtin_cpu_supports("avx");
  }
#endif
  return path == FftPath::pairs;
}

void complex_fft_on(FftPath path, int n, int direction, double* a, int* work, double* w) {
  assert(n >= 2 && (n & (n - 1)) == 0);
  assert(fft_path_available(path));
  int nw = work[0];
  if (n > 4 * nw) {
    nw = n >> 2;
    build_twiddle_table(nw, work, w);
  }
#ifdef DSP_AVX_PATH
  if (path == FftPath::avx) {
    if (direction >= 0)
      avx::forward_core(n, a, work, nw, w);
    else
      avx::backward_core(n, a, work, nw, w);
    return;
  }
#else
  (void)path;
#endif
  if (direction >= 0)
    forward_core(n, a, work, nw, w);
  else
    backward_core(n, a, work, nw, w);
}

void complex_fft(int n, int direction, double* a, int* work, double* w) {
  const FftPath path = fft_path_available(FftPath::avx) ? FftPath::avx : FftPath::pairs;
  complex_fft_on(path, n, direction, a, work, w);
}
