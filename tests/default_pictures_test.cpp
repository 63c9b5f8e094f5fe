// The default car's pictures, checked by their byte values at the edges and by the properties
// the two pictures share.
#include "program/carfile/default_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "program/carfile/car_picture.h"
#include "tests/test_support.h"

namespace {

struct Picture {
  const char* name;
  void (*set)();
  // The test compares whole sets, so a listed colour that the picture lacks fails as surely as an
  // extra one.
  std::set<int> colours;  // the colours the picture uses
};

const Picture kPictures[] = {
    {"left", SetDefaultLeftPicture, {0, 2, 3, 6, 7, 10, 14}},
    {"right", SetDefaultRightPicture, {0, 3, 6, 7, 10, 11, 14, 15}},
};

// Both setters write the one shared pictureBuffer, so the picture is returned as a copy; a test
// can then hold the left and the right one together.
CarPicture Make(void (*set)()) {
  pictureBuffer.fill(0xEE);  // no colour: any byte left unwritten shows
  set();
  return pictureBuffer;
}

TEST(DefaultPictures, FirstColumnsHoldTheirByteValues) {
  // Raw byte ranges, so that the layout is checked apart from the index function.
  auto bytes = [](const CarPicture& picture, int first) {
    // Fifteen bytes make one column, so the offsets 0 and 15 used below are the starts of the
    // first two.
    return std::vector<int>(picture.begin() + first, picture.begin() + first + 15);
  };
  const CarPicture left = Make(SetDefaultLeftPicture);
  EXPECT_EQ(bytes(left, 0), (std::vector<int>{0, 0, 0, 0, 6, 6, 6, 6, 6, 6, 6, 0, 0, 0, 0}));
  EXPECT_EQ(bytes(left, 15),
            (std::vector<int>{0, 0, 0, 0, 14, 14, 14, 14, 14, 14, 14, 0, 0, 0, 0}));
  const CarPicture right = Make(SetDefaultRightPicture);
  EXPECT_EQ(bytes(right, 0),
            (std::vector<int>{0, 0, 0, 0, 14, 14, 14, 14, 14, 14, 14, 0, 0, 0, 0}));
}

TEST(DefaultPictures, AreTheDefaultCarWholeCellForCell) {
  const std::vector<uint8_t> car = test::DefaultCarFile();
  const CarPicture left = Make(SetDefaultLeftPicture), right = Make(SetDefaultRightPicture);
  // The length compared is the picture's own, so the car file has to hold at least 450 bytes: the
  // left picture, then the right one from byte 225 (15 columns of 15 rows).
  EXPECT_TRUE(std::equal(left.begin(), left.end(), car.begin()));
  EXPECT_TRUE(std::equal(right.begin(), right.end(), car.begin() + 225));
}

TEST(DefaultPictures, EveryByteIsWrittenWithTheColoursOfThePicture) {
  for (const auto& p : kPictures) {
    const CarPicture picture = Make(p.set);
    // A byte the setter skipped would still be 0xEE and add 238 to the set, which no expected set
    // holds.
    EXPECT_EQ(std::set<int>(picture.begin(), picture.end()), p.colours) << p.name;
  }
}

TEST(DefaultPictures, BothAreSymmetricAboutTheMiddleRow) {
  for (const auto& p : kPictures) {
    const CarPicture picture = Make(p.set);
    for (int column = 1; column <= 15; ++column)
      for (int row = 1; row <= 7; ++row)
        EXPECT_EQ(picture[PictureIndex(column, row)], picture[PictureIndex(column, 16 - row)])
            << p.name << " column " << column << " row " << row;
  }
}

TEST(DefaultPictures, BothHaveTheSameShapeAndTheSameGreyCells) {
  const CarPicture left = Make(SetDefaultLeftPicture);
  const CarPicture right = Make(SetDefaultRightPicture);
  // The grey blocks: columns 3..6 rows 2..5, columns 11..13 rows 3..5, and their mirror images.
  auto grey = [](int column, int row) {
    // Folds the rows past the middle back onto the first ones: row 13 gives 16 - 13 = 3, so one
    // range covers a block and its mirror image.
    const int r = std::min(row, 16 - row);
    return (column >= 3 && column <= 6 && r >= 2 && r <= 5) ||
           (column >= 11 && column <= 13 && r >= 3 && r <= 5);
  };
  int greyCells = 0;
  for (int column = 1; column <= 15; ++column)
    for (int row = 1; row <= 15; ++row) {
      const int i = PictureIndex(column, row);
      EXPECT_EQ(left[i] == 0, right[i] == 0) << "column " << column << " row " << row;
      EXPECT_EQ(left[i] == 7, grey(column, row)) << "left, column " << column << " row " << row;
      EXPECT_EQ(right[i] == 7, grey(column, row)) << "right, column " << column << " row " << row;
      greyCells += grey(column, row);
    }
  // 4 columns by 4 rows and 3 by 3 are 25 cells, and the mirror images double them.
  EXPECT_EQ(greyCells, 50);
  EXPECT_EQ(std::count(left.begin(), left.end(), 7), 50);
  EXPECT_EQ(std::count(right.begin(), right.end(), 7), 50);
}

TEST(DefaultPictures, StoreDefaultRowFillsOneRowColumnByColumn) {
  pictureBuffer.fill(0xEE);
  // Each value is its column's number, so swapped or reversed columns would show; the other rows
  // must keep 0xEE.
  const DefaultRow colours = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  StoreDefaultRow(4, colours);
  for (int column = 1; column <= 15; ++column)
    for (int row = 1; row <= 15; ++row)
      EXPECT_EQ(pictureBuffer[PictureIndex(column, row)], row == 4 ? column : 0xEE)
          << "column " << column << " row " << row;
}

}  // namespace
