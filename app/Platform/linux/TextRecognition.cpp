// Text in images through Tesseract (English model) with Leptonica reading the image; HEIC, which
// Leptonica cannot read, is decoded through libheif. One engine per thread, loaded on the thread's
// first image and kept, so a scan pays for loading the model once per worker, not per image.
#include <leptonica/allheaders.h>
#include <libheif/heif.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/Platform/Platform.hpp"
#include "core/TextLayout.hpp"

namespace korvane::Platform {
namespace {

// Larger images are passed over: decoded, and doubled for the accurate pass, they would take
// gigabytes. A 48-megapixel phone photo still fits.
constexpr double kMaxPixels = 64e6;

bool tooLarge(double width, double height) { return width <= 0 || height <= 0 || width * height > kMaxPixels; }

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

std::string lowerExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// The primary image of a HEIF file as a 32-bit Leptonica image.
PixPtr readHeif(const std::filesystem::path& file) {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    if (!context || heif_context_read_from_file(context.get(), file.c_str(), nullptr).code != heif_error_Ok)
        return nullptr;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return nullptr;
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle,
                                                                                  heif_image_handle_release);
    if (tooLarge(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())))
        return nullptr;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code !=
        heif_error_Ok)
        return nullptr;
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    int stride = 0;
    const std::uint8_t* data = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (data == nullptr || width <= 0 || height <= 0 || stride < width * 3) return nullptr;
    PixPtr pix(pixCreate(width, height, 32));
    if (!pix) return nullptr;
    l_uint32* out = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            l_uint32 pixel = 0;
            composeRGBPixel(row[3 * x], row[3 * x + 1], row[3 * x + 2], &pixel);
            out[y * wpl + x] = pixel;
        }
    }
    return pix;
}

PixPtr readImage(const std::filesystem::path& file) {
    const std::string ext = lowerExtension(file);
    if (ext == "heic" || ext == "heif") return readHeif(file);
    l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormap = 0;
    if (pixReadHeader(file.c_str(), &format, &width, &height, &bps, &spp, &colormap) != 0 || tooLarge(width, height))
        return nullptr;
    return PixPtr(pixRead(file.c_str()));
}

// Grey, twice the size, black text on white: what the accurate pass reads. Otsu's threshold is
// taken from the grey image's histogram, and doubling and thresholding are one step, so the
// doubled image exists only in one bit per pixel: doubling first and thresholding the 8-bit copy
// cost more than the recognition's layout analysis. Light text on a dark background comes out
// inverted, so the engine always sees dark text.
PixPtr cleanedUp(Pix* source) {
    PixPtr grey(pixConvertTo8(source, 0));
    if (!grey) return nullptr;
    l_int32 threshold = 0;
    if (pixSplitDistributionFgBg(grey.get(), 0.0f, 1, &threshold, nullptr, nullptr, nullptr) != 0) return nullptr;
    PixPtr result(pixScaleGray2xLIThresh(grey.get(), threshold));
    if (!result) return nullptr;
    l_int32 black = 0;
    pixCountPixels(result.get(), &black, nullptr);
    const double area = static_cast<double>(pixGetWidth(result.get())) * pixGetHeight(result.get());
    if (static_cast<double>(black) > 0.5 * area) pixInvert(result.get(), result.get());
    return result;
}

// Share of the image covered by dark areas: the image is reduced eightfold, so strokes of text
// average out to a light grey and only filled areas (a dark window, a dark theme) stay dark.
double darkShare(Pix* pix) {
    PixPtr reduced(pixGetDepth(pix) == 1 ? pixScaleToGray8(pix) : pixScaleAreaMap(pix, 0.125f, 0.125f));
    if (!reduced) return 0;
    const double area = static_cast<double>(pixGetWidth(reduced.get())) * pixGetHeight(reduced.get());
    NUMA* histogram = pixGetGrayHistogram(reduced.get(), 1);
    if (histogram == nullptr || area <= 0) {
        numaDestroy(&histogram);
        return 0;
    }
    double dark = 0;
    for (int v = 0; v < 128; ++v) {
        l_float32 count = 0;
        numaGetFValue(histogram, v, &count);
        dark += count;
    }
    numaDestroy(&histogram);
    return dark / area;
}

