// Helpers the public operations share.
#pragma once

namespace kit {

// Holds while the window is minimised or hidden, processing events, until it
// is shown again or closed. Never looks at focus.
void hold_while_hidden();

// true when the kit has a surface to draw on; logs the failure otherwise.
bool require_started(const char* operation);

}  // namespace kit
