#pragma once
// The builds of the transform that one library holds. complex_fft takes the
// fastest one the processor runs; tests run each of them, since all must
// give the same bits.
enum class FftPath {
  pairs,  // portable x86-64: SSE2 pairs (or the scalar formulas in a scalar build)
  avx,    // two points per register; only where the processor has AVX
  avx512, // the AVX build with AVX-512 (F, VL) registers and shuffles
};

bool fft_path_available(FftPath path);

// complex_fft on the given path, which must be available.
void complex_fft_on(FftPath path, int n, int direction, double* a, int* work, double* w);

// The AVX build of the routines below complex_fft (transform_avx.cpp).
namespace avx {
void forward_core(int n, double* a, const int* work, int nw, const double* w);
void backward_core(int n, double* a, const int* work, int nw, const double* w);
}  // namespace avx

// The same for AVX-512 (transform_avx512.cpp).
namespace avx512 {
void forward_core(int n, double* a, const int* work, int nw, const double* w);
void backward_core(int n, double* a, const int* work, int nw, const double* w);
}  // namespace avx512
