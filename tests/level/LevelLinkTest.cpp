// The level link both ways: levels and their codes (the codes worked out apart from the code under test), the
// shipped levels' codes, the links that hold no level, the name rules and the fragment around them.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "LevelLink.h"

namespace {

// Twenty by twenty cells at one bit each make 400 bits, and six-bit characters need 67 of them:
// 402 bits, two of them spare. 'A' stands for six zero bits, so this is a well-formed code that
// sets no cell, and the rows further down spoil or lengthen it.
const std::string A67(67, 'A');

// A grid whose walls are the cells k = 20 x + y for which Wall(x, y) holds.
TLevelGrid Walls(const std::function<bool(int, int)>& Wall) {
  TLevelGrid G{};
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y) G[X][Y] = Wall(X, Y) ? ccWall : ccEmpty;
  return G;
}

// A value that is neither wall nor empty, so no decoded level can hold it. A cell that a
// successful read left out shows, and so does a cell that a refused read wrote.
TLevelGrid Sentinel() {
  TLevelGrid G;
  for (auto& Column : G) Column.fill(7);
  return G;
}

// One row serves both directions: Wall builds the grid that must encode to Code and that Code must
// decode to.
struct TCode {
  const char* What;
  std::function<bool(int, int)> Wall;
  const char* Code;
};

