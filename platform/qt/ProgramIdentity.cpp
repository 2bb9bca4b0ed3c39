// Compiled into each program (coil_add_program) with that program's COIL_PROGRAM_NAME, COIL_DESKTOP_FILE_NAME and
// COIL_ICON_SIZES.
#include "ProgramIdentity.h"

namespace {

[[maybe_unused]] const bool Named = [] {
  ThisProgram() = {COIL_PROGRAM_NAME, COIL_DESKTOP_FILE_NAME, COIL_ICON_SIZES};
  return true;
}();

}  // namespace
