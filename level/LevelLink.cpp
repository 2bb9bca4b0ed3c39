// The level link's code, its name rules and its fragment: the same on every system, written once for all of them.
#include "LevelLink.h"

#include <array>
#include <cstdint>

namespace {

const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int SextetOf(char C) {
  if (C >= 'A' && C <= 'Z') return C - 'A';
  if (C >= 'a' && C <= 'z') return C - 'a' + 26;
  if (C >= '0' && C <= '9') return C - '0' + 52;
  if (C == '-') return 62;
  if (C == '_') return 63;
  return -1;
}

int HexOf(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(const std::string& S) {
  for (size_t I = 0; I < S.size();) {
    const unsigned char C = S[I];
    int More;
    uint32_t Cp;
    if (C < 0x80) { More = 0; Cp = C; }
    else if (C >= 0xC2 && C <= 0xDF) { More = 1; Cp = C & 0x1F; }
    else if (C >= 0xE0 && C <= 0xEF) { More = 2; Cp = C & 0x0F; }
    else if (C >= 0xF0 && C <= 0xF4) { More = 3; Cp = C & 0x07; }
    else return false;
    if (More && I + More >= S.size()) return false;
    for (int K = 1; K <= More; ++K) {
      const unsigned char Next = S[I + K];
      if ((Next & 0xC0) != 0x80) return false;
      Cp = Cp << 6 | (Next & 0x3F);
    }
    if ((More == 2 && (Cp < 0x800 || (Cp >= 0xD800 && Cp <= 0xDFFF))) || (More == 3 && (Cp < 0x10000 || Cp > 0x10FFFF)))
      return false;
    I += More + 1;
  }
  return true;
}

std::string PercentDecoded(const std::string& S) {
  std::string Out;
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] != '%') {
      Out += S[I];
      continue;
    }
    const int High = I + 2 < S.size() ? HexOf(S[I + 1]) : -1, Low = I + 2 < S.size() ? HexOf(S[I + 2]) : -1;
    if (High < 0 || Low < 0) throw ELevelLink("it holds a % that is not followed by two hexadecimal digits");
    Out += static_cast<char>(High * 16 + Low);
    I += 2;
  }
  return Out;
}

// Every byte but RFC 3986's unreserved characters as %XX, so the name reads back the same from any address.
std::string PercentEncoded(const std::string& S) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string Out;
  for (const char Ch : S) {
    const unsigned char C = Ch;
    if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' || C == '.' ||
        C == '_' || C == '~') {
      Out += Ch;
    } else {
      Out += '%';
      Out += Hex[C >> 4];
      Out += Hex[C & 15];
    }
  }
  return Out;
}

std::string Upper(std::string S) {
  for (char& C : S)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  return S;
}

// A control character, or one of Unicode's bidirectional embeddings, overrides and isolates (U+202A to U+202E,
// U+2066 to U+2069) at At: those make a name read otherwise than the file it names ("x\u202Etad.exe" shows as
// "xexe.dat").
bool IsControlAt(const std::string& S, size_t At) {
  const unsigned char C = S[At];
  if (C < 0x20 || C == 0x7F) return true;
  if (C != 0xE2 || At + 2 >= S.size()) return false;
  const unsigned char B = S[At + 1], L = S[At + 2];
  return (B == 0x80 && L >= 0xAA && L <= 0xAE) || (B == 0x81 && L >= 0xA6 && L <= 0xA9);
}

bool HoldsControl(const std::string& S) {
  for (size_t At = 0; At < S.size(); ++At)
    if (IsControlAt(S, At)) return true;
  return false;
}

// Windows takes these as devices whatever extension follows them.
bool IsDeviceName(const std::string& Name) {
  const std::string U = Upper(Name);
  if (U == "CON" || U == "PRN" || U == "AUX" || U == "NUL") return true;
  return U.size() == 4 && (U.compare(0, 3, "COM") == 0 || U.compare(0, 3, "LPT") == 0) && U[3] >= '1' && U[3] <= '9';
}

// The longest file name of the systems' file systems is 255 bytes, and ".dat" takes four of them.
constexpr size_t LongestLevelName = 255 - 4;

}  // namespace

std::string LevelToLink(const TLevelGrid& Grid) {
  std::array<uint8_t, LevelLinkBytes> Bytes{};
  for (int K = 0; K < FieldCells; ++K) {
    const int X = K / GridSize, Y = K % GridSize;
    const int32_t Cell = Grid[X][Y];
    if (Cell != ccEmpty && Cell != ccWall)
      throw ELevelLink("cell (" + std::to_string(X) + ", " + std::to_string(Y) + ") is neither wall nor empty");
    if (Cell == ccWall) Bytes[K / 8] |= static_cast<uint8_t>(1u << (K % 8));
  }
  std::string Code;
  // The bytes as one stream of bits, most significant first, cut into sextets; the last is padded with zeros.
  for (int Bit = 0; Bit < LevelLinkBytes * 8; Bit += 6) {
    int Sextet = 0;
    for (int B = Bit; B < Bit + 6; ++B) {
      const int Value = B < LevelLinkBytes * 8 ? (Bytes[B / 8] >> (7 - B % 8)) & 1 : 0;
      Sextet = Sextet << 1 | Value;
    }
    Code += Alphabet[Sextet];
  }
  return Code;
}

