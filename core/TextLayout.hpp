// Recognised words put back together as text. A screenshot rarely holds one column: a sidebar
// beside a page, or the cells of a grid, share the page's rows, and reading row by row threads
// their words into the page's lines ("Reading list" between two lines of a recovery phrase).
// Where a page has columns side by side, the words are read a second time, column by column.
#pragma once

#include <string>
#include <vector>

namespace korvane::TextLayout {

// One recognised word and where it stands: its line (lines numbered in reading order), the
// line's height, and its left and right edge in pixels.
struct Word {
    std::string text;
    int line = 0;
    int lineHeight = 0;
    int left = 0;
    int right = 0;
};

// Separates the readings of one image.
inline constexpr char readingBreak = '\f';

// The words line by line, words of a line joined by a space and lines by a line feed. When the
// page has columns, a second reading follows after `readingBreak`: each column top to bottom,
// columns left to right. Inside a line, a gap wider than twice the line's height separates
// columns (a space between words is a fraction of it); columns are the horizontal bands no piece
// of a line crosses. A grid whose cells are numbered row by row reads right in the first reading,
// a sidebar beside a page in the second.
std::string readings(const std::vector<Word>& words);

// The readings `readings` wrote, in order.
std::vector<std::string> split(const std::string& text);

}  // namespace korvane::TextLayout
