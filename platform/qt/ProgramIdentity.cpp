// Compiled into each program (coil_add_program) with that program's COIL_PROGRAM_NAME and COIL_DESKTOP_FILE_NAME.
#include "ProgramIdentity.h"

namespace {

[[maybe_unused]] const bool Named = [] {
  ThisProgram() = {COIL_PROGRAM_NAME, COIL_DESKTOP_FILE_NAME};
  return true;
}();

}  // namespace
