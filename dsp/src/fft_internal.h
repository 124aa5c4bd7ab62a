#pragma once
// Routines of the transform below complex_fft. Lengths, offsets and strides
// are counted in doubles. None of them checks its arguments; the callers keep
// to the limits stated with each.

// Tables (tables.cpp).
void build_twiddle_table(int nw, int* work, double* w);
void build_bitrev_seeds(int nw, int* work);

// Final permutations (permutations.cpp). The general ones need n >= 64 and
// the seed level for n in work.
void bitrev_permute(int n, const int* work, double* a);
void bitrev_permute_conj(int n, const int* work, double* a);
// The same from the array in, which the stages ran on, into a.
void bitrev_permute_from(int n, const int* work, const double* in, double* a);
void bitrev_permute_conj_from(int n, const int* work, const double* in, double* a);
void bitrev_permute_16(double* a);
void bitrev_permute_16_rev(double* a);
void bitrev_permute_8(double* a);
void bitrev_permute_8_rev(double* a);

// First split stage over the whole array, n >= 64; w is the twiddle level of
// size n/8 (first_stage.cpp).
void first_stage_fwd(int n, double* a, const double* w);
void first_stage_bwd(int n, double* a, const double* w);

// One radix-4 step on a block of n >= 16 doubles; w is the level of size n/4
// (kind a) or n/2 (kind b) (middle_stages.cpp).
void middle_stage_a(int n, double* a, const double* w);
void middle_stage_b(int n, double* a, const double* w);

// Fixed-size kernels (kernels.cpp). The a/b kernels leave their block in
// bit-reversed order; the 4- and 2-point ones are complete transforms.
void kernel16_a(double* a, const double* w);
void kernel16_b(double* a, const double* w);
// The same kernel on two blocks a and b at once (wide builds: one in each
// half of every register).
void kernel16_a_two(double* a, double* b, const double* w);
void kernel16_b_two(double* a, double* b, const double* w);
void kernel8_a_two(double* a, double* b, const double* w);
void kernel8_b_two(double* a, double* b, const double* w);
void kernel8_a(double* a, const double* w);
void kernel8_b(double* a, const double* w);
void kernel4_fwd(double* a);
void kernel4_bwd(double* a);
void kernel2(double* a);

// The size of a kernel, for choosing among the forms of the last pass.
struct Points16 {};
struct Points8 {};

// Depth-first decomposition after the first split stage (decomposition.cpp).
void recursive_stages(int n, double* a, int nw, const double* w);
int tree_stage(int n, int j, int k, double* a, int nw, const double* w);
void leaf_block(int n, int split, double* a, int nw, const double* w);
void small_block(int n, double* a, int nw, const double* w);

// Size dispatch on tables that already cover n (dispatch.cpp).
void forward_core(int n, double* a, const int* work, int nw, const double* w);
void backward_core(int n, double* a, const int* work, int nw, const double* w);

// The twiddle level of size s of a table built for nw.
inline const double* twiddle_level(const double* w, int nw, int s) { return w + nw - 2 * s; }
