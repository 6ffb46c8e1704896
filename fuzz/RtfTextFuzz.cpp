// Feeds arbitrary bytes to the RTF reader: no crash, text only for input that starts as a
// document, valid UTF-8 out, and at most three bytes of text for every byte read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Core.hpp"
#include "core/RtfText.hpp"
#include "fuzz/FuzzCheck.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvane;
    using fuzzing::require;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto text = RtfText::plainText(bytes);
    if (bytes.find("{\\rtf") == std::string_view::npos) require(!text);
    if (text) {
        require(Text::isValidUTF8(*text));
        require(text->size() <= 3 * size);
    }
    // Prefixed so that every input is read as a document as well.
    const std::string document = "{\\rtf1 " + std::string(bytes);
    const auto whole = RtfText::plainText(document);
    require(whole.has_value());
    require(Text::isValidUTF8(*whole));
    return 0;
}
