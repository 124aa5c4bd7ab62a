// Releases every decoded recording (the sound part of the kit defines it; a
// weak empty default stands in when that part is not linked).
#pragma once

namespace kit {
void sound_release_all();
}
