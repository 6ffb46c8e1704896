// The plain text of an RTF document: what a reader sees on the page, without fonts, colours,
// pictures or document properties. Enough for searching the text, not for showing it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::RtfText {

// The document's text as UTF-8. Paragraph and line breaks (\par, \line, \sect, \row) become line
// feeds, \tab and \cell a tab; \'hh escapes are read in the current font's code page (its \cpg or
// \fcharset in the font table), else the document's (\ansicpg, Windows-1252 by default), pages of
// two bytes per character (Japanese, Chinese, Korean) included; \uN gives its character and skips
// the fallback (\ucN, 1 by default).
// Destinations that hold no body text (\fonttbl, \colortbl, \stylesheet, \info, \pict, any group
// starting with \*, and the like) are left out. Nothing when the bytes do not start as an RTF
// document ("{\rtf"); a document cut short gives the text up to the cut. Linear in the input.
std::optional<std::string> plainText(std::string_view rtf);

}  // namespace korvane::RtfText
