#include "core/TextLayout.hpp"

#include <algorithm>
#include <cstddef>

namespace korvane::TextLayout {
namespace {

// A piece of a line between two column gaps.
struct Piece {
    int line = 0;
    int left = 0;
    int right = 0;
    std::string text;
    int column = 0;
};

std::vector<Piece> pieces(const std::vector<Word>& words) {
    std::vector<Piece> out;
    const Word* previous = nullptr;
    for (const Word& word : words) {
        if (word.text.empty()) continue;
        const bool sameLine = previous != nullptr && previous->line == word.line;
        if (sameLine && word.left - previous->right <= 2 * std::max(word.lineHeight, 1)) {
            Piece& piece = out.back();
            piece.text += ' ';
            piece.text += word.text;
            piece.left = std::min(piece.left, word.left);
            piece.right = std::max(piece.right, word.right);
        } else {
            out.push_back({word.line, word.left, word.right, word.text, 0});
        }
        previous = &word;
    }
    return out;
}

// Numbers the columns left to right: pieces whose horizontal extents overlap, directly or through
// others, share a column. Returns how many there are.
int assignColumns(std::vector<Piece>& all) {
    std::vector<Piece*> byLeft;
    byLeft.reserve(all.size());
    for (Piece& piece : all) byLeft.push_back(&piece);
    std::stable_sort(byLeft.begin(), byLeft.end(), [](const Piece* a, const Piece* b) { return a->left < b->left; });
    int column = -1;
    int reach = 0;
    for (Piece* piece : byLeft) {
        if (column < 0 || piece->left > reach) {
            ++column;
            reach = piece->right;
        }
        reach = std::max(reach, piece->right);
        piece->column = column;
    }
    return column + 1;
}

}  // namespace

std::string readings(const std::vector<Word>& words) {
    std::vector<Piece> all = pieces(words);
    std::string text;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) text += all[i - 1].line == all[i].line ? ' ' : '\n';
        text += all[i].text;
    }
    if (assignColumns(all) < 2) return text;
    std::stable_sort(all.begin(), all.end(), [](const Piece& a, const Piece& b) {
        if (a.column != b.column) return a.column < b.column;
        return a.line < b.line;
    });
    text += readingBreak;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) text += '\n';
        text += all[i].text;
    }
    return text;
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find(readingBreak, begin);
        out.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) return out;
        begin = end + 1;
    }
}

}  // namespace korvane::TextLayout
