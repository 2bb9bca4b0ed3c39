// Packs PNG images into one Windows icon file, each kept as PNG: IconPack <out.ico> <image.png>...
// Windows reads PNG images inside an icon from Vista on, and scales the nearest size for the sizes it lacks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<unsigned char>;

struct TImage {
  std::string Path;
  uint32_t Width = 0, Height = 0;
  TBytes Bytes;
};

uint32_t BigEndian32(const unsigned char* P) {
  return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | uint32_t(P[3]);
}

void Put16(TBytes& Out, uint32_t V) {
  Out.push_back(V & 0xFF);
  Out.push_back((V >> 8) & 0xFF);
}

void Put32(TBytes& Out, uint32_t V) {
  Put16(Out, V & 0xFFFF);
  Put16(Out, V >> 16);
}

TImage ReadPng(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw std::runtime_error(Path + ": cannot be read");
  TImage Image{Path, 0, 0, TBytes(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>())};
  static const unsigned char Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const TBytes& B = Image.Bytes;
  // The signature, then the header chunk: its length (13), "IHDR", width and height.
  if (B.size() < 24 || !std::equal(Signature, Signature + 8, B.begin()) ||
      std::string(B.begin() + 12, B.begin() + 16) != "IHDR")
    throw std::runtime_error(Path + ": not a PNG image");
  Image.Width = BigEndian32(&B[16]);
  Image.Height = BigEndian32(&B[20]);
  // An icon's directory holds sizes up to 256, written as 0.
  if (Image.Width == 0 || Image.Height == 0 || Image.Width > 256 || Image.Height > 256)
    throw std::runtime_error(Path + ": " + std::to_string(Image.Width) + " x " + std::to_string(Image.Height) +
                             " is no icon size (1 ... 256)");
  return Image;
}

TBytes IconFile(const std::vector<TImage>& Images) {
  TBytes Out;
  Put16(Out, 0);  // reserved
  Put16(Out, 1);  // an icon, not a cursor
  Put16(Out, static_cast<uint32_t>(Images.size()));
  uint32_t Offset = 6 + 16 * static_cast<uint32_t>(Images.size());
  for (const TImage& I : Images) {
    Out.push_back(static_cast<unsigned char>(I.Width & 0xFF));
    Out.push_back(static_cast<unsigned char>(I.Height & 0xFF));
    Out.push_back(0);  // no palette
    Out.push_back(0);
    Put16(Out, 1);   // planes
    Put16(Out, 32);  // bits per pixel
    Put32(Out, static_cast<uint32_t>(I.Bytes.size()));
    Put32(Out, Offset);
    Offset += static_cast<uint32_t>(I.Bytes.size());
  }
  for (const TImage& I : Images) Out.insert(Out.end(), I.Bytes.begin(), I.Bytes.end());
  return Out;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc < 3) {
    std::cerr << "usage: IconPack <out.ico> <image.png>...\n";
    return 2;
  }
  const std::string OutPath = Argv[1];
  try {
    std::vector<TImage> Images;
    for (int I = 2; I < Argc; ++I) Images.push_back(ReadPng(Argv[I]));
    const TBytes Icon = IconFile(Images);
    std::ofstream Out(OutPath, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Icon.data()), static_cast<std::streamsize>(Icon.size()));
    Out.close();
    if (!Out) throw std::runtime_error(OutPath + ": cannot be written");
  } catch (const std::exception& E) {
    std::remove(OutPath.c_str());
    std::cerr << "IconPack: " << E.what() << "\n";
    return 1;
  }
  return 0;
}
