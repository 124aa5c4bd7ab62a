// DirectInput scan codes the viewer uses, mapped to SDL scancodes.
#pragma once

#include <SDL.h>

namespace kit {

// Up to two SDL scancodes for a key (Enter also on the keypad); the unused
// places hold SDL_SCANCODE_UNKNOWN. false for codes the kit does not map.
bool sdl_scancodes_for(int scan_code, SDL_Scancode (&out)[2]);

}  // namespace kit
