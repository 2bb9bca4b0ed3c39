// The level file's bytes and its error codes and texts, the same on every system.
#include "LevelGrid.h"

// Only builds the exception, so callers must throw it; a code without a case, such as
// ioCloseFailed, keeps its number in the text.
EInOutError InOutError(int Code) {
  switch (Code) {
    case ioFileNotFound: return {Code, "File not found"};
    case ioInvalidFilename: return {Code, "Invalid filename"};
    case ioTooManyOpenFiles: return {Code, "Too many open files"};
    case ioAccessDenied: return {Code, "File access denied"};
    case ioReadBeyondEnd: return {Code, "Read beyond end of file"};
    case ioDiskFull: return {Code, "Disk full"};
    default: return {Code, "I/O error " + std::to_string(Code)};
  }
}

// Bytes must hold FieldCells whole records; cell codes are not range-checked.
void DecodeLevel(const unsigned char* Bytes, TLevelGrid& Grid) {
  for (int K = 0; K < FieldCells; ++K) {
    const unsigned char* R = Bytes + K * LevelRecordSize;
    // Lowest byte first on any processor; widening before the shift keeps a top byte of 0x80 or
    // more out of the sign bit.
    uint32_t U = uint32_t(R[0]) | uint32_t(R[1]) << 8 | uint32_t(R[2]) << 16 | uint32_t(R[3]) << 24;
    // Columns are stored one after another: K = 23 is column 1, row 3.
    Grid[K / GridSize][K % GridSize] = static_cast<int32_t>(U);
  }
}

void EncodeLevel(const TLevelGrid& Grid, unsigned char* Bytes) {
  for (int K = 0; K < FieldCells; ++K) {
    // Unsigned, so a negative code keeps its bits: -1 becomes four 0xFF bytes.
    uint32_t U = static_cast<uint32_t>(Grid[K / GridSize][K % GridSize]);
    unsigned char* R = Bytes + K * LevelRecordSize;
    R[0] = U & 0xFF;
    R[1] = (U >> 8) & 0xFF;
    R[2] = (U >> 16) & 0xFF;
    R[3] = (U >> 24) & 0xFF;
  }
}
