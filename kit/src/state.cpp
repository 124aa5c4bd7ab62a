#include "state.h"

namespace kit {

KitState state;

}  // namespace kit
