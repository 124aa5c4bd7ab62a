// The SDL2 display backend: one window titled "spectrogram", not resizable,
// showing the surface through an XRGB8888 streaming texture where a GPU
// renders, else through the window's own surface.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>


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

// Without a GPU a renderer is GL on a software rasteriser, which takes more
// CPU than the whole sweep, much memory, and time before the first frame;
// the window's own surface (an X shared-memory image) shows the surface for
// a fraction of that. A renderer driver asked for by name is used as asked.
bool renderer_asked() {
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return driver && *driver;
}

bool gpu_device_present() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
  }
  return false;
}

// The name of the rasteriser behind a GL renderer when it is a software one.
const char* software_gl_name() {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
    return nullptr;
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned GL_RENDERER_NAME = 0x1F01;
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get_string ? get_string(GL_RENDERER_NAME) : nullptr;
  if (!name) return nullptr;
  const char* text = reinterpret_cast<const char*>(name);
  for (const char* software : {"llvmpipe", "softpipe", "swrast"})
    if (std::strstr(text, software)) return software;
  return nullptr;
}

bool check_window_surface(std::string& cause) {
  if (SDL_GetWindowSurface(window)) return true;
  cause = std::string("no window surface: ") + SDL_GetError();
  return false;
}

// Full screen shows the surface scaled to the display, keeping its shape,
// centred, as a renderer's logical size does.
SDL_Rect fitted(int width, int height, int out_width, int out_height) {
  SDL_Rect r{0, 0, out_width, out_height};
  if (static_cast<long>(width) * out_height > static_cast<long>(out_width) * height) {
    r.h = static_cast<int>(static_cast<long>(height) * out_width / width);
    r.y = (out_height - r.h) / 2;
  } else {
    r.w = static_cast<int>(static_cast<long>(width) * out_height / height);
    r.x = (out_width - r.w) / 2;
  }
  return r;
}

void present_on_window_surface() {
  SDL_Surface* target = SDL_GetWindowSurface(window);
  Surface& s = state.surface;
  if (!target) {
    log_line("PresentFrame: no window surface: %s", SDL_GetError());
    return;
  }
  if (target->w == s.width && target->h == s.height) {
    SDL_ConvertPixels(s.width, s.height, SDL_PIXELFORMAT_XRGB8888, s.pixels.data(), s.width * 4,
                      target->format->format, target->pixels, target->pitch);
  } else {
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        s.pixels.data(), s.width, s.height, 32, s.width * 4, SDL_PIXELFORMAT_XRGB8888);
    if (!source) {
      log_line("PresentFrame: %s", SDL_GetError());
      return;
    }
    SDL_Rect area = fitted(s.width, s.height, target->w, target->h);
    SDL_FillRect(target, nullptr, 0);
    SDL_BlitScaled(source, nullptr, target, &area);
    SDL_FreeSurface(source);
  }
  SDL_UpdateWindowSurface(window);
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
      case SDL_WINDOWEVENT_EXPOSED:
        // The window's surface still holds the last frame shown.
        if (!renderer && !state.closed) SDL_UpdateWindowSurface(window);
        break;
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
  else if (window) name += ", window surface";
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
    const bool asked = renderer_asked();
    if (asked || gpu_device_present()) {
      renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
      if (!renderer) log_line("no renderer (%s): the window's own surface shows the frames", SDL_GetError());
    }
    if (const char* software = renderer && !asked ? software_gl_name() : nullptr) {
      log_line("the renderer is GL on %s: the window's own surface shows the frames", software);
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
    }
    // A window surface of its own, not a texture on a renderer made for it.
    if (!renderer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (!window) {
    cause = std::string("no window: ") + SDL_GetError();
  } else if (renderer ? make_texture(cause) : check_window_surface(cause)) {
    // Full screen shows the surface scaled to the display, keeping its shape.
    if (renderer) SDL_RenderSetLogicalSize(renderer, s.width, s.height);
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
  if (!(renderer ? make_texture(cause) : check_window_surface(cause))) return false;
  if (renderer) SDL_RenderSetLogicalSize(renderer, s.width, s.height);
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
  if (renderer) {
    SDL_UpdateTexture(texture, nullptr, s.pixels.data(), s.width * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  } else {
    present_on_window_surface();
  }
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
