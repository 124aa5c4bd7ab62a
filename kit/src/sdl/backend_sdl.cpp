// The SDL2 display backend: one window titled "spectrogram", not resizable,
// showing the surface through an XRGB8888 streaming texture.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>


#include "backend.h"
#include "keymap.h"
#include "log.h"
#include "pacing.h"
#include "state.h"

namespace kit::backend {
namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
Pacer pacer;

bool make_texture(std::string& cause) {
  if (texture) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                              state.surface.width, state.surface.height);
  if (!texture) cause = std::string("no texture: ") + SDL_GetError();
  return texture != nullptr;
}

Uint32 fullscreen_flag(bool windowed) { return windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP; }

void mark_closed(const char* how) {
  if (state.closed) return;
  state.closed = true;
  log_line("window closed (%s)", how);
  // Take the window off the screen at once; what follows is never shown.
  SDL_HideWindow(window);
}

void handle(const SDL_Event& e) {
  if (e.type == SDL_QUIT) {
    mark_closed("quit request");
  } else if (e.type == SDL_WINDOWEVENT) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_CLOSE: mark_closed("close box"); break;
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_HIDDEN: state.hidden = true; break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SHOWN: state.hidden = false; break;
      default: break;
    }
  }
}

// Once the X server or the window is gone nothing more can be shown, and
// Xlib would end the program with its own words and exit code 1. Say it in
// the program's words instead, in the log and on standard error, and end
// as a run without a window does.
Window x11_window = 0;
Window x11_first_window = 0;  // the one SDL made before a GL renderer made it anew
XErrorHandler earlier_x_error_handler = nullptr;

[[noreturn]] void end_display_lost(const char* how) {
  log_line("display lost (%s): the run ends", how);
  tell_user("the display was lost (%s); the run ends", how);
  _exit(-1);
}

int on_x_io_error(Display*) { end_display_lost("the connection to the X server broke"); }

int on_x_error(Display* display, XErrorEvent* error) {
  // Any failed request on the window itself (BadWindow, GLXBadDrawable, ...)
  // means it was destroyed under the program; Xlib's default would exit.
  if (error->resourceid == x11_window || error->resourceid == x11_first_window)
    end_display_lost("the window was destroyed");
  return earlier_x_error_handler ? earlier_x_error_handler(display, error) : 0;
}

void watch_x11_display() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  const bool watching = x11_window != 0;
  x11_window = info.info.x11.window;
  if (watching) return;
  x11_first_window = x11_window;
  earlier_x_error_handler = XSetErrorHandler(on_x_error);
  XSetIOErrorHandler(on_x_io_error);
}

}  // namespace

std::string driver_name() {
  const char* video = SDL_GetCurrentVideoDriver();
  SDL_RendererInfo info{};
  std::string name = video ? video : "?";
  if (renderer && SDL_GetRendererInfo(renderer, &info) == 0) name += std::string(", renderer ") + info.name;
  return name;
}

bool open(std::string& cause) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    cause = std::string("SDL cannot start its video: ") + SDL_GetError();
    SDL_Quit();
    return false;
  }
  const ScreenSettings& s = state.screen;
  window = SDL_CreateWindow("spectrogram", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            s.width, s.height, SDL_WINDOW_SHOWN | fullscreen_flag(s.windowed));
  if (window) {
    // The window is on the screen from here on, so it can be lost from here on.
    watch_x11_display();
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!window) {
    cause = std::string("no window: ") + SDL_GetError();
  } else if (!renderer) {
    cause = std::string("no renderer: ") + SDL_GetError();
  } else if (make_texture(cause)) {
    // Full screen shows the surface scaled to the display, keeping its shape.
    SDL_RenderSetLogicalSize(renderer, s.width, s.height);
    watch_x11_display();  // a GL renderer may have made the window anew
    pacer_start(pacer, s.refresh_rate);
    return true;
  }
  close();
  return false;
}

void close() {
  if (x11_window) {
    XSetErrorHandler(earlier_x_error_handler);
    XSetIOErrorHandler(nullptr);
    x11_window = 0;
    x11_first_window = 0;
  }
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  SDL_Quit();
}

bool resize(std::string& cause) {
  const ScreenSettings& s = state.screen;
  SDL_SetWindowSize(window, s.width, s.height);
  if (!make_texture(cause)) return false;
  SDL_RenderSetLogicalSize(renderer, s.width, s.height);
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  pacer_start(pacer, s.refresh_rate);
  return true;
}

void set_windowed(bool windowed) {
  if (SDL_SetWindowFullscreen(window, fullscreen_flag(windowed)) != 0)
    log_line("ChangeWindowMode: %s", SDL_GetError());
}

void present() {
  const Surface& s = state.surface;
  SDL_UpdateTexture(texture, nullptr, s.pixels.data(), s.width * 4);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  pacer_after_present(pacer);
}

void pump() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
}

bool wait_for_event(int milliseconds) {
  SDL_Event e;
  // The wait pumps the events itself; only after one came can more be queued.
  if (!SDL_WaitEventTimeout(&e, milliseconds)) return false;
  handle(e);
  pump();
  return true;
}

bool key_down(int scan_code) {
  SDL_Scancode codes[2];
  if (!sdl_scancodes_for(scan_code, codes)) return false;
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  return keys[codes[0]] || (codes[1] != SDL_SCANCODE_UNKNOWN && keys[codes[1]]);
}

void wait(int milliseconds, bool until_shown) {
  const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(milliseconds);
  SDL_Event e;
  while (!state.closed && !(until_shown && !state.hidden)) {
    const Uint64 now = SDL_GetTicks64();
    if (now >= end) break;
    // Short slices, so that a quit request raised by a signal is seen soon.
    const int slice = static_cast<int>(end - now < 100 ? end - now : 100);
    if (SDL_WaitEventTimeout(&e, slice)) handle(e);
  }
}

}  // namespace kit::backend
