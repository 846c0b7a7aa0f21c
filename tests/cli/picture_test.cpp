// `mervalo screen --png`: the picture's size, and the colour of known pixels, read back with
// libpng as any program that opens the file would.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/screen_picture.h"

namespace {

namespace fs = std::filesystem;

// Pixels lie row by row from the top, three bytes each and without padding. Neither accessor
// checks its range, so a test must know the picture's size before it reads a pixel.
struct Picture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<uint8_t> rgb;

  Rgb at(unsigned x, unsigned y) const {
    // The cast comes first so that the product is computed in size_t. In a picture 640 wide, pixel
    // (3, 24) starts at (24 * 640 + 3) * 3 = 46089.
    size_t k = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[k], rgb[k + 1], rgb[k + 2]};
  }
  // The middle of a cell's glyph box, left half: inside a full block, outside any glyph of a
  // space.
  Rgb cell(int row, int column, int y = 8) const {
    // Cell (1, 2) at the default y is pixel (19, 24). Another y from 0 to 15 picks another scan
    // line of the same cell.
    return at(static_cast<unsigned>(column * 8 + 3), static_cast<unsigned>(row * 16 + y));
  }
};

// A failure is recorded without ending the test. When the header cannot be read, the picture
// returned has size 0 x 0 and no pixels.
Picture readPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "not a PNG: " << image.message;
    return {};
  }
  // The format must be set before the buffer is sized, since PNG_IMAGE_SIZE depends on it. The
  // finishing call then converts whatever the file holds to 8-bit RGB.
  image.format = PNG_FORMAT_RGB;
  Picture picture{image.width, image.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
  // A row stride of 0 means tightly packed rows, which the index computed in at() relies on.
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << "unreadable PNG: " << image.message;
  }
  return picture;
}

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("mervalo-png-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // White on blue, a full block; then yellow on blinking blue, a full block and a space.
    std::ofstream(dir_ / "cells.txt") << "~1f█ ~9e█ \n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // An empty input stands for cells.txt. Each call overwrites screen.png, but the pixels are
  // already in memory, so pictures drawn earlier stay valid.
  Picture draw(const std::string& options, const fs::path& input = {}) {
    fs::path out = dir_ / "screen.png";
    std::string command = std::string(MERVALO_BINARY) + " screen " +
                          (input.empty() ? dir_ / "cells.txt" : input).string() +
                          " --waiting --png " + out.string() + " " + options;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return readPng(out);
  }

  // The executable `build` makes of the cells with `options`.
  fs::path built(const std::string& options) {
    // Each call writes the same path, so an executable has to be drawn before the next one is
    // built.
    fs::path exe = dir_ / "CELLS.EXE";
    std::string command = std::string(MERVALO_BINARY) + " build " + (dir_ / "cells.txt").string() +
                          " -o " + exe.string() + " " + options;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return exe;
  }

  fs::path dir_;
};

constexpr Rgb kBlack{0x00, 0x00, 0x00};
constexpr Rgb kBlue{0x00, 0x00, 0xAA};
constexpr Rgb kLightBlue{0x55, 0x55, 0xFF};
constexpr Rgb kYellow{0xFF, 0xFF, 0x55};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

TEST_F(PictureTest, IsTheScreenInEightBySixteenCells) {
  Picture picture = draw("");
  // Fatal, because the reads below index the pixels unchecked: 80 columns of 8 and 25 rows of 16.
  ASSERT_EQ(picture.width, 640u);
  ASSERT_EQ(picture.height, 400u);
  EXPECT_EQ(picture.cell(0, 0), kBlack) << "the title row's blank";
  EXPECT_EQ(picture.cell(1, 0), kWhite) << "a full block in white";
  EXPECT_EQ(picture.cell(1, 1), kBlue) << "a space on blue";
  EXPECT_EQ(picture.cell(1, 2), kYellow) << "blinking text, shown in its 'on' phase";
  EXPECT_EQ(picture.cell(1, 3), kBlue) << "bit 7 blinks: the background stays dark";
  EXPECT_EQ(picture.cell(2, 0), kBlue) << "the running colour fills the window";
}

TEST_F(PictureTest, ShowsBrightBackgroundsWhenAsked) {
  Picture picture = draw("--bright-backgrounds");
  // Attribute 9e has background 9, which is blue (1) plus bit 7, so it turns light blue. Attribute
  // 1f has bit 7 clear and stays blue.
  EXPECT_EQ(picture.cell(1, 3), kLightBlue);
  EXPECT_EQ(picture.cell(1, 1), kBlue);
}

// An executable built for bright backgrounds is drawn as it shows, in either layout.
TEST_F(PictureTest, ShowsTheBrightBackgroundsAnExecutableWasBuiltFor) {
  for (const std::string& layout : {std::string(), std::string("--large")}) {
    // No option is given to the drawing itself, so the bright background can only come from the
    // executable.
    Picture bright = draw("", built("--bright-backgrounds " + layout));
    EXPECT_EQ(bright.cell(1, 3), kLightBlue) << layout;
    EXPECT_EQ(bright.cell(1, 1), kBlue) << layout;
    EXPECT_EQ(draw("", built(layout)).cell(1, 3), kBlue) << layout << ": bit 7 blinks";
  }
}

TEST_F(PictureTest, DrawsTheCursorAsTheVgaDoes) {
  Picture picture = draw("");  // the viewer waits with the cursor behind the status row
  EXPECT_EQ(picture.cell(24, 79, kCursorFirstRow), kWhite);
  EXPECT_EQ(picture.cell(24, 79, kCursorLastRow), kWhite);
  // The scan line above the cursor and the cell to its left are dark, which pins down its top edge
  // and its column.
  EXPECT_EQ(picture.cell(24, 79, kCursorFirstRow - 1), kBlack);
  EXPECT_EQ(picture.cell(24, 78, kCursorFirstRow), kBlack);
}

TEST(ConsoleFont, GivesEachByteOfCodePage437ItsGlyph) {
  ConsoleFont font = loadConsoleFont();
  auto lit = [&](uint8_t c) {
    int count = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) count += font.pixel(c, x, y);
    }
    return count;
  };
  EXPECT_EQ(lit(0xDB), 8 * 16) << "full block";
  EXPECT_EQ(lit(' '), 0);
  EXPECT_EQ(lit(0x00), 0) << "NUL shows a blank cell";
  EXPECT_EQ(font.glyphs[0xDC][15], 0xFF) << "lower half block: the bottom row lit";
  EXPECT_EQ(font.glyphs[0xDC][0], 0x00) << "lower half block: the top row dark";
  EXPECT_GT(lit(0x01), 10) << "the smiling face, not a blank control character";
  EXPECT_NE(font.glyphs['A'], font.glyphs['B']);
}

TEST(ConsoleFont, ReportsAMissingFont) {
  EXPECT_THROW(loadConsoleFont("/no/such/font.psf.gz"), FontError);
}

}  // namespace
