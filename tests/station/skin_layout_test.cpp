/*
 * Tests reading the skin layout: entries of the form "[picture] x,y" are taken in order, the i-th
 * going to row i of kSkinButtonRows and the thirteenth naming the background. A missing file, a
 * refused entry or an unreadable position leaves the row's defaults in place. LoadSkinLayout reads
 * buttons.txt from a directory, ApplySkinLayoutText parses text directly, and SkinButtonPosition
 * later turns the stored values into a place.
 */
#include "station/skin_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"

namespace korvan {
namespace {

TEST(SkinLayoutTest, WithoutLayoutFileEveryRowKeepsItsDefaults) {
  test::CTempDir dir;
  // A fresh temporary directory has no buttons.txt.
  const SkinLayout layout = LoadSkinLayout(dir.Path() + "/");
  EXPECT_EQ(layout.background, "background.jpg");
  for (std::size_t i = 0; i < kSkinButtonCount; ++i) {
    EXPECT_EQ(layout.buttons[i].picture, kSkinButtonRows[i].picture);
    EXPECT_EQ(layout.buttons[i].x, kSkinButtonRows[i].x);
    EXPECT_EQ(layout.buttons[i].y, kSkinButtonRows[i].y);
  }
  // SkinRowIndex maps a command id to its row, here row 11 for the status command, and gives -1
  // for an id no row carries.
  EXPECT_EQ(kSkinButtonRows[9].id, kCmdStart);
  EXPECT_EQ(SkinRowIndex(kCmdStatus), 11);
  EXPECT_EQ(SkinRowIndex(4711), -1);
}

TEST(SkinLayoutTest, EntriesAreTakenByPosition) {
  test::CTempDir dir;
  ASSERT_TRUE(test::WriteTextFile(dir.File("buttons.txt"),
                                  "[a.jpg] 1,2\r\n[b.jpg] 3,4\r\n[c.jpg]\t5,6\r\n[background.jpg]\r\n"));
  const SkinLayout layout = LoadSkinLayout(dir.Path() + "/");
  EXPECT_EQ(layout.buttons[0].picture, "a.jpg");
  EXPECT_EQ(layout.buttons[2].x, 5);
  EXPECT_EQ(layout.buttons[2].y, 6);
  // The fourth name belongs to "Alarm C" whatever it says; its position could not be read.
  EXPECT_EQ(layout.buttons[3].picture, "background.jpg");
  // With no position after the name, the picture is taken but x and y keep that row's defaults.
  EXPECT_EQ(layout.buttons[3].x, 170);
  EXPECT_EQ(layout.buttons[3].y, 206);
  EXPECT_EQ(layout.buttons[4].picture, "help.jpg");
  // With only four entries, the later rows and the background keep their defaults.
  EXPECT_EQ(layout.background, "background.jpg");
}

struct EntryCase {
  const char* text;
  const char* picture;  // of the first row
  int x;
  int y;
};

TEST(SkinLayoutTest, FirstEntryIsReadLikeScanf) {
  // A 128-character name is refused; 127 is the longest accepted.
  const std::string longName(128, 'n');
  const std::string maxName(127, 'n');
  const EntryCase cases[] = {
      {"[sound.jpg]110,60", "sound.jpg", 10, 60},  // no separator: the "1" is skipped
      {"[s.jpg] 7,8", "s.jpg", 7, 8},
      {"[s.jpg]   7,  8", "s.jpg", 7, 8},
      {"[s.jpg] -1,8", "s.jpg", -1, 8},
      {"[s.jpg] +7,8", "s.jpg", 7, 8},
      {"[s.jpg] 7", "s.jpg", 7, 60},
      {"[s.jpg] 7 ,8", "s.jpg", 7, 60},  // the comma must follow the number
      {"[s.jpg] x,8", "s.jpg", 110, 60},
      {"[s.jpg] +-7,8", "s.jpg", 110, 60},
      {"[s.jpg] 99999999999,8", "s.jpg", 110, 60},
      // Coordinates that fit an int but no window are brought to the bound.
      {"[s.jpg] 2147483647,-2147483648", "s.jpg", kMaxSkinCoordinate, -kMaxSkinCoordinate},
      {"[s.jpg]", "s.jpg", 110, 60},
      {"[] 1,2", "", 1, 2},
      // Refused entries keep the row's default picture and position.
      {"] [s.jpg] 7,8", "sound.jpg", 110, 60},
      {"[../etc/s.jpg] 7,8", "sound.jpg", 110, 60},
  };
  // Each case starts from the defaults, so any field a case does not set keeps row 0's sound.jpg
  // at 110,60, and a position read only in part keeps the x it read.
  for (const EntryCase& c : cases) {
    SkinLayout layout = DefaultSkinLayout();
    ApplySkinLayoutText(c.text, layout);
    EXPECT_EQ(layout.buttons[0].picture, c.picture) << c.text;
    EXPECT_EQ(layout.buttons[0].x, c.x) << c.text;
    EXPECT_EQ(layout.buttons[0].y, c.y) << c.text;
  }

  SkinLayout layout = DefaultSkinLayout();
  // The refused 128-character name still uses up row 0's entry, so the 127-character one goes to
  // row 1.
  ApplySkinLayoutText("[" + longName + "] 1,2 [" + maxName + "] 3,4", layout);
  EXPECT_EQ(layout.buttons[0].picture, "sound.jpg");
  EXPECT_EQ(layout.buttons[0].x, 110);
  EXPECT_EQ(layout.buttons[1].picture, maxName);
  EXPECT_EQ(layout.buttons[1].x, 3);
}

TEST(SkinLayoutTest, ReversedBracketsSkipOneEntryAndTheRestFollow) {
  SkinLayout layout = DefaultSkinLayout();
  // The reversed bracket pair takes one entry, leaving row 0 at its defaults.
  ApplySkinLayoutText("] junk [a.jpg] 1,2", layout);
  EXPECT_EQ(layout.buttons[0].picture, "sound.jpg");
  EXPECT_EQ(layout.buttons[1].picture, "a.jpg");
  EXPECT_EQ(layout.buttons[1].x, 1);
}

TEST(SkinLayoutTest, ThirteenthEntryNamesTheBackground) {
  std::string text;
  // Twelve entries fill rows 0 to 11, row i at x = i.
  for (int i = 0; i < 12; ++i) text += "[b" + std::to_string(i) + ".jpg] " + std::to_string(i) + ",0\n";
  SkinLayout layout = DefaultSkinLayout();
  ApplySkinLayoutText(text + "[face.jpg]", layout);
  EXPECT_EQ(layout.buttons[11].picture, "b11.jpg");
  EXPECT_EQ(layout.buttons[11].x, 11);
  EXPECT_EQ(layout.background, "face.jpg");

  SkinLayout refused = DefaultSkinLayout();
  // The reversed brackets use up the thirteenth entry, so the background keeps its default.
  ApplySkinLayoutText(text + "] [face.jpg]", refused);
  EXPECT_EQ(refused.background, "background.jpg");
}

TEST(SkinLayoutTest, MinusOneKeepsTheDefaultPlace) {
  SkinLayout layout = DefaultSkinLayout();
  // -1 in either coordinate gives the row its whole default place: row 0's "-1,300" lands at
  // 110,60 and row 1's "40,-1" at 20,295, while the layout itself keeps -1 as read.
  ApplySkinLayoutText("[s.jpg] -1,300 [p.jpg] 40,-1 [d.jpg] 5,6", layout);
  int x = 0;
  int y = 0;
  SkinButtonPosition(layout, 0, x, y);
  EXPECT_EQ(x, 110);
  EXPECT_EQ(y, 60);
  SkinButtonPosition(layout, 1, x, y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 295);
  SkinButtonPosition(layout, 2, x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
}

}  // namespace
}  // namespace korvan