class Engine {
public:
    Engine() {
        // The engine's OpenMP loops ask for a fixed number of threads, which overrides
        // omp_set_num_threads; on two shared cores those threads spin and cost several times the
        // work they share. With no nesting level allowed to be active, every such loop runs on
        // the calling thread alone; parallelism comes from one engine per worker thread instead.
        // The setting belongs to the thread, and the engine is made on the thread that uses it.
        omp_set_max_active_levels(0);
        // The dictionaries only correct words towards English; the words that matter here are
        // recovery-phrase words read as drawn, so they are not loaded (nor searched per line).
        std::vector<std::string> names, values;
        for (const char* dictionary : {"load_system_dawg", "load_freq_dawg", "load_unambig_dawg", "load_punc_dawg",
                                       "load_number_dawg", "load_bigram_dawg"}) {
            names.emplace_back(dictionary);
            values.emplace_back("0");
        }
        ready_ = api_.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) == 0;
        if (ready_) api_.SetVariable("debug_file", "/dev/null");
    }
    ~Engine() { api_.End(); }

    // The whole page at once.
    std::optional<std::string> read(Pix* source) {
        PixPtr pix = prepared(source);
        if (!pix) return std::nullopt;
        std::optional<std::string> text;
        if (api_.Recognize(nullptr) == 0) text = TextLayout::readings(words());
        api_.Clear();
        return text;
    }

    // The page's lines one by one, found as `read` finds them, each then recognised on its own,
    // stopping once `enough` answers true for the text read so far.
    std::optional<std::string> readUntil(Pix* source, const TextRecognition::Enough& enough) {
        PixPtr pix = prepared(source);
        if (!pix) return std::nullopt;
        const std::vector<Rect> lines = textLines();
        const int width = pixGetWidth(pix.get()), height = pixGetHeight(pix.get());
        // The longest lines first: they hold most of the words, so the reading stops soonest.
        std::vector<std::size_t> order(lines.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return lines[a].right - lines[a].left > lines[b].right - lines[b].left;
        });
        std::vector<TextLayout::Word> all;
        std::string text;
        const tesseract::PageSegMode pageMode = api_.GetPageSegMode();
        api_.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
        for (const std::size_t i : order) {
            const Rect& line = lines[i];
            const int left = std::max(0, line.left - kLinePadding), top = std::max(0, line.top - kLinePadding);
            const int right = std::min(width, line.right + kLinePadding);
            const int bottom = std::min(height, line.bottom + kLinePadding);
            api_.SetRectangle(left, top, right - left, bottom - top);
            if (api_.Recognize(nullptr) != 0) continue;
            // The line's words go in at its place in reading order.
            std::vector<TextLayout::Word> read = words();
            for (TextLayout::Word& word : read) word.line = static_cast<int>(i);
            const auto at = std::upper_bound(all.begin(), all.end(), static_cast<int>(i),
                                             [](int line, const TextLayout::Word& word) { return line < word.line; });
            all.insert(at, std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
            text = TextLayout::readings(all);
            if (enough && enough(text)) break;
        }
        api_.SetPageSegMode(pageMode);
        api_.Clear();
        return text;
    }

