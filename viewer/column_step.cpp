// The column step: one screen column's frames become one waveform stroke per
// channel and are fed to the sliding analysis windows.
#include "envelope_scan.h"
#include "layout.h"
#include "picture.h"
#include "viewer.h"

namespace {

constexpr int KEEP = FFT_POINTS - FFT_INTERVAL;

// From the extreme reached first to the one reached second; the first end is
// stretched back to the previous stroke's end when that lies beyond it.
void draw_stroke(Extremes e, int& last_end, int column_x, int zero_y) {
  if (e.min_at < e.max_at) {
    if (last_end < e.col_min) e.col_min = last_end;
    DrawLineSegment(column_x, zero_y - e.col_min / WAVE_DIVISOR, column_x + 1,
                    zero_y - e.col_max / WAVE_DIVISOR, ColorFromRgb(255, 255, 0), 1);
    last_end = e.col_max;
  } else {
    if (last_end > e.col_max) e.col_max = last_end;
    DrawLineSegment(column_x, zero_y - e.col_max / WAVE_DIVISOR, column_x + 1,
                    zero_y - e.col_min / WAVE_DIVISOR, ColorFromRgb(255, 255, 0), 1);
    last_end = e.col_min;
  }
}

// Blocks whose heights can still be seen: the last one, and with a history
// the HISTORY_DEPTH before it, which its waterfall draws behind it.
int blocks_reaching_picture() { return LAYOUT_HAS_HISTORY ? 1 + HISTORY_DEPTH : 1; }

// Which of a column's analysis blocks are worked on, and where feeding starts.
struct BlockPlan {
  int blocks;      // blocks that fall in the column
  int first_kept;  // blocks before this one are neither analysed nor drawn
  int feed_from;   // first frame of the column written to the windows
  int fill;        // fill before that frame
};

BlockPlan plan_blocks(const ColumnStep& step, int fill) {
  // Block b of the column runs at frame first_at + b * FFT_INTERVAL, when fill
  // reaches FFT_POINTS - 1.
  const int first_at = FFT_POINTS - 2 - fill;
  const int blocks = first_at < step.hop ? (step.hop - 1 - first_at) / FFT_INTERVAL + 1 : 0;
  BlockPlan plan{blocks, 0, 0, fill};
  if (!step.bounded_column_work || blocks <= blocks_reaching_picture()) return plan;
  plan.first_kept = blocks - blocks_reaching_picture();
  // The first kept block's window holds the FFT_POINTS frames up to its own.
  // When they all lie in this column, feeding starts there with empty windows
  // and reaches that block with exactly the samples of the full feed; the
  // skipped blocks' shifts would only have moved samples it never reads.
  const int window_start = first_at + plan.first_kept * FFT_INTERVAL - (FFT_POINTS - 1);
  if (window_start > 0) {
    plan.feed_from = window_start;
    plan.fill = -1;
  }
  return plan;
}

}  // namespace

void column_step(const ColumnStep& step, Sweep& sweep, Buffers& buffers,
                 const Picture& picture) {
  const int channels = step.channel_count;
  Extremes extremes[MAX_CHANNELS];
  scan_extremes(sweep.cursor, step.hop, channels, extremes);

  const BlockPlan plan = plan_blocks(step, sweep.fill);
  // Blocks of the column already passed when feeding starts late.
  int block = plan.feed_from > 0 ? plan.first_kept : 0;
  sweep.fill = plan.fill;
  const std::int16_t* frame = sweep.cursor + static_cast<long>(plan.feed_from) * channels;
  for (int j = plan.feed_from; j < step.hop; ++j, frame += channels) {
    sweep.fill += 1;
    for (int ch = 0; ch < channels; ++ch) buffers.samples[ch][sweep.fill] = frame[ch];
    if (sweep.fill >= FFT_POINTS - 1) {
      if (block >= plan.first_kept) {
        // Each block clears the boxes that hold all of its drawing, so only
        // the column's last block is seen at the present.
        const bool drawn = !step.bounded_column_work || block == plan.blocks - 1;
        analysis_block(buffers, picture, drawn);
      }
      for (int ch = 0; ch < channels; ++ch) {
        int* s = buffers.samples[ch];
        for (int i = 0; i < KEEP; ++i) s[i] = s[i + FFT_INTERVAL];
      }
      sweep.fill = KEEP - 1;
      ++block;
    }
  }
  sweep.cursor += static_cast<long>(step.hop) * channels;
  for (int ch = 0; ch < channels; ++ch) {
    draw_stroke(extremes[ch], sweep.last_end[ch], step.column_x, picture.zero_y[ch]);
  }
}
