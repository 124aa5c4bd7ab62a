// The programs' entry: the viewer's entry function with empty arguments, its
// result as the exit code.
#include "kit/kit.h"

int main() {
  char empty[] = "";
  return WinMain(nullptr, nullptr, empty, 0);
}