private:
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
    };

    // Hands the image to the engine. The engine reads dark text on a light ground; a line it
    // reads poorly it reads again inverted, which on a screenshot is most lines of a dark theme
    // and costs a second recognition each. So the image is handed over grey, turned over when it
    // is mostly dark, and the retry stays on only for images that mix light and dark areas (a
    // dark terminal on a light desktop), where a single turn cannot serve both. The engine reads
    // from the returned image, which must live until it is cleared.
    PixPtr prepared(Pix* source) {
        if (!ready_) return nullptr;
        PixPtr pix(pixGetDepth(source) == 1 ? pixCopy(nullptr, source) : pixConvertTo8(source, 0));
        if (!pix) return nullptr;
        double dark = darkShare(pix.get());
        if (dark > 1 - kUniformShare) {
            pixInvert(pix.get(), pix.get());
            dark = 1 - dark;
        }
        api_.SetVariable("tessedit_do_invert", dark < kUniformShare ? "0" : "1");
        api_.SetImage(pix.get());
        api_.SetSourceResolution(96);
        return pix;
    }

    // The text lines of the page's layout, in reading order.
    std::vector<Rect> textLines() {
        std::vector<Rect> out;
        std::unique_ptr<tesseract::PageIterator> it(api_.AnalyseLayout());
        if (!it || it->Empty(tesseract::RIL_TEXTLINE)) return out;
        do {
            Rect line;
            if (it->BoundingBox(tesseract::RIL_TEXTLINE, &line.left, &line.top, &line.right, &line.bottom))
                out.push_back(line);
        } while (it->Next(tesseract::RIL_TEXTLINE));
        return out;
    }

    // The recognised words with their lines and places, in the engine's reading order.
    std::vector<TextLayout::Word> words() {
        std::vector<TextLayout::Word> out;
        std::unique_ptr<tesseract::ResultIterator> it(api_.GetIterator());
        if (!it || it->Empty(tesseract::RIL_WORD)) return out;
        int line = -1, lineHeight = 0;
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                ++line;
                int left = 0, top = 0, right = 0, bottom = 0;
                lineHeight = it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom) ? bottom - top : 0;
            }
            std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!word || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) continue;
            out.push_back({word.get(), line, lineHeight, left, right});
        } while (it->Next(tesseract::RIL_WORD));
        return out;
    }

    // Below this share of dark areas an image counts as light all over; above one minus it, as
    // dark all over. A dark area that could hold one line of a recovery phrase covers more.
    static constexpr double kUniformShare = 0.01;
    // Pixels of the page kept around a line's box when it is recognised on its own.
    static constexpr int kLinePadding = 2;

    tesseract::TessBaseAPI api_;
    bool ready_ = false;
};

// The accurate pass follows the fast one for the same file on the same thread, so the image
// decoded for the fast pass is kept for it instead of being read and decoded twice. It is taken
// again only while the file's size and time are those it was read with.
class DecodedImage {
public:
    PixPtr take(const std::filesystem::path& file) {
        PixPtr pix = std::move(pix_);
        if (!pix || file != path_ || stamp(file) != stamp_) return readImage(file);
        return pix;
    }
    PixPtr read(const std::filesystem::path& file) {
        pix_.reset();
        PixPtr pix = readImage(file);
        if (pix) {
            path_ = file;
            stamp_ = stamp(file);
        }
        return pix;
    }
    void keep(PixPtr pix) { pix_ = std::move(pix); }

private:
    using Stamp = std::pair<std::uintmax_t, std::filesystem::file_time_type>;
    static Stamp stamp(const std::filesystem::path& file) {
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        const auto time = std::filesystem::last_write_time(file, error);
        return {error ? 0 : size, error ? std::filesystem::file_time_type{} : time};
    }

    std::filesystem::path path_;
    Stamp stamp_;
    PixPtr pix_;
};

class TesseractRecognition final : public TextRecognition {
public:
    TesseractRecognition() { setMsgSeverity(L_SEVERITY_NONE); }

    std::optional<std::string> recognize(const std::filesystem::path& image, bool accurate) override {
        if (accurate) {
            PixPtr pix = decoded().take(image);
            if (!pix) return std::nullopt;
            pix = cleanedUp(pix.get());
            if (!pix) return std::nullopt;
            return engine().read(pix.get());
        }
        return fast(image, [](Pix* pix) { return engine().read(pix); });
    }

    std::optional<std::string> recognizeUntil(const std::filesystem::path& image, const Enough& enough) override {
        return fast(image, [&](Pix* pix) { return engine().readUntil(pix, enough); });
    }

private:
    static Engine& engine() {
        thread_local Engine instance;
        return instance;
    }
    static DecodedImage& decoded() {
        thread_local DecodedImage instance;
        return instance;
    }

    // The fast pass reads the image as decoded and keeps it for an accurate pass that may follow.
    template <typename Read>
    static std::optional<std::string> fast(const std::filesystem::path& image, Read read) {
        PixPtr pix = decoded().read(image);
        if (!pix) return std::nullopt;
        auto text = read(pix.get());
        decoded().keep(std::move(pix));
        return text;
    }
};

}  // namespace

TextRecognition& textRecognition() {
    static TesseractRecognition instance;
    return instance;
}

}  // namespace korvane::Platform
