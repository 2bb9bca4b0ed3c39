// A level as a link: its walls in 67 characters of base64url, and its name, in the fragment of a page's address
// ("level=CODE&name=NAME"). Plain C++; the page that reads and shows links is the platform's.
#pragma once

#include <stdexcept>
#include <string>

#include "LevelGrid.h"

// One bit a cell, in the file's order: cell k (k = 20 x + y) is bit k mod 8 of byte k div 8, 1 for a wall.
constexpr int LevelLinkBytes = FieldCells / 8;
// base64url without padding: 6 bits a character, the last one's two spare bits zero.
constexpr int LevelLinkLength = (LevelLinkBytes * 8 + 5) / 6;

// A grid that a link cannot hold, or a link that holds no level; the text says why, for the player.
class ELevelLink : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The code of Grid's walls. Raises ELevelLink when a cell is neither empty nor wall.
std::string LevelToLink(const TLevelGrid& Grid);
// The grid of walls and empty cells that Code stands for. Raises ELevelLink for any other text (a length other than
// 67, a character outside base64url, a spare bit set); Grid is then left as it was.
void LinkToLevel(const std::string& Code, TLevelGrid& Grid);

// Whether Name, with ".dat" after it, is a file name on every system the programs run on: UTF-8 of at most 251 bytes,
// no control character, none of / \ : * ? " < > |, no space or full stop at its end, no device name of Windows.
bool IsLevelName(const std::string& Name);
// A name in the form "Name-Number" for when Name is taken, shortened at its end where the number would make it too
// long. Name must be a level name.
std::string NumberedLevelName(const std::string& Name, int Number);

// What a link's fragment holds: the level's walls, and its name (empty when the link names none).
struct TLevelLink {
  TLevelGrid Grid{};
  std::string Name;
};

// "level=CODE&name=NAME", the name percent-encoded as UTF-8 and left out when empty. Raises ELevelLink as
// LevelToLink does, and for a name that is not a level name.
std::string LevelLinkFragment(const TLevelGrid& Grid, const std::string& Name);
// Reads a fragment (with or without its '#'): false when it holds no level at all, true with Link filled when it
// holds one. Raises ELevelLink when its level or its name is not one; Link is then left as it was.
bool ReadLevelLink(const std::string& Fragment, TLevelLink& Link);
