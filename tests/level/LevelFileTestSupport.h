// What the level file's tests share on every system: test files written byte by byte, a scratch folder, and a
// snapshot of a folder that shows whether a failed save changed anything.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "LevelGrid.h"

namespace fs = std::filesystem;

using TBytes = std::vector<unsigned char>;

inline const std::string TextNotFound = "File not found";
inline const std::string TextInvalidName = "Invalid filename";
inline const std::string TextTooManyFiles = "Too many open files";
inline const std::string TextAccessDenied = "File access denied";
inline const std::string TextBeyondEnd = "Read beyond end of file";
inline const std::string TextDiskFull = "Disk full";

// Paths reach the level file as UTF-8 on every system; std::filesystem speaks the system's own form.
inline std::string Utf8(const fs::path& Path) {
  const std::u8string S = Path.u8string();
  return std::string(S.begin(), S.end());
}
inline fs::path FromUtf8(const std::string& Path) { return fs::path(std::u8string(Path.begin(), Path.end())); }

// What a load starts from; a file never holds these values, so any cell a load touched shows.
inline TLevelGrid SentinelGrid() {
  TLevelGrid G;
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y) G[X][Y] = 0x5EED0000 + GridSize * X + Y;
  return G;
}

// The value the test files hold in record K: signs alternate and every byte varies.
inline int32_t RecordValue(int K) { return K % 2 ? -(K * 7919 + 1) : K * 104729 + 3; }

inline TBytes LittleEndian(uint32_t U) {
  return {static_cast<unsigned char>(U), static_cast<unsigned char>(U >> 8), static_cast<unsigned char>(U >> 16),
          static_cast<unsigned char>(U >> 24)};
}

// The file of SentinelGrid, from its rule rather than by the encoder under test: record K holds 0x5EED0000 + K.
inline TBytes SentinelBytes() {
  TBytes Bytes;
  for (int K = 0; K < FieldCells; ++K) {
    TBytes R = LittleEndian(0x5EED0000u + static_cast<uint32_t>(K));
    Bytes.insert(Bytes.end(), R.begin(), R.end());
  }
  return Bytes;
}

// Written byte by byte here rather than by the encoder under test.
inline TBytes FileOfRecords(size_t Size) {
  TBytes Bytes;
  for (int K = 0; Bytes.size() < Size; ++K) {
    TBytes R = LittleEndian(static_cast<uint32_t>(RecordValue(K)));
    Bytes.insert(Bytes.end(), R.begin(), R.end());
  }
  Bytes.resize(Size);
  return Bytes;
}

inline void WriteFile(const std::string& Path, const TBytes& Bytes) {
  std::ofstream Out(FromUtf8(Path), std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  ASSERT_TRUE(Out.good()) << Path;
}

inline TBytes ReadFile(const std::string& Path) {
  std::ifstream In(FromUtf8(Path), std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

inline std::string MakeLevelFile(const std::string& Path) {
  WriteFile(Path, FileOfRecords(LevelFileSize));
  return Path;
}

// Every entry under Folder with its kind, permissions and, for files, its bytes: a failed save must leave all of it
// as it was. Permissions are the mode bits on POSIX and the read-only attribute on Windows.
inline std::map<std::string, std::string> Snapshot(const std::string& Folder) {
  std::map<std::string, std::string> Entries;
  for (const auto& E : fs::recursive_directory_iterator(FromUtf8(Folder))) {
    std::ostringstream What;
    std::error_code Error;
    What << std::oct << static_cast<unsigned>(fs::status(E.path(), Error).permissions()) << ' ';
    auto Kind = E.symlink_status().type();
    if (Kind == fs::file_type::regular) {
      TBytes Bytes = ReadFile(Utf8(E.path()));
      What << "file " << std::string(Bytes.begin(), Bytes.end());
    } else {
      What << "kind " << static_cast<int>(Kind);
    }
    // Named as listed: fs::relative would follow a link and file it under the name of what it leads to.
    Entries[Utf8(E.path().lexically_relative(FromUtf8(Folder)))] = What.str();
  }
  return Entries;
}

// A scratch folder of the test's own under the system's temporary folder.
class LevelFile : public ::testing::Test {
 protected:
  void SetUp() override {
    Home = fs::current_path();
    std::random_device Random;
    for (int Try = 0; Try < 100 && Dir.empty(); ++Try) {
      fs::path Candidate = fs::temp_directory_path() / ("coil-level-" + std::to_string(Random()));
      if (fs::create_directory(Candidate)) Dir = Utf8(Candidate);
    }
    ASSERT_FALSE(Dir.empty()) << "no scratch folder";
  }
  void TearDown() override {
    // A test may have made the scratch folder current, which Windows would not let go.
    fs::current_path(Home);
    if (Dir.empty()) return;
    // Some tests take write permission away (a folder's mode, a file's read-only attribute); give it back so that
    // everything can go.
    std::error_code Ignored;
    for (const auto& E : fs::recursive_directory_iterator(FromUtf8(Dir), Ignored))
      fs::permissions(E.path(), fs::perms::owner_all, fs::perm_options::add, Ignored);
    fs::remove_all(FromUtf8(Dir), Ignored);
  }
  // Name may be a path below the scratch folder, with '/' between its folders.
  std::string At(const std::string& Name) const { return Utf8((FromUtf8(Dir) / FromUtf8(Name)).make_preferred()); }

  std::string Dir;
  fs::path Home;
};
