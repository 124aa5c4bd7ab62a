// window_value: single-precision weights compared bit for bit, and the cases
// the formulas leave open.
#include <gtest/gtest.h>

#include "dsp/window.h"
#include "fft_test_util.h"

namespace {

// One row of the table: the window type, the sample index i, the gain and the length N in the
// order window_value takes them, and the single-precision weight it must return.
struct WindowCase {
  int type, i;
  float gain;
  int N;
  float expected;
};

// Results are compared through bits_of rather than as floats, so a one-ulp drift or a sign change
// of a zero fails. For example, the Hann ends at indices 0 and 2047 of a 2048-point window must be
// exactly 0, and the Blackman ends must be the small negative value listed.
TEST(WindowValue, KnownWeightsBitForBit) {
  const WindowCase cases[] = {
      {WINDOW_HAMMING, 0, 1.0f, 2048, 0.08000001311302185f},
      {WINDOW_HAMMING, 2047, 1.0f, 2048, 0.08000001311302185f},
      {WINDOW_HAMMING, 1023, 1.0f, 2048, 0.999999463558197f},
      {WINDOW_HANN, 0, 1.0f, 2048, 0.0f},
      {WINDOW_HANN, 2047, 1.0f, 2048, 0.0f},
      {WINDOW_HANN, 1023, 1.0f, 2048, 0.9999994039535522f},
      {WINDOW_HANN, 1024, 1.0f, 2048, 0.9999994039535522f},
      {WINDOW_BLACKMAN, 0, 1.0f, 2048, -1.4901161193847656e-08f},
      {WINDOW_BLACKMAN, 2047, 1.0f, 2048, -1.4901161193847656e-08f},
      {WINDOW_HAMMING_SINC, 0, 1.0f, 2048, 2.2262032217668093e-09f},
      {WINDOW_HAMMING_SINC, 2047, 1.0f, 2048, 2.2262032217668093e-09f},
      {WINDOW_HAMMING_SINC, 1023, 1.0f, 2048, 0.9999979138374329f},
      {WINDOW_HAMMING_SINC, 1024, 1.0f, 2048, 0.9999979138374329f},
      {WINDOW_HAMMING_SINC, 511, 1.0f, 2048, -0.0007886911043897271f},
      {WINDOW_TRIANGLE, 0, 1.0f, 2048, 0.0f},
      {WINDOW_TRIANGLE, 1024, 1.0f, 2048, 1.0f},
      {WINDOW_TRIANGLE, 2047, 1.0f, 2048, 0.0009765625f},
      {WINDOW_TRIANGLE, 0, 1.0f, 5, 0.0f},
      {WINDOW_TRIANGLE, 1, 1.0f, 5, 0.5f},
      {WINDOW_TRIANGLE, 2, 1.0f, 5, 1.0f},
      {WINDOW_TRIANGLE, 3, 1.0f, 5, 0.5f},
      {WINDOW_TRIANGLE, 4, 1.0f, 5, 0.0f},
      {WINDOW_RECTANGLE, 17, 0.3f, 2048, 0.30000001192092896f},
      {WINDOW_HANN, 1024, -2.0f, 2048, -2.0f * 0.9999994039535522f},
      // Decided here: unknown types give 0, short windows give the gain, the
      // centre of an odd-length sinc window gives its limit, the gain.
      {0, 5, 1.0f, 2048, 0.0f},
      {7, 5, 1.0f, 2048, 0.0f},
      {-1, 5, 1.0f, 2048, 0.0f},
      {WINDOW_HAMMING, 0, 0.7f, 1, 0.7f},
      {WINDOW_HANN, 0, 0.7f, 0, 0.7f},
      {WINDOW_BLACKMAN, 3, 0.7f, -4, 0.7f},
      {WINDOW_HAMMING_SINC, 0, 0.7f, 1, 0.7f},
      {WINDOW_TRIANGLE, 0, 0.7f, 1, 0.7f},
      {WINDOW_RECTANGLE, 0, 0.7f, 1, 0.7f},
      {WINDOW_HAMMING_SINC, 2, 1.0f, 5, 1.0f},
      {WINDOW_HAMMING_SINC, 1024, 0.7f, 2049, 0.7f},
      {WINDOW_HAMMING_SINC, 1024, -3.25f, 2049, -3.25f},
  };
  // The message calls window_value again so that a failure also prints the weight as a number
  // beside the bit comparison.
  for (const WindowCase& c : cases)
    EXPECT_EQ(bits_of(window_value(c.type, c.i, c.gain, c.N)), bits_of(c.expected))
        << "type " << c.type << " i " << c.i << " gain " << c.gain << " N " << c.N << ": got "
        << window_value(c.type, c.i, c.gain, c.N);
}

// For every type from WINDOW_HAMMING to WINDOW_RECTANGLE, and for i at 0, 97, … 2037, a gain of -1
// must give exactly the negated unit-gain weight and a gain of 0 must give 0. The loop relies on
// those type constants being consecutive.
TEST(WindowValue, GainScalesEveryShape) {
  for (int type = WINDOW_HAMMING; type <= WINDOW_RECTANGLE; type++) {
    for (int i = 0; i < 2048; i += 97) {
      const float one = window_value(type, i, 1.0f, 2048);
      EXPECT_EQ(bits_of(window_value(type, i, -1.0f, 2048)), bits_of(-one)) << type << " " << i;
      EXPECT_EQ(window_value(type, i, 0.0f, 2048), 0.0f) << type << " " << i;
    }
  }
}

// A tolerance is used here because i and 2047 - i go through the formula with different float
// rounding. WINDOW_TRIANGLE is left out because at N = 2048 it does not mirror: index 0 gives 0
// and index 2047 gives 0.0009765625.
TEST(WindowValue, SymmetricShapesMirrorAroundTheirCentre) {
  for (int type : {WINDOW_HAMMING, WINDOW_HANN, WINDOW_BLACKMAN, WINDOW_HAMMING_SINC}) {
    for (int i = 0; i < 2048; i += 61) {
      const float lo = window_value(type, i, 1.0f, 2048), hi = window_value(type, 2047 - i, 1.0f, 2048);
      EXPECT_NEAR(lo, hi, 2e-7f) << type << " " << i;
    }
  }
}

}  // namespace
