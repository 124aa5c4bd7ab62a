/*
 * Splits a long recording into page-aligned frame ranges and decodes each on its own thread, with
 * its own decoder and spill file. Every part but the first seeks `lead` frames before its start
 * and keeps those frames in memory, then writes its own range to its file from offset 0. After all
 * threads are joined, each lead's tail is compared with the end of the part before it, and the
 * files are mapped one after another as the recording. A stop request in any part wins over every
 * other outcome; any other failure makes the whole result one_pass. The spill files go to
 * release_spill_files together when decode_in_parts returns, whatever the result.
 */
#include "decode_parts.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#include "decode_stop.h"
#include "large_page_view.h"
#include "sound_table.h"
#include "spill_file.h"

namespace kit {
namespace {

// One thread's work and outcome; result stays done unless read_frames or decode_part sets it
// otherwise, with the reason in why.
struct Part {
  long long start = 0;  // first frame this part delivers
  long long end = 0;    // one past its last (the last part: the container's count)
  long long lead = 0;   // frames decoded before `start` for the check
  // lead * channels samples; they are kept only for lead_agrees and never written to the file.
  std::vector<std::int16_t> lead_frames;
  // Frames written to this part's file; only set when read_frames succeeds, else it stays 0.
  long long delivered = 0;
  PartsResult result = PartsResult::done;
  std::string why;
};

// Reads exactly `count` frames (all to the end when `to_end`), handing each
// chunk to `take`; false with the reason in the part.
template <typename Take>
bool read_frames(PartDecoder& decoder, int channels, long long count, bool to_end,
                 std::vector<std::int16_t>& chunk, Part& part, Take take) {
  long long done = 0;
  const std::size_t room = read_chunk_frames(channels);
  // With to_end the count is ignored, and only a read of 0 frames ends the loop.
  while (to_end || done < count) {
    // Polled once per chunk, so a stop takes effect within one chunk's decode.
    if (decode_stop_requested()) {
      part.result = PartsResult::stopped;
      return false;
    }
    std::size_t want = room;
    // The last chunk is cut to what remains: with room 131072 and 5000 frames left, want is 5000.
    if (!to_end && static_cast<long long>(want) > count - done)
      want = static_cast<std::size_t>(count - done);
    const long long got = decoder.read(chunk.data(), want);
    // A decoder's -1 becomes one_pass rather than an error, so the plain decode reports the
    // problem itself.
    if (got < 0) {
      part.result = PartsResult::one_pass;
      part.why = "a part found what a plain decode must report, near frame " +
                 std::to_string(part.start + done);
      return false;
    }
    // Before the count is reached, 0 means the part is shorter than its range; with to_end it is
    // the normal end.
    if (got == 0) {
      if (to_end) break;
      part.result = PartsResult::one_pass;
      part.why = "a part ended early, at frame " + std::to_string(part.start + done);
      return false;
    }
    // take gets `done`, the offset within this call, which the callers use as their write
    // position.
    if (!take(chunk.data(), got, done)) return false;
    done += got;
    // Checked after each chunk against the absolute frame, so a part may read up to one chunk past
    // the limit before giving up.
    if (part.start + done > sound_limits().max_frames) {
      part.result = PartsResult::one_pass;
      part.why = "it is too long";
      return false;
    }
  }
  part.delivered = done;
  return true;
}

// Runs on its own thread and writes only its own Part and file; threads share just the read-only
// plan and the stop flag.
void decode_part(const PartsPlan& plan, bool last, SpillFile& file, Part& part) {
  const int channels = plan.channels;
  const std::size_t frame_bytes = static_cast<std::size_t>(channels) * sizeof(std::int16_t);
  std::unique_ptr<PartDecoder> decoder = plan.open();
  // The first part reads from the fresh decoder without seeking; the others seek to lead frames
  // before their start.
  if (!decoder || (part.start > 0 && !decoder->seek(part.start - part.lead))) {
    part.result = PartsResult::one_pass;
    part.why = "a part could not start at frame " + std::to_string(part.start - part.lead);
    return;
  }
  std::vector<std::int16_t> chunk(read_chunk_frames(channels) * static_cast<std::size_t>(channels));
  part.lead_frames.resize(static_cast<std::size_t>(part.lead) * static_cast<std::size_t>(channels));
  // The lead is read exactly (to_end false), even in the last part; an early end there means
  // one_pass.
  if (!read_frames(*decoder, channels, part.lead, false, chunk, part,
                   [&](const std::int16_t* frames, long long n, long long at) {
                     std::memcpy(part.lead_frames.data() + at * channels, frames,
                                 static_cast<std::size_t>(n) * frame_bytes);
                     return true;
                   }))
    return;
  // Only the last part reads to the end instead of end - start, so a frame count that is an
  // estimate can be exceeded or fall short; the others stop exactly at end.
  read_frames(*decoder, channels, part.end - part.start, last, chunk, part,
              [&](const std::int16_t* frames, long long n, long long at) {
                // Offsets are relative to this part's start, so each file begins with the part's
                // first frame; a failed write leaves its reason in why.
                if (file.write(frames, static_cast<std::size_t>(n) * frame_bytes,
                               static_cast<std::uint64_t>(at) * frame_bytes, part.why))
                  return true;
                part.result = PartsResult::one_pass;
                return false;
              });
}

// Whether a part's lead equals what the part before it delivered there
// (into `file`), over the last `agree` frames; false with the reason.
bool lead_agrees(const PartsPlan& plan, const SpillFile& file, const Part& before_part,
                 const Part& part, std::string& why) {
  const std::size_t channels = static_cast<std::size_t>(plan.channels);
  // Only the lead's last `agree` frames are compared: with agree 48000 and lead 96000, the first
  // half of the lead may differ.
  const long long agree = std::min(plan.agree, part.lead);
  std::vector<std::int16_t> before(static_cast<std::size_t>(agree) * channels);
  const std::size_t bytes = before.size() * sizeof(std::int16_t);
  // Frame offset into the previous part's file: before_part.start 0, part.start 1000000 and agree
  // 48000 give frame 952000.
  const std::uint64_t at = static_cast<std::uint64_t>(part.start - agree - before_part.start);
  if (!file.read(before.data(), bytes, at * channels * sizeof(std::int16_t))) {
    why = "the temporary file cannot be read back";
    return false;
  }
  const std::int16_t* lead_end = part.lead_frames.data() + part.lead_frames.size();
  // The lead's tail, its last agree frames, ends at part.start, just where the previous part's
  // frames end.
  if (std::memcmp(before.data(), lead_end - before.size(), bytes) != 0) {
    why = "the parts do not agree before frame " + std::to_string(part.start);
    return false;
  }
  return true;
}

}  // namespace

// Returns 1 when the count is 0 or less or the decoded samples fit within spill_bytes; otherwise
// the configured count, or the hardware thread count when none is configured.
int parts_for(const PartsPlan& plan) {
  const SoundLimits& limits = sound_limits();
  const std::uint64_t bytes = static_cast<std::uint64_t>(plan.frames) *
                              static_cast<std::uint64_t>(plan.channels) * sizeof(std::int16_t);
  if (plan.frames <= 0 || bytes <= limits.spill_bytes) return 1;
  int parts = limits.decode_parts > 0 ? limits.decode_parts
                                      : static_cast<int>(std::thread::hardware_concurrency());
  // Each part is long against its lead, so the lead's cost stays small.
  const long long longest = plan.frames / std::max(4 * plan.preroll, 1LL);
  if (parts > longest) parts = static_cast<int>(longest);
  // hardware_concurrency and longest may both be 0, hence the floor of 1.
  return std::max(parts, 1);
}

PartsResult decode_in_parts(const PartsPlan& plan, int parts, Recording& recording,
                            std::string& how, std::string& why) {
  // A file per part: writers of one file wait for each other on its lock.
  std::vector<SpillFile> files(static_cast<std::size_t>(parts));
  // Files not handed over (stopped, or decoding again in one pass) go together.
  struct ReleaseTogether {
    std::vector<SpillFile>& files;
    ~ReleaseTogether() { release_spill_files(files.data(), files.size()); }
  } release_together{files};
  for (SpillFile& file : files) {
    // If any file cannot be made, everything goes to one pass before a thread starts.
    if (!file.create(why)) return PartsResult::one_pass;
  }
  // Parts start on page boundaries of the frames, so that their files map
  // one after the other.
  const long long frame_bytes = plan.channels * static_cast<long long>(sizeof(std::int16_t));
  const long long page = sysconf(_SC_PAGESIZE);
  // align is the smallest frame count whose bytes fill whole pages: 4096-byte pages and 6-byte
  // frames give 4096 / 2 = 2048 frames, three pages.
  const long long align = page / std::gcd(page, frame_bytes);
  std::vector<Part> list(static_cast<std::size_t>(parts));
  for (int k = 0; k < parts; ++k) {
    Part& part = list[static_cast<std::size_t>(k)];
    // Rounded down to a multiple of align: 10,000,000 frames, 4 parts and align 1024 put part 1 at
    // 2,499,584.
    part.start = plan.frames * k / parts / align * align;
    // A lead is never longer than the part's start, since there are no frames before frame 0.
    part.lead = k == 0 ? 0 : std::min(plan.preroll, part.start);
    // Each end is the next part's start, so the ranges cover all frames with no gap or overlap.
    if (k > 0) list[static_cast<std::size_t>(k) - 1].end = part.start;
  }
  list.back().end = plan.frames;
  std::vector<std::thread> threads;
  try {
    for (int k = 0; k < parts; ++k)
      threads.emplace_back(decode_part, std::cref(plan), k == parts - 1,
                           std::ref(files[static_cast<std::size_t>(k)]),
                           std::ref(list[static_cast<std::size_t>(k)]));
  } catch (const std::system_error&) {
    // The parts already running are ended as if stopped.
    for (std::size_t k = threads.size(); k < list.size(); ++k) {
      list[k].result = PartsResult::one_pass;
      list[k].why = "no thread for a part";
    }
  }
  // Every started thread is joined before any result is read, on every path.
  for (std::thread& t : threads) t.join();
  // A stop in any part wins, so no one-pass decode follows it.
  for (const Part& part : list) {
    if (part.result == PartsResult::stopped) return PartsResult::stopped;
  }
  for (const Part& part : list) {
    // The first failing part's reason is the one reported.
    if (part.result != PartsResult::done) {
      why = part.why;
      return PartsResult::one_pass;
    }
  }
  // Leads are compared only after all threads are done, since the previous part's frames must
  // already be in its file.
  for (std::size_t k = 1; k < list.size(); ++k) {
    if (!lead_agrees(plan, files[k - 1], list[k - 1], list[k], why)) return PartsResult::one_pass;
  }
  const Part& last = list.back();
  // Every part before the last delivered exactly its range, so the total is the last part's start
  // plus what it delivered.
  const long long frames = last.start + last.delivered;
  if (plan.exact_count && frames != plan.frames) {
    why = "the parts deliver " + std::to_string(frames) + " frames where the container says " +
          std::to_string(plan.frames);
    return PartsResult::one_pass;
  }
  std::vector<std::uint64_t> lengths;
  // Each file's byte length, so the files can be mapped end to end.
  for (const Part& part : list) lengths.push_back(static_cast<std::uint64_t>(part.delivered * frame_bytes));
  if (!map_one_after_another(files.data(), lengths.data(), files.size(), plan.channels, recording, why))
    return PartsResult::one_pass;
  how = "in " + std::to_string(parts) + " parts at once; " + files[0].where() +
        large_page_view_note(recording.map_base);
  return PartsResult::done;
}

PartsResult try_parts(const PartsPlan& plan, int sample_rate, Decoded& out) {
  // Fewer than two parts returns one_pass without trying, and adds no note.
  const int parts = parts_for(plan);
  if (parts < 2) return PartsResult::one_pass;
  std::string how, why;
  const PartsResult result = decode_in_parts(plan, parts, out.recording, how, why);
  if (result == PartsResult::done) {
    // On stopped the notes get nothing.
    out.recording.sample_rate = sample_rate;
    add_note(out.notes, how);
  } else if (result == PartsResult::one_pass) {
    add_note(out.notes, "decoded in one pass: " + why);
  }
  return result;
}

}  // namespace kit
