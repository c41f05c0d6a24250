/*
 * Reads the first image of a TIFF through libtiff and hands it on as RGB pieces laid over a
 * background. libtiff pulls its bytes through callbacks on a SourceInput, so it never handles the
 * descriptor itself. Open must succeed before anything else: it checks the file, replaces the
 * orientation tag, loads the profile and fixes the header. ReadRgb then goes once through the
 * strips or tiles, each decoded whole into a raster, and Deliver converts the rows and passes them
 * to an Orienter, which feeds the caller's sink.
 */
#include "companions/common/tiff_reader.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

#include "companions/common/colour_profile.h"
#include "companions/common/decode_memory.h"
#include "companions/common/failure.h"
#include "companions/common/orientation.h"
#include "companions/common/source_input.h"

namespace {

// The most one strip or tile may hold, as RGBA: a file stored in one strip of a huge image is
// refused rather than held.
constexpr std::uint64_t MaxBandPixels = std::uint64_t{1} << 24;
// What libtiff may allocate at once.
constexpr auto MaxAllocation = static_cast<tmsize_t>(DecodeMemoryBytes);

tmsize_t ReadInput(thandle_t handle, void* into, tmsize_t count) {
  // A negative count would turn into a huge size_t in the cast below.
  if (count <= 0) return 0;
  return static_cast<tmsize_t>(
      static_cast<SourceInput*>(handle)->Read(into, static_cast<std::size_t>(count)));
}

tmsize_t WriteNothing(thandle_t, void*, tmsize_t) {
  return -1;
}

// Offsets are unsigned, so a move backwards arrives wrapped round and the addition wraps it back:
// from position 100, an offset of 2^64 - 8 gives 92. SEEK_SET takes the offset as it is.
toff_t SeekInput(thandle_t handle, toff_t offset, int whence) {
  auto* input = static_cast<SourceInput*>(handle);
  std::uint64_t to = offset;
  if (whence == SEEK_CUR) to += input->position();
  if (whence == SEEK_END) to += input->length();
  if (!input->Seek(to)) return static_cast<toff_t>(-1);
  return to;
}

// TIFFClose calls this, but the descriptor belongs to input_ and is left to it.
int CloseNothing(thandle_t) {
  return 0;
}

toff_t InputLength(thandle_t handle) {
  return static_cast<SourceInput*>(handle)->length();
}

// 0 tells libtiff that nothing is mapped, so it takes its bytes through ReadInput.
int MapNothing(thandle_t, void**, toff_t*) {
  return 0;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

// libtiff's first error of a call is kept for the message; warnings are passed over.
int KeepError(TIFF*, void* userData, const char*, const char* format, va_list arguments) {
  auto* message = static_cast<std::string*>(userData);
  if (message->empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    *message = text;
  }
  // Non-zero marks the error as dealt with, so libtiff does not go on to its global handler, which
  // would print it.
  return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

class TiffReader final : public SourceImage {
 public:
  TiffReader(SourceInput input, std::string name)
      : input_(std::move(input)), name_(std::move(name)) {}
  ~TiffReader() override {
    // Runs before the members are destroyed, so input_ is still there for libtiff's last
    // callbacks.
    if (tiff_) TIFFClose(tiff_);
  }

  void Open() {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) Fail("out of memory");
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, MaxAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &message_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
    // libtiff keeps the addresses of input_ and message_ for as long as tiff_ is open, so the
    // reader must not move in memory. In the mode, r is read only and m turns memory mapping off.
    tiff_ = TIFFClientOpenExt(name_.c_str(), "rm", &input_, ReadInput, WriteNothing, SeekInput,
                              CloseNothing, InputLength, MapNothing, UnmapNothing, options);
    TIFFOpenOptionsFree(options);
    if (!tiff_) Fail();
    char why[1024] = {};
    if (!TIFFRGBAImageOK(tiff_, why)) {
      message_ = why;
      Fail();
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0) {
      message_ = "no pixels";
      Fail();
    }
    storedWidth_ = width;
    storedHeight_ = height;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    // Taken before the tag is overwritten below; a value outside 1 to 8 counts as 1, upright.
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_ORIENTATION, &orientation);
    orientation_ = orientation >= 1 && orientation <= 8 ? orientation : 1;
    // The rows as stored, top first, unturned: the orientation is applied here, all eight.
    TIFFSetField(tiff_, TIFFTAG_ORIENTATION, ORIENTATION_BOTLEFT);
    std::uint32_t iccLength = 0;
    void* icc = nullptr;
    std::uint16_t photometric = 0;
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_PHOTOMETRIC, &photometric);
    // Separated (ink) pixels come out of libtiff already turned into RGB, so a profile that
    // describes inks would not fit them.
    if (photometric != PHOTOMETRIC_SEPARATED &&
        TIFFGetField(tiff_, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc) {
      profile_ = ColourProfile::ToSrgb(
          std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(icc), iccLength),
          ProfilePixels::Rgba);
    }
    // A quarter turn swaps the sides: 4000x3000 stored with orientation 6 is announced as
    // 3000x4000.
    header_.width = SwapsSides(orientation_) ? storedHeight_ : storedWidth_;
    header_.height = SwapsSides(orientation_) ? storedWidth_ : storedHeight_;
  }

