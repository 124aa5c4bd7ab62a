// WinMain: start the platform, decode "1.wav", allocate the buffer set, draw
// the layout, sweep one column per displayed frame, draw the final frame,
// wait, shut down, release and return the exit code.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dsp/window.h"
#include "kit/kit.h"
#include "layout.h"
#include "viewer.h"

namespace {

constexpr const char* SOUND_FILE = "1.wav";

// Allocates one buffer and records it; false once any allocation has failed,
// so that the rest are skipped and everything recorded can be released.
template <typename T>
bool allocate(T*& slot, std::size_t count, bool ok) {
  slot = nullptr;
  if (!ok) return false;
  slot = static_cast<T*>(std::malloc(count * sizeof(T)));
  return slot != nullptr;
}

bool allocate_buffers(Buffers& b) {
  bool ok = true;
  ok = allocate(b.fft_buf[0], FFT_DOUBLES, ok);
  ok = allocate(b.fft_buf[1], FFT_DOUBLES, ok);
  // 2 + sqrt(length) ints, sized at run time as the transform's rule states.
  const std::size_t work_bytes = static_cast<std::size_t>((std::sqrt(static_cast<double>(FFT_DOUBLES)) + 2.0) * 4.0);
  ok = allocate(b.bitrev_work, work_bytes / sizeof(int), ok);
  ok = allocate(b.twiddle, FFT_DOUBLES / 2, ok);
  ok = allocate(b.spectrum[0], SPECTRUM_BINS, ok);
  ok = allocate(b.spectrum[1], SPECTRUM_BINS, ok);
  for (int g = 0; g < HISTORY_DEPTH; ++g) {
    for (int ch = 0; ch < MAX_CHANNELS; ++ch) {
      b.history[ch][g] = nullptr;
      if (LAYOUT_HAS_HISTORY) ok = allocate(b.history[ch][g], SPECTRUM_BINS, ok);
    }
  }
  ok = allocate(b.samples[0], FFT_POINTS, ok);
  ok = allocate(b.samples[1], FFT_POINTS, ok);
  b.window_table = nullptr;
  b.heights = nullptr;
  if (!ok) return false;

  for (int ch = 0; ch < MAX_CHANNELS; ++ch) {
    for (int i = 0; i < FFT_POINTS; ++i) b.samples[ch][i] = 0;
  }
  if (LAYOUT_HAS_HISTORY) {
    for (int g = 0; g < HISTORY_DEPTH; ++g) {
      for (int ch = 0; ch < MAX_CHANNELS; ++ch) {
        for (int k = 0; k < SPECTRUM_BINS; ++k) b.history[ch][g][k] = 0;
      }
    }
  }
  if (!allocate(b.window_table, FFT_POINTS, true)) return false;
  for (int i = 0; i < FFT_POINTS; ++i) {
    b.window_table[i] = window_value(WINDOW_HANN, i, 1.0f, FFT_POINTS);
  }
  if (!allocate(b.heights, 1, true)) return false;
  fill_height_table(*b.heights);
  return true;
}

// free(nullptr) is a no-op, so this also releases a partly allocated set.
void release_buffers(Buffers& b) {
  std::free(b.samples[1]);
  std::free(b.samples[0]);
  std::free(b.spectrum[1]);
  std::free(b.spectrum[0]);
  std::free(b.twiddle);
  std::free(b.bitrev_work);
  std::free(b.fft_buf[1]);
  std::free(b.fft_buf[0]);
  for (int g = 0; g < HISTORY_DEPTH; ++g) {
    for (int ch = 0; ch < MAX_CHANNELS; ++ch) std::free(b.history[ch][g]);
  }
  std::free(b.window_table);
  std::free(b.heights);
}

// The recording cannot be shown: say why on one line (unless the kit has
// said it), then end with 1.
int give_up(const char* reason, Buffers* buffers) {
  if (reason != nullptr)
    std::fprintf(stderr, "spectrogram: cannot show \"%s\": %s (see Log.txt)\n", SOUND_FILE, reason);
  PlatformShutdown();
  if (buffers != nullptr) release_buffers(*buffers);
  return 1;
}

void wait_for_resume() {
  for (;;) {
    if (IsKeyHeld(KIT_KEY_ENTER) == 1) return;
    if (IsKeyHeld(KIT_KEY_ESCAPE) == 1) return;
  }
}

void column_loop(int frame_count, int hop, int sound_handle, Buffers& buffers,
                 const Picture& picture, const RunSettings& settings) {
  ColumnStep step{hop, LEFT_MARGIN, picture.channel_count, settings.bounded_column_work};
  Sweep sweep{static_cast<const std::int16_t*>(GetSoundSampleBuffer(sound_handle)), -1, {0, 0}};
  int position = 0;
  while (position < frame_count) {
    // The last column is always skipped: its frames are never read.
    if (position < frame_count - hop) column_step(step, sweep, buffers, picture);
    step.column_x += 1;
    PresentFrame();
    if (IsKeyHeld(KIT_KEY_SPACE) == 1) wait_for_resume();
    if (IsKeyHeld(KIT_KEY_ESCAPE) == 1) break;
    position += hop;
  }
}

}  // namespace

