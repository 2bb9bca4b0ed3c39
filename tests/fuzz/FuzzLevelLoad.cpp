// libFuzzer target: any bytes, written as a level file, must load whole or leave the grid exactly as it was.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LevelGrid.h"

namespace {

std::string Folder;
std::string FilePath;

void Fail(const char* What) {
  std::fprintf(stderr, "fuzz_level_load: %s: %s\n", What, std::strerror(errno));
  std::abort();
}

void RemoveScratch() {
  ::unlink(FilePath.c_str());
  ::rmdir(Folder.c_str());
}

// No file decodes to this by accident of the check: a failed load is compared with it, a good one with the input.
TLevelGrid Sentinel() {
  TLevelGrid G;
  for (int K = 0; K < FieldCells; ++K) G[K / GridSize][K % GridSize] = static_cast<int32_t>(0xC0DE0000u ^ K);
  return G;
}

// Overwritten in place and then cut to length: truncating to zero first makes ext4 flush the file at every close,
// which slows the run many times over.
void WriteInput(const uint8_t* Data, size_t Size) {
  int Fd = ::open(FilePath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (Fd < 0) Fail("cannot write the input file");
  for (size_t Done = 0; Done < Size;) {
    ssize_t N = ::pwrite(Fd, Data + Done, Size - Done, static_cast<off_t>(Done));
    if (N <= 0) Fail("cannot write the input file");
    Done += static_cast<size_t>(N);
  }
  if (::ftruncate(Fd, static_cast<off_t>(Size)) != 0) Fail("cannot cut the input file to length");
  if (::close(Fd) != 0) Fail("cannot close the input file");
}

// Record k of the input, read here byte by byte rather than by the decoder under test.
int32_t Record(const uint8_t* Data, int K) {
  const uint8_t* R = Data + 4 * K;
  return static_cast<int32_t>(uint32_t(R[0]) | uint32_t(R[1]) << 8 | uint32_t(R[2]) << 16 | uint32_t(R[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* Tmp = std::getenv("TMPDIR");
  std::string Template = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/coil-fuzz-XXXXXX";
  if (!::mkdtemp(Template.data())) Fail("cannot make a scratch folder");
  Folder = Template;
  FilePath = Folder + "/level.dat";
  std::atexit(RemoveScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  WriteInput(Data, Size);
  const TLevelGrid Before = Sentinel();
  TLevelGrid Grid = Before;
  try {
    LoadLevel(FilePath, Grid);
  } catch (const EInOutError& E) {
    // Only a file too short for 400 records may fail, with the end-of-file error, and then no cell may change.
    if (Size >= size_t(LevelFileSize) || E.ErrorCode() != ioReadBeyondEnd || Grid != Before) __builtin_trap();
    return 0;
  }
  if (Size < size_t(LevelFileSize)) __builtin_trap();
  for (int K = 0; K < FieldCells; ++K)
    if (Grid[K / GridSize][K % GridSize] != Record(Data, K)) __builtin_trap();
  return 0;
}
