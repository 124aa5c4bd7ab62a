#pragma once
// In-place complex discrete Fourier transform of any power-of-two length.
//
// complex_fft(n, direction, a, work, w)
//
//   n          length of the array `a` in doubles: N = n/2 complex points,
//              point j has its real part at a[2j] and its imaginary part at
//              a[2j + 1]. n is a power of two, at least 2.
//   direction  only its sign counts:
//                direction >= 0:  X[k] = sum_j x[j] * exp(+2*pi*i*j*k/N)
//                direction <  0:  X[k] = sum_j x[j] * exp(-2*pi*i*j*k/N)
//              Neither direction scales: a transform one way followed by one
//              the other way returns N times the input. The result is left in
//              natural order in the same doubles.
//   work       transform work area (ints), owned by the caller.
//                work[0]  table size nw of the last build; 0 before first use
//                work[1]  1
//                work[2..] bit-reversal seeds
//   w          twiddle table (doubles), owned by the caller.
//
// Sizes the caller allocates for a transform of n doubles:
//   twiddle table: n/4 doubles (n/2 is always enough);
//   work area:     2 ints for n <= 32, else 2*m ints, where m is 2 for
//                  n = 64 and 128, 4 for 256 and 512, 8 for 1024 and 2048,
//                  16 for 4096 and 8192, doubling with each further factor
//                  of 4 (2*m never exceeds sqrt(n)/2). 2 + sqrt(n) ints are
//                  always enough. Example, n = 4096: 66 ints and 2048 doubles
//                  allocated, of which one call writes 32 ints and 1022 doubles.
//
// Tables: when n > 4 * work[0] the call first builds both tables for
// nw = n/4 (overwriting work and w); otherwise it only reads them. Tables
// built for a length serve every shorter length unchanged, so one pair of
// arrays can be shared by transforms of different lengths, one call at a
// time. Setting work[0] = 0 forces a rebuild (with identical values). The
// caller must leave both arrays untouched between calls unless it resets
// work[0]; a stale work[0] cannot be detected.
//
// The transform checks none of its arguments and reports nothing: a length
// that is not a power of two, too small arrays or foreign tables give
// undefined results. It allocates nothing, keeps no state of its own and is
// safe to call from several threads on separate arrays and tables.
void complex_fft(int n, int direction, double* a, int* work, double* w);