TEST(LevelLink, LevelsAndTheirCodes) {
  // Traced for (0, 7): k = 7 sets bit 7 of byte 0, giving 0x80; its top six bits, 100000, are 32,
  // which is 'g'. For (19, 15): k = 395 is bit 3 of byte 49, and the last character takes that
  // byte's low four bits, 1000, plus two zero bits: again 32, 'g'. With all walls the same place
  // holds 111100, or 60, hence the closing '8'.
  const TCode Rows[] = {
      {"empty", [](int, int) { return false; }, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
      {"all walls", [](int, int) { return true; }, "__________________________________________________________________8"},
      // Cell 0 is the lowest bit of byte 0; base64 takes each byte's highest bits first.
      {"(0, 0)", [](int X, int Y) { return X == 0 && Y == 0; },
       "AQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
      {"(0, 7)", [](int X, int Y) { return X == 0 && Y == 7; },
       "gAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
      {"(0, 8)", [](int X, int Y) { return X == 0 && Y == 8; },
       "AAEAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
      {"(19, 15): in the last character", [](int X, int Y) { return X == 19 && Y == 15; },
       "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAg"},
      {"(19, 19): the last cell", [](int X, int Y) { return X == 19 && Y == 19; },
       "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAIA"},
      {"column 0", [](int X, int) { return X == 0; },
       "__8PAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
      {"row 0", [](int, int Y) { return Y == 0; },
       "AQAQAAABABAAAAEAEAAAAQAQAAABABAAAAEAEAAAAQAQAAABABAAAAEAEAAAAQAQAAA"},
      {"diagonal", [](int X, int Y) { return X == Y; },
       "AQAgAAAEAIAAABAAAAIAQAAACAAAAQAgAAAEAIAAABAAAAIAQAAACAAAAQAgAAAEAIA"},
  };
  for (const TCode& Row : Rows) {
    SCOPED_TRACE(Row.What);
    const TLevelGrid Grid = Walls(Row.Wall);
    // Each direction is held against the written code, not only against the other: a bit order
    // wrong in both the same way would still survive a round trip.
    EXPECT_EQ(LevelToLink(Grid), Row.Code);
    TLevelGrid Read = Sentinel();
    LinkToLevel(Row.Code, Read);
    EXPECT_EQ(Read, Grid);
  }
}

TEST(LevelLink, TheShippedLevelsCodes) {
  // These pin the contents of the level files: whoever edits a shipped level must change its code
  // here as well.
  const std::pair<const char*, const char*> Rows[] = {
      {"01-open", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
      {"02-frame", "__8fAIABABgAgAEAGACAAQAYAIABABgAgAEAGACAAQAYAIABABgAgAEAGACAAQD4__8"},
      {"03-gates", "P8AfAIABABgAgAEAGACAAQAIAAAAAAAAAAAAAAAAAAAQAIABABgAgAEAGACAAQD4A_w"},
      {"04-pillars", "AAAAAAAMYMAABgAAADDAAAMMAAAMYMAABgAAADDAAAMMAAAMYMAABgAAADDAAAMMAAA"},
      {"05-lanes", "AAAAAAAIgoAgCAiCgCAICIKAIAgIgoAgCAiCgCAICIKAIAgIgoAgCAiCgCAIAAAAAAA"},
      {"06-cross", "AAAAAAAAAABgAAAGAGAAAAYAAAAAAIAHHnjgAQAAAAAAYAAABgBgAAAGAAAAAAAAAAA"},
      {"07-rooms", "__8fQIABBBgAgAEAGACAAQQYQIABBPjh8QEEGECAAQQYQIABABgAgAEAGECAAQT4__8"},
      {"08-windmill", "AAAAPgAAAgAgAAACACBAAAIEAEAAAAQAfn4AIAAAAgAgQAACBABAAAAEAEAAAHwAAAA"},
      {"09-maze", "__8fJIBBApgniUGCGCSIT54YIIABApgn_wEAGACA-fMYAIgBgPjkiQEAGACAAQD4__8"},
  };
  for (const auto& [Name, Code] : Rows) {
    SCOPED_TRACE(Name);
    TLevelGrid Shipped{};
    // A level file that cannot be loaded throws here, which ends the test with the remaining rows
    // unread.
    LoadLevel(std::string(COIL_LEVELS_DIR) + "/" + Name + ".dat", Shipped);
    EXPECT_EQ(LevelToLink(Shipped), Code);
    TLevelGrid Read = Sentinel();
    LinkToLevel(Code, Read);
    EXPECT_EQ(Read, Shipped);
  }
}

TEST(LevelLink, CodesThatAreNoLevelChangeNothing) {
  // The reasons also fix the order of the checks. A character outside the alphabet is reported
  // before a wrong length, as with the padded code of 68 characters, and spare bits are looked at
  // last. Positions count bytes from 1, so a two-byte letter is reported at its first byte.
  const std::pair<std::string, std::string> Rows[] = {
      {"", "its code has 0 characters instead of 67"},
      {A67.substr(1), "its code has 66 characters instead of 67"},
      {A67 + "A", "its code has 68 characters instead of 67"},
      {A67 + "=", "character 68 of its code is not one of base64url's"},  // padded
      {A67.substr(2) + "\xC3\xA9", "character 66 of its code is not one of base64url's"},
      {"\xC3\xA9\xC3\xA9" + A67, "character 1 of its code is not one of base64url's"},
      {"AA\xC3\xA9\xC3\xA9" + A67, "character 3 of its code is not one of base64url's"},
      {"+" + A67.substr(1), "character 1 of its code is not one of base64url's"},  // base64's own, not base64url's
      {A67.substr(1) + "/", "character 67 of its code is not one of base64url's"},
      {A67.substr(3) + "A A", "character 66 of its code is not one of base64url's"},
      {A67.substr(2) + "\xC3", "character 66 of its code is not one of base64url's"},
      // The last character's two lowest bits lie past bit 400.
      {A67.substr(1) + "B", "its code sets bits after the 400th"},
      {A67.substr(1) + "C", "its code sets bits after the 400th"},
      {std::string(66, '_') + "_", "its code sets bits after the 400th"},
  };
  for (const auto& [Code, Why] : Rows) {
    SCOPED_TRACE(Code);
    TLevelGrid Grid = Sentinel();
    try {
      LinkToLevel(Code, Grid);
      // Does not end the test, so the grid is still compared below and the later rows still run.
      ADD_FAILURE() << "read as a level";
    } catch (const ELevelLink& E) {
      // Only the beginning has to match; the message may go on after the reason.
      EXPECT_EQ(std::string(E.what()).substr(0, Why.size()), Why);
    }
    // A code can be wrong in its last character alone, after 66 good ones, so a decoder that
    // filled the grid as it read would fail here.
    EXPECT_EQ(Grid, Sentinel());
  }
}

TEST(LevelLink, OnlyWallsAndEmptyCellsGoIntoALink) {
  // A link has one bit for a cell and no room for other values. They must be refused, not rounded
  // to a wall for being nonzero.
  for (const int32_t Code : {ccBody, ccFood, -1, 7}) {
    SCOPED_TRACE(Code);
    TLevelGrid Grid{};
    // Two different coordinates, so that a message naming y before x would show.
    Grid[4][9] = Code;
    try {
      LevelToLink(Grid);
      ADD_FAILURE() << "made a link";
    } catch (const ELevelLink& E) {
      EXPECT_STREQ(E.what(), "cell (4, 9) is neither wall nor empty");
    }
  }
}

TEST(LevelLink, NamesThatAreFileNamesEverywhere) {
  // The limit counts bytes, not characters: 251 and the four of ".dat" make 255, the longest
  // single name that many file systems take.
  const std::string Longest(251, 'n');
  // Device names are refused in any case of letters, since on Windows they stay devices with an
  // extension added. The ill-formed UTF-8 rows cover a stray byte, a cut sequence, an overlong
  // form (C0 AF would decode to '/'), a surrogate (U+D800) and a value past U+10FFFF (F4 90 80 80
  // is U+110000). The name with a null inside is given its length, or it would end at "a".
  const std::pair<std::string, bool> Rows[] = {
      {"maze", true}, {"01-open", true}, {"my level", true}, {"caf\xC3\xA9", true}, {"x.y", true},
      {".hidden", true}, {"con2", true}, {"com0", true}, {"\xF0\x9F\x90\x8D", true}, {Longest, true},
      {"", false}, {Longest + "n", false}, {"a/b", false}, {"a\\b", false}, {".", false}, {"..", false},
      {"a.", false}, {"a ", false}, {"a:b", false}, {"a*b", false}, {"a?b", false}, {"a\"b", false},
      {"a<b", false}, {"a>b", false}, {"a|b", false}, {"a\tb", false}, {"a\x7F", false},
      {std::string("a\0b", 3), false}, {"con", false}, {"Nul", false}, {"PRN", false}, {"aux", false},
      {"COM1", false}, {"lpt9", false},
      {"\xFF", false}, {"caf\xC3", false}, {"\xC0\xAF", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
      // Bidirectional controls, U+202A to U+202E and U+2066 to U+2069, and their neighbours, which are no controls:
      // U+2029 (a paragraph separator), U+202F (a narrow space), U+2065 (unassigned), U+206A.
      {"x\xE2\x80\xAA", false}, {"x\xE2\x80\xAEtad", false}, {"\xE2\x81\xA6x", false}, {"x\xE2\x81\xA9y", false},
      {"x\xE2\x80\xA9", true}, {"x\xE2\x80\xAF", true}, {"x\xE2\x81\xA5", true}, {"x\xE2\x81\xAA", true},
  };
  for (const auto& [Name, Good] : Rows) EXPECT_EQ(IsLevelName(Name), Good) << '"' << Name << '"';
}

TEST(LevelLink, ANumberedNameStaysAFileName) {
  EXPECT_EQ(NumberedLevelName("maze", 2), "maze-2");
  // A number already there is part of the name and is not counted up.
  EXPECT_EQ(NumberedLevelName("maze-2", 3), "maze-2-3");
  // Cut at its end, and never within a character: 248 bytes and a three-byte one make 251.
  const std::string Long = std::string(248, 'n') + "\xE2\x82\xAC";
  // "-2" leaves 249 of the 251 bytes, which would keep one byte of the three-byte character, so
  // the whole character goes and the result has 250.
  EXPECT_EQ(NumberedLevelName(Long, 2), std::string(248, 'n') + "-2");
  EXPECT_EQ(NumberedLevelName(Long, 10), std::string(248, 'n') + "-10");
  // "-100" takes four bytes, so one 'n' has to go too: 247 + 4 = 251.
  EXPECT_EQ(NumberedLevelName(Long, 100), std::string(247, 'n') + "-100");
}

TEST(LevelLink, FragmentsAndWhatTheyHold) {
  const TLevelGrid Diagonal = Walls([](int X, int Y) { return X == Y; });
  const std::string D = "AQAgAAAEAIAAABAAAAIAQAAACAAAAQAgAAAEAIAAABAAAAIAQAAACAAAAQAgAAAEAIA";
  EXPECT_EQ(LevelLinkFragment(Diagonal, "maze"), "level=" + D + "&name=maze");
  // Without a name the fragment has no name key at all.
  EXPECT_EQ(LevelLinkFragment(Diagonal, ""), "level=" + D);
  // Letters, digits and "-", ".", "_", "~" stand as they are; other bytes become % and two capital
  // hexadecimal digits. A space must be %20, because the reader takes a plus literally.
  EXPECT_EQ(LevelLinkFragment(Diagonal, "caf\xC3\xA9 & co+1 (2)~x_y.z"),
            "level=" + D + "&name=caf%C3%A9%20%26%20co%2B1%20%282%29~x_y.z");
  // The name is checked when a link is made too, so that none is handed out that ReadLevelLink
  // would refuse.
  EXPECT_THROW(LevelLinkFragment(Diagonal, "a/b"), ELevelLink);

  struct TRow {
    std::string Fragment;
    bool Level;
    std::string Name;
  };
  // Keys may come in any order, unknown ones are skipped, and the first of a repeated key counts:
  // taking the last would give the empty level and "y". Keys are compared whole, so "levels" is
  // not "level".
  const TRow Rows[] = {
      {"level=" + D + "&name=maze", true, "maze"},
      {"#level=" + D + "&name=maze", true, "maze"},
      {"name=caf%C3%A9&level=" + D, true, "caf\xC3\xA9"},
      {"name=caf%c3%a9&level=" + D, true, "caf\xC3\xA9"},
      {"level=" + D + "&name=a+b%20c", true, "a+b c"},  // a plus is a plus in an address's fragment
      {"level=" + D, true, ""},
      {"level=" + D + "&name=", true, ""},
      {"other=1&level=" + D + "&name=x&name=y&level=" + A67, true, "x"},
      {"", false, ""},
      {"#", false, ""},
      {"name=maze", false, ""},
      {"levels=" + D, false, ""},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Fragment);
    // The name starts out filled so that a link without one must clear it, while a fragment
    // without a level must leave it.
    TLevelLink Link{Sentinel(), "before"};
    // False means that there is no level key; a level key with a bad value throws instead, as the
    // next test shows.
    ASSERT_EQ(ReadLevelLink(Row.Fragment, Link), Row.Level);
    if (!Row.Level) {
      EXPECT_EQ(Link.Name, "before");
      continue;
    }
    EXPECT_EQ(Link.Grid, Diagonal);
    EXPECT_EQ(Link.Name, Row.Name);
  }
}

TEST(LevelLink, FragmentsThatHoldNoLevelChangeNothing) {
  // Names are judged after decoding, so a%2Fb is refused for its slash. Control characters and
  // broken UTF-8 have reasons of their own that do not quote the name.
  const std::pair<std::string, std::string> Rows[] = {
      {"level=", "its code has 0 characters instead of 67"},
      {"level=" + A67.substr(1) + "B&name=maze", "its code sets bits after the 400th"},
      {"level=" + A67 + "&name=a%2Fb", "its name \"a/b\" is not a file name"},
      {"level=" + A67 + "&name=..", "its name \"..\" is not a file name"},
      {"level=" + A67 + "&name=con", "its name \"con\" is not a file name"},
      {"level=" + A67 + "&name=%00", "its name holds a control character"},
      {"level=" + A67 + "&name=a%0Ab", "its name holds a control character"},
      {"level=" + A67 + "&name=x%E2%80%AEtad.exe", "its name holds a control character"},
      {"level=" + A67 + "&name=%E2%81%A6maze", "its name holds a control character"},
      {"level=" + A67 + "&name=caf%E9", "its name is not UTF-8"},
      {"level=" + A67 + "&name=100%", "it holds a % that is not followed by two hexadecimal digits"},
      {"level=" + A67 + "&name=a%2", "it holds a % that is not followed by two hexadecimal digits"},
      {"level=" + A67 + "&name=%zz", "it holds a % that is not followed by two hexadecimal digits"},
  };
  for (const auto& [Fragment, Why] : Rows) {
    SCOPED_TRACE(Fragment);
    TLevelLink Link{Sentinel(), "before"};
    try {
      ReadLevelLink(Fragment, Link);
      ADD_FAILURE() << "read as a level";
    } catch (const ELevelLink& E) {
      EXPECT_EQ(E.what(), Why);
    }
    // In most rows the code is good and only the name is bad, so the grid may be stored only once
    // both have passed.
    EXPECT_EQ(Link.Grid, Sentinel());
    EXPECT_EQ(Link.Name, "before");
  }
}

}  // namespace