  const SourceHeader& header() const override { return header_; }
  const std::string& name() const override { return name_; }

  void ReadIndices(const SourceRowSink&) override {
    throw Failure(name_ + ": no colour indices to read");
  }

  void ReadRgb(const SourceRowSink& sink, std::uint32_t background) override {
    // Set before the first strip or tile, so a read that failed halfway cannot be started again
    // either.
    if (std::exchange(read_, true)) throw Failure(name_ + ": read twice");
    background_ = background;
    Orienter orienter(orientation_, storedWidth_, storedHeight_, 3, sink);
    if (TIFFIsTiled(tiff_)) {
      ReadTiles(orienter);
    } else {
      ReadStrips(orienter);
    }
  }

 private:
  void ReadStrips(Orienter& orienter) {
    std::uint32_t rowsPerStrip = storedHeight_;
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // A missing tag defaults to the largest 32-bit number, meaning a single strip; the clamp makes
    // that the image height and lifts 0 to 1, without which the loop below would not advance.
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, storedHeight_);
    if (std::uint64_t{rowsPerStrip} * storedWidth_ > MaxBandPixels) {
      message_ = "strips of " + std::to_string(rowsPerStrip) + " rows of " +
                 std::to_string(storedWidth_) + " pixels, too big to decode";
      Fail();
    }
    std::vector<std::uint32_t> raster(std::size_t{rowsPerStrip} * storedWidth_);
    for (std::uint32_t top = 0; top < storedHeight_; top += rowsPerStrip) {
      // The row given must be the first of a strip, which steps of rowsPerStrip ensure; the final
      // 1 stops at the first error instead of going on with damaged pixels.
      if (!TIFFReadRGBAStripExt(tiff_, top, raster.data(), 1)) Fail();
      const std::uint32_t rows = std::min(rowsPerStrip, storedHeight_ - top);
      for (std::uint32_t i = 0; i < rows; ++i) {
        Deliver(orienter, top + i, 0, storedWidth_, raster.data() + std::size_t{i} * storedWidth_);
      }
    }
  }

  void ReadTiles(Orienter& orienter) {
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    TIFFGetField(tiff_, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &tileHeight);
    if (tileWidth == 0 || tileHeight == 0 ||
        std::uint64_t{tileWidth} * tileHeight > MaxBandPixels) {
      message_ = "tiles of " + std::to_string(tileWidth) + "x" + std::to_string(tileHeight) +
                 ", not decoded";
      Fail();
    }
    std::vector<std::uint32_t> raster(std::size_t{tileWidth} * tileHeight);
    for (std::uint32_t top = 0; top < storedHeight_; top += tileHeight) {
      for (std::uint32_t left = 0; left < storedWidth_; left += tileWidth) {
        if (!TIFFReadRGBATileExt(tiff_, left, top, raster.data(), 1)) Fail();
        const std::uint32_t rows = std::min(tileHeight, storedHeight_ - top);
        const std::uint32_t columns = std::min(tileWidth, storedWidth_ - left);
        // A tile at the bottom edge lies at the bottom of the raster.
        const std::uint32_t first = tileHeight - rows;
        // With tiles 256 high and an image of 600 rows, the last tiles start at 512: 88 rows
        // count, from raster row 168 on.
        for (std::uint32_t i = 0; i < rows; ++i) {
          Deliver(orienter, top + i, left, columns,
                  raster.data() + std::size_t{first + i} * tileWidth);
        }
      }
    }
  }

  // RGBA from libtiff (alpha premultiplied) over the background.
  void Deliver(Orienter& orienter, std::uint32_t y, std::uint32_t x0, std::uint32_t count,
               const std::uint32_t* pixels) {
    rgba_.resize(std::size_t{count} * 4);
    rgb_.resize(std::size_t{count} * 3);
    for (std::uint32_t x = 0; x < count; ++x) {
      rgba_[4 * std::size_t{x}] = static_cast<std::uint8_t>(TIFFGetR(pixels[x]));
      rgba_[4 * std::size_t{x} + 1] = static_cast<std::uint8_t>(TIFFGetG(pixels[x]));
      rgba_[4 * std::size_t{x} + 2] = static_cast<std::uint8_t>(TIFFGetB(pixels[x]));
      rgba_[4 * std::size_t{x} + 3] = static_cast<std::uint8_t>(TIFFGetA(pixels[x]));
    }
    if (profile_) profile_->Convert(rgba_.data(), rgba_.data(), count);
    const unsigned under[3] = {background_ >> 16 & 0xFF, background_ >> 8 & 0xFF,
                               background_ & 0xFF};
    for (std::uint32_t x = 0; x < count; ++x) {
      const unsigned clear = 255u - rgba_[4 * std::size_t{x} + 3];
      for (int c = 0; c < 3; ++c) {
        // The colour already carries its alpha, so only the background is scaled: 128 at alpha 128
        // over 255 gives 128 + 127 = 255. Converting by the profile can lift a colour above its
        // alpha, hence the cap at 255.
        const unsigned value = rgba_[4 * std::size_t{x} + c] + (under[c] * clear + 127) / 255;
        rgb_[3 * std::size_t{x} + c] = static_cast<std::uint8_t>(std::min(value, 255u));
      }
    }
    orienter.Piece(y, x0, 1, count, rgb_.data());
  }

  // A text in message_, from libtiff or set just before the call, wins over the fallback.
  [[noreturn]] void Fail(const std::string& fallback = "") const {
    const std::string why = !message_.empty()  ? message_
                            : fallback.empty() ? "not a TIFF it can read"
                                               : fallback;
    throw Failure(name_ + ": unreadable TIFF: " + why);
  }

  SourceInput input_;
  std::string name_;
  std::string message_;
  TIFF* tiff_ = nullptr;
  int orientation_ = 1;
  std::uint32_t storedWidth_ = 0;
  std::uint32_t storedHeight_ = 0;
  std::uint32_t background_ = 0;
  std::unique_ptr<ColourProfile> profile_;
  SourceHeader header_;
  std::vector<std::uint8_t> rgba_;
  std::vector<std::uint8_t> rgb_;
  bool read_ = false;
};

}  // namespace

// Opening is kept out of the constructor: if Open throws, the reader is already whole, so its
// destructor runs and closes what libtiff had opened.
std::unique_ptr<SourceImage> OpenTiff(SourceInput input, const std::string& name) {
  auto reader = std::make_unique<TiffReader>(std::move(input), name);
  reader->Open();
  return reader;
}
