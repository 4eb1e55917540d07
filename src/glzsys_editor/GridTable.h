#pragma once
// The content of one of the editor's grids as the core computes it: cell texts with their
// colours, read-only marks and cell kinds, two heading rows with joined cells, side headings.
// The widgets draw it; tests read it without a display.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum GridCellKind { kCellText = 0, kCellCheck = 1, kCellKnob = 2, kCellDropList = 3, kCellButton = 4 };

// Stored colours are 0x00BBGGRR numbers; -1 leaves the grid's default.
inline constexpr std::int32_t kRgbDefault = -1;
inline constexpr std::int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }
inline constexpr std::int32_t kRgbRed = Rgb(255, 0, 0);
inline constexpr std::int32_t kRgbBlue = Rgb(0, 0, 255);
inline constexpr std::int32_t kRgbWhite = Rgb(255, 255, 255);
inline constexpr std::int32_t kRgbLightGrey = Rgb(230, 230, 230);
inline constexpr std::int32_t kRgbResultGrey = Rgb(200, 200, 200);

struct GridCell {
  std::string text;
  bool readOnly = true;
  std::int32_t back = kRgbDefault;
  std::int32_t fore = kRgbDefault;
  GridCellKind kind = kCellText;
  bool checked = false;  // check cells
};

struct GridTable {
  int rows = 0;
  int cols = 0;
  std::vector<std::vector<GridCell>> cells;  // [row][col]
  std::vector<std::string> upper;            // upper heading row, per column
  std::vector<std::string> lower;            // lower heading row, per column
  std::vector<std::pair<int, int>> joined;   // first and last column joined in the upper row
  std::vector<std::string> side;             // side headings per row (empty when none)
  std::vector<std::int32_t> sideFore;        // side heading colours per row
  std::vector<int> widths;                   // column widths at 96 dpi (0 = the grid's default)
  std::string corner;                        // the corner above the side headings

  void Resize(int r, int c) {
    rows = r;
    cols = c;
    cells.assign(static_cast<std::size_t>(r), std::vector<GridCell>(static_cast<std::size_t>(c)));
    upper.assign(static_cast<std::size_t>(c), "");
    lower.assign(static_cast<std::size_t>(c), "");
    widths.assign(static_cast<std::size_t>(c), 0);
    joined.clear();
    side.assign(static_cast<std::size_t>(r), "");
    sideFore.assign(static_cast<std::size_t>(r), kRgbDefault);
  }
  GridCell& At(int col, int row) { return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]; }
  const GridCell& At(int col, int row) const {
    return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  }
  std::string Text(int col, int row) const { return At(col, row).text; }
  void Set(int col, int row, const std::string& text) { At(col, row).text = text; }
  void SetRowFore(int row, std::int32_t colour) {
    for (int c = 0; c < cols; ++c) At(c, row).fore = colour;
  }
  void SetAll(int col, const std::string& text, int firstRow = 0) {
    for (int r = firstRow; r < rows; ++r) At(col, r).text = text;
  }
};
