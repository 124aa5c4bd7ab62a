/*
 * Translates the kit's key codes into SDL scancodes; both slots start as SDL_SCANCODE_UNKNOWN, so
 * unfilled slots stay unknown.
 */
#include "keymap.h"

#include "kit/kit.h"

namespace kit {

bool sdl_scancodes_for(int scan_code, SDL_Scancode (&out)[2]) {
  out[0] = out[1] = SDL_SCANCODE_UNKNOWN;
  switch (scan_code) {
    case KIT_KEY_ESCAPE: out[0] = SDL_SCANCODE_ESCAPE; return true;
    case KIT_KEY_ENTER: out[0] = SDL_SCANCODE_RETURN; out[1] = SDL_SCANCODE_KP_ENTER; return true;
    case KIT_KEY_SPACE: out[0] = SDL_SCANCODE_SPACE; return true;
    default: return false;
  }
}

}  // namespace kit
