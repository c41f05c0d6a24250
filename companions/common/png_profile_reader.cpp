/*
 * Gives a PNG's pixels in sRGB and upright. The constructor takes the profile and the EXIF block
 * from the opened reader and works out the header that callers see, with sides swapped and palette
 * entries converted where needed. Reading then sends each piece of a row through an Orienter to
 * the sink, RGB pixels passing through the profile before that. The reader beneath allows one
 * reading, of indices or of RGB.
 */
#include "companions/common/png_profile_reader.h"

#include <utility>
#include <vector>

#include "companions/common/colour_profile.h"
#include "companions/common/orientation.h"
#include "companions/common/png_reader.h"

namespace {

class PngWithProfile final : public SourceImage {
 public:
  explicit PngWithProfile(std::unique_ptr<PngReader> png) : png_(std::move(png)) {
    header_ = png_->header();
    // A grey file's profile is a grey one (libpng refuses an RGB profile there): passed over,
    // as colour_profile passes over one of another colour space than the pixels'.
    if (!png_->grey()) profile_ = ColourProfile::ToSrgb(png_->iccProfile(), ProfilePixels::Rgba);
    orientation_ = ExifOrientation(png_->exif());
    // Only this copy is swapped: a 640 by 480 file with EXIF orientation 6 is announced as 480 by
    // 640, while png_->header() keeps the stored size, which the Orienter is given.
    if (SwapsSides(orientation_)) std::swap(header_.width, header_.height);
    if (profile_ && header_.indexed) ConvertPalette();
  }

  const SourceHeader& header() const override { return header_; }
  const std::string& name() const override { return png_->name(); }

  void ReadIndices(const SourceRowSink& sink) override {
    Orienter orienter(orientation_, png_->header().width, png_->header().height, 1, sink);
    png_->ReadIndices(
        [&](std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
            const std::uint8_t* pixels) { orienter.Piece(y, x0, step, count, pixels); });
  }

  void ReadRgb(const SourceRowSink& sink, std::uint32_t background) override {
    // The filter has to be in place before the reading starts. It sees a row before the background
    // is laid under it, so the background is not converted. An indexed file is expanded from its
    // own palette, not from header_.palette, so no colour goes through the profile twice.
    if (profile_) {
      png_->FilterRgba([this](std::uint8_t* rgba, std::uint32_t count) {
        profile_->Convert(rgba, rgba, count);
      });
    }
    Orienter orienter(orientation_, png_->header().width, png_->header().height, 3, sink);
    png_->ReadRgb([&](std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
                      const std::uint8_t* pixels) { orienter.Piece(y, x0, step, count, pixels); },
                  background);
  }

 private:
  // Each entry through the profile, its opacity kept: the indices stay as they are.
  void ConvertPalette() {
    std::vector<std::uint8_t> rgba;
    for (const std::uint32_t entry : header_.palette) {
      // An entry is 0xAARRGGBB and the profile takes bytes in the order R, G, B, A: 0x80FF2010
      // becomes FF 20 10 80.
      rgba.insert(rgba.end(),
                  {static_cast<std::uint8_t>(entry >> 16), static_cast<std::uint8_t>(entry >> 8),
                   static_cast<std::uint8_t>(entry), static_cast<std::uint8_t>(entry >> 24)});
    }
    profile_->Convert(rgba.data(), rgba.data(), static_cast<std::uint32_t>(header_.palette.size()));
    for (std::size_t i = 0; i < header_.palette.size(); ++i) {
      const std::uint8_t* c = rgba.data() + 4 * i;
      header_.palette[i] = (header_.palette[i] & 0xFF000000u) | std::uint32_t{c[0]} << 16 |
                           std::uint32_t{c[1]} << 8 | c[2];
    }
  }

  std::unique_ptr<PngReader> png_;
  SourceHeader header_;
  std::unique_ptr<ColourProfile> profile_;
  int orientation_ = 1;
};

}  // namespace

std::unique_ptr<SourceImage> OpenPngWithProfile(int descriptor, std::span<const std::uint8_t> bytes,
                                                const std::string& name) {
  std::unique_ptr<PngReader> png =
      descriptor >= 0 ? PngReader::FromDescriptor(descriptor, name, PngChunks::KeepProfileAndExif)
                      : PngReader::FromBytes(bytes, name, PngChunks::KeepProfileAndExif);
  return std::make_unique<PngWithProfile>(std::move(png));
}