int WinMain(void* instance, void* previous_instance, char* command_line, int show_command) {
  (void)instance;
  (void)previous_instance;
  (void)command_line;
  (void)show_command;
  return spectrogram_run(RunSettings{});
}

int spectrogram_run(const RunSettings& settings) {
  ChangeWindowMode(1);
  ConfigureScreen(PLOT_WIDTH, PLOT_HEIGHT_MONO + 40, SCREEN_BITS, SCREEN_RATE);
  if (PlatformStartup() < 0) return -1;

  const int sound_handle = LoadSoundIntoMemory(SOUND_FILE);
  // The kit names the cause on standard error and in Log.txt.
  if (sound_handle < 0) return give_up(nullptr, nullptr);
  int channel_count = 0;
  int sample_bits = 0;
  int sample_rate = 0;
  if (QuerySoundFormat(sound_handle, &channel_count, &sample_bits, &sample_rate, nullptr) < 0) {
    return give_up("its format cannot be read", nullptr);
  }
  if (sample_bits != 16) {
    char reason[96];
    std::snprintf(reason, sizeof reason, "%d bits per sample, only 16-bit samples are drawn",
                  sample_bits);
    return give_up(reason, nullptr);
  }
  if (sample_rate <= 0) {
    char reason[96];
    std::snprintf(reason, sizeof reason, "sample rate %d Hz", sample_rate);
    return give_up(reason, nullptr);
  }
  // hop rounds up, so frame_count + columns - 1 must fit in an int: a bound
  // of each layout's own, a little below what the kit delivers.
  const long long frames = GetSoundFrameCount(sound_handle);
  if (frames < 0 || frames > INT_MAX - (PLOT_WIDTH - LEFT_MARGIN - 1)) {
    return give_up("the recording is too long", nullptr);
  }
  const int frame_count = static_cast<int>(frames);
  if (frame_count > 0 && GetSoundSampleBuffer(sound_handle) == nullptr) {
    return give_up("its samples cannot be read", nullptr);
  }
  const int hop = frames_per_column(frame_count);

  Picture picture{};
  picture.frequency = frequency_scale(sample_rate);

  Buffers buffers{};
  if (!allocate_buffers(buffers)) return give_up("out of memory", &buffers);
  picture.time = time_scale(frame_count, sample_rate, hop);

  if (channel_count == 1 || channel_count == 2) {
    picture_geometry(channel_count, picture);
    if (channel_count == 2) {
      ConfigureScreen(PLOT_WIDTH, PLOT_HEIGHT_STEREO + 80, SCREEN_BITS, SCREEN_RATE);
    }
    draw_static_picture(picture);
    column_loop(frame_count, hop, sound_handle, buffers, picture, settings);
    draw_final_frame(picture);
  } else {
    std::fprintf(stderr,
                 "spectrogram: \"%s\" has %d channels; only recordings of 1 or 2 channels are "
                 "drawn\n",
                 SOUND_FILE, channel_count);
  }

  WaitWithMessages(3000);
  PlatformShutdown();
  release_buffers(buffers);
  return 0;
}
