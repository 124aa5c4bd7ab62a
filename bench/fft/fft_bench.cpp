// Times complex_fft beside FFTW and KissFFT, N = 64 .. 65536 points, in both
// directions (second argument: 0 backward, negative exponent; 1 forward). Every contender transforms the same
// random input in place (KissFFT out of place, from an unchanging input) and
// gets it refreshed every 16 calls so that the values stay finite.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kiss_fft.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/fft.h"
#include "fft_paths.h"
#include "kissfft.hh"

namespace {

constexpr int REFRESH = 16;

std::vector<double> random_input(int n) {
  std::mt19937_64 gen(12345);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = dist(gen);
  return v;
}

// Runs `transform` in the timing loop, copying the input back every REFRESH
// calls.
template <class Transform>
void timed(benchmark::State& state, double* data, const std::vector<double>& input, Transform transform) {
  int since = 0;
  for (auto _ : state) {
    if (++since == REFRESH) {
      std::memcpy(data, input.data(), input.size() * sizeof(double));
      since = 0;
    }
    transform();
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
  }
  state.counters["points"] = static_cast<double>(input.size() / 2);
}

// complex_fft with tables already built, on the path it picks itself or on
// the one given; the array where std::vector puts it (16-byte aligned) or,
// like FFTW's own allocation, on a 64-byte boundary.
int direction(const benchmark::State& state) { return state.range(1) ? 1 : -1; }

void with_tables(benchmark::State& state, const FftPath* path, bool aligned = false) {
  const int n = 2 * static_cast<int>(state.range(0));
  const int dir = direction(state);
  const std::vector<double> input = random_input(n);
  std::vector<double> storage(n + 8);
  double* a = storage.data();
  if (aligned) a += (64 - reinterpret_cast<std::uintptr_t>(a) % 64) % 64 / sizeof(double);
  std::memcpy(a, input.data(), n * sizeof(double));
  std::vector<int> work(2 + 256, 0);
  std::vector<double> w(n / 2);
  auto call = [&] {
    if (path)
      complex_fft_on(*path, n, dir, a, work.data(), w.data());
    else
      complex_fft(n, dir, a, work.data(), w.data());
  };
  call();  // builds the tables
  std::memcpy(a, input.data(), n * sizeof(double));
  timed(state, a, input, call);
}

void BM_complex_fft(benchmark::State& state) { with_tables(state, nullptr); }

void BM_complex_fft_aligned(benchmark::State& state) { with_tables(state, nullptr, true); }

// The portable path of the library, whatever the processor offers: what the
// AVX path gains.
void BM_complex_fft_portable(benchmark::State& state) {
  const FftPath portable = FftPath::pairs;
  with_tables(state, &portable);
}

// The viewer's call: element 0 of the work area reset before every call, so
// that both tables are rebuilt each time.
void BM_complex_fft_viewer(benchmark::State& state) {
  const int n = 2 * static_cast<int>(state.range(0));
  const std::vector<double> input = random_input(n);
  std::vector<double> a = input;
  std::vector<int> work(66);
  std::vector<double> w(2048);
  timed(state, a.data(), input, [&] {
    work[0] = 0;
    complex_fft(n, -1, a.data(), work.data(), w.data());
  });
}

void BM_fftw_measure(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<double> input = random_input(2 * N);
  fftw_complex* a = fftw_alloc_complex(N);
  // FFTW's forward transform has the negative exponent. MEASURE overwrites a.
  fftw_plan plan = fftw_plan_dft_1d(N, a, a, direction(state) < 0 ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_MEASURE);
  std::memcpy(a, input.data(), input.size() * sizeof(double));
  timed(state, reinterpret_cast<double*>(a), input, [&] { fftw_execute(plan); });
  fftw_destroy_plan(plan);
  fftw_free(a);
}

void BM_kissfft_double(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<double> input = random_input(2 * N);
  std::vector<std::complex<double>> in(N), out(N);
  for (int p = 0; p < N; p++) in[p] = {input[2 * p], input[2 * p + 1]};
  const kissfft<double> fft(N, false);  // forward: negative exponent
  timed(state, reinterpret_cast<double*>(in.data()), input, [&] { fft.transform(in.data(), out.data()); });
}

// The package's C library, single precision only: for reference.
void BM_kissfft_float(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<double> input = random_input(2 * N);
  std::vector<kiss_fft_cpx> in(N), out(N);
  for (int p = 0; p < N; p++) in[p] = {static_cast<float>(input[2 * p]), static_cast<float>(input[2 * p + 1])};
  kiss_fft_cfg cfg = kiss_fft_alloc(N, 0, nullptr, nullptr);
  for (auto _ : state) {
    kiss_fft(cfg, in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["points"] = N;
  kiss_fft_free(cfg);
}

// Minimum beside the median: on a busy machine it is the steadier figure.
double smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void repeated(benchmark::internal::Benchmark* b) {
  b->Repetitions(9)->ReportAggregatesOnly(true)->MinTime(0.05)->ComputeStatistics("min", smallest);
}

std::vector<std::int64_t> lengths() {
  std::vector<std::int64_t> v;
  for (std::int64_t p = 64; p <= 65536; p *= 2) v.push_back(p);
  return v;
}

// Every length, both directions.
void sizes(benchmark::internal::Benchmark* b) { repeated(b->ArgsProduct({lengths(), {0, 1}})); }

// Every length, backward only (the direction does not matter to them).
void backward_sizes(benchmark::internal::Benchmark* b) { repeated(b->ArgsProduct({lengths(), {0}})); }

BENCHMARK(BM_complex_fft)->Apply(sizes);
BENCHMARK(BM_complex_fft_aligned)->Apply(sizes);
BENCHMARK(BM_complex_fft_portable)->Apply(sizes);
BENCHMARK(BM_complex_fft_viewer)->Args({2048, 0})->Apply(repeated);
BENCHMARK(BM_fftw_measure)->Apply(sizes);
BENCHMARK(BM_kissfft_double)->Apply(backward_sizes);
BENCHMARK(BM_kissfft_float)->Apply(backward_sizes);

}  // namespace

BENCHMARK_MAIN();