void LinkToLevel(const std::string& Code, TLevelGrid& Grid) {
  // A character outside the alphabet first, counted in characters (not bytes) as the player sees them.
  size_t Chars = 0;
  for (const char C : Code) {
    if ((static_cast<unsigned char>(C) & 0xC0) != 0x80) ++Chars;
    if (SextetOf(C) < 0)
      throw ELevelLink("character " + std::to_string(Chars) +
                       " of its code is not one of base64url's (A-Z, a-z, 0-9, - and _)");
  }
  if (Code.size() != size_t(LevelLinkLength))
    throw ELevelLink("its code has " + std::to_string(Code.size()) + " characters instead of " +
                     std::to_string(LevelLinkLength));
  std::array<uint8_t, LevelLinkBytes> Bytes{};
  for (int I = 0; I < LevelLinkLength; ++I) {
    const int Sextet = SextetOf(Code[I]);
    for (int K = 0; K < 6; ++K) {
      const int B = I * 6 + K;
      if (!((Sextet >> (5 - K)) & 1)) continue;
      if (B >= LevelLinkBytes * 8) throw ELevelLink("its code sets bits after the 400th");
      Bytes[B / 8] |= static_cast<uint8_t>(1u << (7 - B % 8));
    }
  }
  for (int K = 0; K < FieldCells; ++K) Grid[K / GridSize][K % GridSize] = (Bytes[K / 8] >> (K % 8)) & 1;
}

bool IsLevelName(const std::string& Name) {
  if (Name.empty() || Name.size() > LongestLevelName || !IsUtf8(Name) || HoldsControl(Name)) return false;
  for (const char Ch : Name) {
    for (const char* Bad = "/\\:*?\"<>|"; *Bad; ++Bad)
      if (Ch == *Bad) return false;
  }
  if (Name.back() == ' ' || Name.back() == '.') return false;
  return !IsDeviceName(Name);
}

std::string NumberedLevelName(const std::string& Name, int Number) {
  const std::string Suffix = "-" + std::to_string(Number);
  std::string Stem = Name;
  while (Stem.size() + Suffix.size() > LongestLevelName) {
    // Back to the start of the last character, so that what stays is whole UTF-8.
    while (!Stem.empty() && (static_cast<unsigned char>(Stem.back()) & 0xC0) == 0x80) Stem.pop_back();
    if (!Stem.empty()) Stem.pop_back();
  }
  return Stem + Suffix;
}

std::string LevelLinkFragment(const TLevelGrid& Grid, const std::string& Name) {
  std::string Fragment = "level=" + LevelToLink(Grid);
  if (Name.empty()) return Fragment;
  if (!IsLevelName(Name)) throw ELevelLink("its name \"" + Name + "\" is not a file name");
  return Fragment + "&name=" + PercentEncoded(Name);
}

bool ReadLevelLink(const std::string& Fragment, TLevelLink& Link) {
  bool HasLevel = false, HasName = false;
  std::string Code, Name;
  size_t At = !Fragment.empty() && Fragment[0] == '#' ? 1 : 0;
  // Keys other than ours are left for others; of a key given twice, the first counts.
  while (At <= Fragment.size()) {
    size_t End = Fragment.find('&', At);
    if (End == std::string::npos) End = Fragment.size();
    const std::string Part = Fragment.substr(At, End - At);
    const size_t Equals = Part.find('=');
    const std::string Key = Part.substr(0, Equals);
    const std::string Value = Equals == std::string::npos ? "" : Part.substr(Equals + 1);
    if (Key == "level" && !HasLevel) {
      HasLevel = true;
      Code = Value;
    } else if (Key == "name" && !HasName) {
      HasName = true;
      Name = Value;
    }
    At = End + 1;
  }
  if (!HasLevel) return false;
  TLevelLink Read;
  LinkToLevel(PercentDecoded(Code), Read.Grid);
  Read.Name = PercentDecoded(Name);
  if (!Read.Name.empty() && !IsLevelName(Read.Name)) {
    if (!IsUtf8(Read.Name)) throw ELevelLink("its name is not UTF-8");
    // Not quoted: the player would not see it, and a text stops at a NUL.
    if (HoldsControl(Read.Name)) throw ELevelLink("its name holds a control character");
    throw ELevelLink("its name \"" + Read.Name + "\" is not a file name");
  }
  Link = Read;
  return true;
}
