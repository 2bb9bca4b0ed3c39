// Compiled into each program (coil_add_program) with that program's COIL_PROGRAM_NAME, COIL_DESKTOP_FILE_NAME and COIL_PROGRAM_VERSION, beside
// its icon's pixels (IconPixels).
#include "ProgramIdentity.h"

extern const TIconImage CoilIconImages[];

namespace {

[[maybe_unused]] const bool Named = [] {
  ThisProgram() = {COIL_PROGRAM_NAME, COIL_DESKTOP_FILE_NAME, CoilIconImages, COIL_PROGRAM_VERSION};
  return true;
}();

}  // namespace
