// The platform kit: the window, the drawing surface and its primitives, text,
// the keyboard, timed waits and the decoding of a recording into memory.
//
// Every operation reports failure with -1 (pointers with null). The kit keeps
// one window, one drawing surface and one table of decoded recordings; all of
// it is released by PlatformShutdown, after which PlatformStartup may run again.
// The first kit call of a run creates "Log.txt" in the working directory.
#pragma once

#include <cstdint>

// Colour value: 0xAARRGGBB, as ColorFromRgb makes it.
using KitColor = std::uint32_t;

// Key codes are DirectInput scan codes.
enum : int {
  KIT_KEY_ESCAPE = 1,
  KIT_KEY_ENTER = 28,
  KIT_KEY_SPACE = 57,
};

// Draw targets.
enum : int { KIT_BACK_BUFFER = -2 };

// ---- window and screen ----------------------------------------------------
// windowed: 1 = run in a window. Before start-up it only records the choice.
int ChangeWindowMode(int windowed);
// Before start-up it only records the size; after start-up it re-creates the
// surface at the new size (cleared to black), resizes and centres the window.
// Only 32 bits per pixel is accepted.
int ConfigureScreen(int width, int height, int bits_per_pixel, int refresh_rate);

// ---- start and end ----------------------------------------------------------
// 0 when the window ("spectrogram"), the surface, the font and input are ready;
// -1 with the cause in Log.txt otherwise.
int PlatformStartup();
// Releases everything the kit holds, decoded recordings included.
int PlatformShutdown();

// ---- drawing ------------------------------------------------------------------
int SelectDrawTarget(int target);          // KIT_BACK_BUFFER
int ClearTarget(const void* area);         // null: the whole target, black
KitColor ColorFromRgb(int r, int g, int b);
// One pixel wide; (x1, y1) drawn, (x2, y2) not; clipped to the surface.
int DrawLineSegment(int x1, int y1, int x2, int y2, KitColor colour, int thickness);
// Filled: covers x1 .. x2-1 by y1 .. y2-1. Outline: the same edges. Clipped.
int DrawRectangle(int x1, int y1, int x2, int y2, KitColor colour, int filled, int thickness);
// printf-style; the top-left corner of the character cell at (x, y).
int DrawTextFormatted(int x, int y, KitColor colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Shows the back buffer and waits for the display's next frame. The back
// buffer keeps its content.
int PresentFrame();

// ---- keyboard and time ----------------------------------------------------------
// Processes pending window events; 1 while the key is down, else 0.
int IsKeyHeld(int key_code);
// Waits while processing window events; returns at once once the window is closed.
int WaitWithMessages(int milliseconds);

// ---- sound decoding ---------------------------------------------------------------
// Decodes the whole file into interleaved little-endian signed 16-bit frames.
// The decoder is chosen by the file's content. A handle of 0 or more, or -1
// with the cause on one line of standard error and in Log.txt.
// The window keeps answering while it decodes; when it is closed meanwhile,
// decoding stops and an empty recording (one channel, no frames) is
// delivered, since nothing more can be shown.
int LoadSoundIntoMemory(const char* file_name);
// 0, or -1 for a handle that is not valid (then nothing is written). Null
// pointers are skipped. bits_per_sample is that of the delivered frames (16).
int QuerySoundFormat(int handle, int* channels, int* bits_per_sample, int* sample_rate,
                     int* is_float);
long long GetSoundFrameCount(int handle);
// Valid until PlatformShutdown.
const void* GetSoundSampleBuffer(int handle);

// ---- the program ----------------------------------------------------------------------
// The program's entry, defined by the program itself; main() calls it with
// empty arguments and returns its result as the exit code.
int WinMain(void* instance, void* previous_instance, char* command_line, int show_command);
