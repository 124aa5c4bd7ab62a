// Fingerprints of complete transforms, recorded from the scalar build of the
// complex pairs (spectrogram_dsp_scalar): the SSE2 build, its AVX
// path and the scalar build itself (dsp_scalar_tests) must give the same bits
// for every length and direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "dsp/fft.h"
#include "fft_paths.h"
#include "fft_test_util.h"

namespace {

std::uint64_t fingerprint(const std::vector<double>& a) {
  std::uint64_t h = 1469598103934665603ull;
  for (double x : a) {
    std::uint64_t b = bits_of(x);
    for (int i = 0; i < 8; i++, b >>= 8) h = (h ^ (b & 0xff)) * 1099511628211ull;
  }
  return h;
}

// complex_fft itself, or the given path of the library; the array where the
// vector puts it or, given skew >= 0, that many doubles past a 64-byte
// boundary.
std::uint64_t transform_fingerprint(int n, int direction, const FftPath* path = nullptr, int skew = -1) {
  const std::vector<double> input = random_doubles(n, 4242 + n);
  std::vector<double> storage(n + 16);
  double* a = storage.data();
  if (skew >= 0) a += ((64 - reinterpret_cast<std::uintptr_t>(a) % 64) % 64) / sizeof(double) + skew;
  std::copy(input.begin(), input.end(), a);
  Tables t(n / 4, false);
  t.work[0] = 0;
  if (path)
    complex_fft_on(*path, n, direction, a, t.work.data(), t.w.data());
  else
    complex_fft(n, direction, a, t.work.data(), t.w.data());
  return fingerprint(std::vector<double>(a, a + n));
}

struct Fingerprint {
  int n;
  std::uint64_t fwd, bwd;
};

const Fingerprint RECORDED[] = {
#include "bit_exact_fingerprints.inc"
};

TEST(BitExact, TransformsMatchTheScalarBuild) {
  if (std::getenv("DSP_PRINT_FINGERPRINTS")) {
    for (int n = 2; n <= 65536; n *= 2)
      std::printf("    {%d, 0x%016llxull, 0x%016llxull},\n", n, (unsigned long long)transform_fingerprint(n, 1),
                  (unsigned long long)transform_fingerprint(n, -1));
    return;
  }
  ASSERT_EQ(std::size(RECORDED), 16u);
  for (const Fingerprint& f : RECORDED) {
    EXPECT_EQ(transform_fingerprint(f.n, 1), f.fwd) << f.n;
    EXPECT_EQ(transform_fingerprint(f.n, -1), f.bwd) << f.n;
  }
}

std::string path_name(FftPath p) {
  switch (p) {
    case FftPath::avx:
      return "avx";
    case FftPath::avx512:
      return "avx512";
    default:
      return "pairs";
  }
}

class BitExactPath : public testing::TestWithParam<FftPath> {};

TEST_P(BitExactPath, TransformsMatchTheScalarBuild) {
  const FftPath path = GetParam();
  if (!fft_path_available(path)) GTEST_SKIP() << "this processor cannot run the path";
  for (const Fingerprint& f : RECORDED) {
    EXPECT_EQ(transform_fingerprint(f.n, 1, &path), f.fwd) << f.n;
    EXPECT_EQ(transform_fingerprint(f.n, -1, &path), f.bwd) << f.n;
  }
}

// Some paths pick their routines by where the array lies.
TEST_P(BitExactPath, EveryPlaceOfTheArrayGivesTheSameBits) {
  const FftPath path = GetParam();
  if (!fft_path_available(path)) GTEST_SKIP() << "this processor cannot run the path";
  for (const Fingerprint& f : RECORDED)
    for (int skew : {0, 2, 4, 6}) {
      EXPECT_EQ(transform_fingerprint(f.n, 1, &path, skew), f.fwd) << f.n << " skew " << skew;
      EXPECT_EQ(transform_fingerprint(f.n, -1, &path, skew), f.bwd) << f.n << " skew " << skew;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, BitExactPath, testing::Values(FftPath::pairs, FftPath::avx, FftPath::avx512),
                         [](const testing::TestParamInfo<FftPath>& p) { return path_name(p.param); });

}  // namespace

// Readable parameters in failure messages.
void PrintTo(FftPath p, std::ostream* os) { *os << path_name(p); }
