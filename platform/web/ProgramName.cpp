// Compiled into each program (coil_add_program) with that program's COIL_PROGRAM_NAME: the title its boxes show.
extern const char* const CoilProgramName;
const char* const CoilProgramName = COIL_PROGRAM_NAME;
