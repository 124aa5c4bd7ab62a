#pragma once
// Window weights: the factor by which sample i of a block of N samples is
// multiplied before a transform.

constexpr int WINDOW_HAMMING = 1;
constexpr int WINDOW_HANN = 2;
constexpr int WINDOW_BLACKMAN = 3;
constexpr int WINDOW_HAMMING_SINC = 4;  // sinc weighted by a Hamming curve
constexpr int WINDOW_TRIANGLE = 5;
constexpr int WINDOW_RECTANGLE = 6;

// Returns gain * w(i) of the chosen shape, rounded once to single precision.
// Types 1 to 3 are symmetric over N - 1; the triangle peaks at i = N/2
// (integer division); the rectangle returns the gain. i is not compared with
// N: outside 0 .. N-1 the formulas simply continue.
//
// Cases the formulas leave open, decided here:
//   - a type outside 1..6 returns 0;
//   - N below 2 returns the gain for every shape (no division by zero);
//   - WINDOW_HAMMING_SINC at the centre sample of an odd N (where sin(t)/t is
//     0/0) returns the limit, which is the gain.
float window_value(int type, int i, float gain, int N);
