// Scratch folders for the layer's tests, on every system through the standard library's paths.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "LayerDriver.h"

namespace fs = std::filesystem;

TScratchFolder::TScratchFolder() {
  static int Count = 0;
  // The clock tells apart two test programs that run at once; the count, two folders of one program.
  const auto Stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const fs::path Base = fs::temp_directory_path() / SystemPath("coil-Ünïcødé-Змейка-" + std::to_string(Stamp) + "-" +
                                                           std::to_string(++Count));
  fs::create_directories(Base);
  Folder = TextOfPath(Base);
}

TScratchFolder::~TScratchFolder() {
  std::error_code Ignored;  // a test that failed may have left a file open; its folder is not worth a second failure
  fs::remove_all(SystemPath(Folder), Ignored);
}

void TScratchFolder::Touch(const std::string& Name) const { std::ofstream(SystemPath(In(Name))) << "x"; }

void TScratchFolder::MakeFolder(const std::string& Name) const { fs::create_directory(SystemPath(In(Name))); }
