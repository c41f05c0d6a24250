/*
 * Decodes the first frame of a WebP file with libwebp and hands it on as RGB rows laid over a
 * background. Open comes first: it gets the whole file into memory, finds the frame with the
 * demuxer and notes its size, orientation and profile. ReduceTo may then choose a smaller size,
 * which the header, the memory check and the decoder all follow. ReadRgb, once only, decodes the
 * frame whole into a buffer of libwebp's and sends each row through the profile, the background
 * and an Orienter to the caller's sink.
 */
#include "companions/common/webp_reader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "companions/common/colour_profile.h"
#include "companions/common/decode_memory.h"
#include "companions/common/failure.h"
#include "companions/common/orientation.h"
#include "companions/common/source_input.h"

namespace {

// A file bigger than this is no picture to convert, whatever it claims.
constexpr std::uint64_t MaxFileBytes = std::uint64_t{1} << 30;

class WebpReader final : public SourceImage {
 public:
  explicit WebpReader(std::string name) : name_(std::move(name)) {}
  ~WebpReader() override {
    if (demux_) {
      // The iterator belongs to the demuxer and has to be released before it.
      WebPDemuxReleaseIterator(&frame_);
      WebPDemuxDelete(demux_);
    }
  }

  void Open(SourceInput& input) {
    if (input.length() > MaxFileBytes)
      Fail("bigger than " + std::to_string(MaxFileBytes >> 20) + " MB");
    // The demuxer needs the whole file at hand: read into memory unless it is there already.
    std::span<const std::uint8_t> whole = input.memory();
    // An empty input from memory comes here too, reads nothing and is refused by the demuxer.
    if (whole.empty()) {
      bytes_.resize(static_cast<std::size_t>(input.length()));
      if (input.Read(bytes_.data(), bytes_.size()) != bytes_.size()) Fail("the file ends early");
      whole = bytes_;
    }
    const WebPData data{whole.data(), whole.size()};
    // The demuxer and frame_ point into these bytes without copying them, so bytes_, or the
    // caller's memory, must stay unchanged until the reader is gone.
    demux_ = WebPDemux(&data);
    if (!demux_) Fail("not a whole WebP file");
    // Frames count from 1, so an animation gives its first frame, at that frame's own size.
    if (!WebPDemuxGetFrame(demux_, 1, &frame_)) Fail("no frame in it");
    if (frame_.width <= 0 || frame_.height <= 0) Fail("no pixels");
    storedWidth_ = static_cast<std::uint32_t>(frame_.width);
    storedHeight_ = static_cast<std::uint32_t>(frame_.height);
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(frame_.fragment.bytes, frame_.fragment.size, &features) != VP8_STATUS_OK)
      Fail("the data is corrupt");
    // 2: lossless (VP8L); 1 lossy, 0 undefined.
    lossless_ = features.format == 2;
    const std::uint32_t flags = WebPDemuxGetI(demux_, WEBP_FF_FORMAT_FLAGS);
    // Zeroed, so that releasing it is harmless when no chunk was fetched.
    WebPChunkIterator chunk{};
    if (flags & EXIF_FLAG && WebPDemuxGetChunk(demux_, "EXIF", 1, &chunk)) {
      orientation_ =
          ExifOrientation(std::span<const std::uint8_t>(chunk.chunk.bytes, chunk.chunk.size));
    }
    WebPDemuxReleaseChunkIterator(&chunk);
    if (flags & ICCP_FLAG && WebPDemuxGetChunk(demux_, "ICCP", 1, &chunk)) {
      profile_ = ColourProfile::ToSrgb(
          std::span<const std::uint8_t>(chunk.chunk.bytes, chunk.chunk.size), ProfilePixels::Rgba);
    }
    WebPDemuxReleaseChunkIterator(&chunk);
    decodedWidth_ = storedWidth_;
    decodedHeight_ = storedHeight_;
    SetHeader();
  }

  const SourceHeader& header() const override { return header_; }
  const std::string& name() const override { return name_; }

  void ReduceTo(std::uint32_t atLeastWidth, std::uint32_t atLeastHeight) override {
    // The sizes asked for are those after turning; from here on they are compared with the stored
    // sides.
    if (SwapsSides(orientation_)) std::swap(atLeastWidth, atLeastHeight);
    // A whole number of stored pixels to each decoded one, for the averaging after.
    const std::uint32_t divisor = std::max<std::uint32_t>(
        1, std::min(storedWidth_ / std::max<std::uint32_t>(atLeastWidth, 1),
                    storedHeight_ / std::max<std::uint32_t>(atLeastHeight, 1)));
    decodedWidth_ = (storedWidth_ + divisor - 1) / divisor;
    decodedHeight_ = (storedHeight_ + divisor - 1) / divisor;
    SetHeader();
  }

  void ReadIndices(const SourceRowSink&) override {
    throw Failure(name_ + ": no colour indices to read");
  }

  void ReadRgb(const SourceRowSink& sink, std::uint32_t background) override {
    if (std::exchange(read_, true)) throw Failure(name_ + ": read twice");
    // Asked before WebPDecode allocates, and after any ReduceTo has lowered the need.
    if (DecodeBytes() > DecodeMemoryBytes) Fail(TooBigToDecode());
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) Fail("the library does not match its headers");
    // Alpha is not premultiplied in this mode, as RgbaOverBackground expects.
    config.output.colorspace = MODE_RGBA;
    if (decodedWidth_ != storedWidth_ || decodedHeight_ != storedHeight_) {
      config.options.use_scaling = 1;
      config.options.scaled_width = static_cast<int>(decodedWidth_);
      config.options.scaled_height = static_cast<int>(decodedHeight_);
    }
    const VP8StatusCode status = WebPDecode(frame_.fragment.bytes, frame_.fragment.size, &config);
    if (status != VP8_STATUS_OK) {
      // Freed by hand on each way out, since Fail throws and the buffer has no destructor.
      WebPFreeDecBuffer(&config.output);
      Fail(StatusText(status));
    }
    const WebPRGBABuffer& rgba = config.output.u.RGBA;
    std::vector<std::uint8_t> converted(profile_ ? std::size_t{decodedWidth_} * 4 : 0);
    std::vector<std::uint8_t> rgb(std::size_t{decodedWidth_} * 3);
    // The caller's sink may throw, and the decoded buffer must not be lost then.
    try {
      Orienter orienter(orientation_, decodedWidth_, decodedHeight_, 3, sink);
      for (std::uint32_t y = 0; y < decodedHeight_; ++y) {
        const std::uint8_t* row =
            rgba.rgba + std::size_t{y} * static_cast<std::size_t>(rgba.stride);
        if (profile_) {
          profile_->Convert(row, converted.data(), decodedWidth_);
          row = converted.data();
        }
        RgbaOverBackground(row, rgb.data(), decodedWidth_, background);
        orienter.Row(y, rgb.data());
      }
    } catch (...) {
      WebPFreeDecBuffer(&config.output);
      throw;
    }
    WebPFreeDecBuffer(&config.output);
  }

 private:
  // What libwebp holds to decode the frame: its output, 4 bytes a decoded pixel; for a lossless
  // frame all of its stored pixels too, 4 bytes each, which the lossless decoder keeps whole
  // before it scales, and its cache of 17 rows; else an alpha plane of a byte a stored pixel.
  std::uint64_t DecodeBytes() const {
    // For 4000x3000 reduced to 1000x750, a lossless frame counts 3,000,000 + 48,272,000 bytes and
    // a lossy one with alpha 3,000,000 + 12,000,000: reducing saves only on the output.
    const std::uint64_t stored = std::uint64_t{storedWidth_} * storedHeight_;
    const std::uint64_t output = std::uint64_t{decodedWidth_} * decodedHeight_ * 4;
    if (lossless_) return output + (stored + std::uint64_t{storedWidth_} * 17) * 4;
    return output + (frame_.has_alpha ? stored : 0);
  }

  void SetHeader() {
    header_.width = decodedWidth_;
    header_.height = decodedHeight_;
    if (SwapsSides(orientation_)) std::swap(header_.width, header_.height);
  }

  static std::string StatusText(VP8StatusCode status) {
    switch (status) {
      case VP8_STATUS_OUT_OF_MEMORY:
        return "out of memory";
      case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "a feature the library does not support";
      case VP8_STATUS_NOT_ENOUGH_DATA:
        return "the file ends early";
      default:
        return "the data is corrupt";
    }
  }

  [[noreturn]] void Fail(const std::string& why) const {
    throw Failure(name_ + ": unreadable WebP: " + why);
  }

  std::string name_;
  std::vector<std::uint8_t> bytes_;  // the file's bytes, when read from a descriptor
  WebPDemuxer* demux_ = nullptr;
  WebPIterator frame_{};
  int orientation_ = 1;
  bool lossless_ = false;
  std::unique_ptr<ColourProfile> profile_;
  std::uint32_t storedWidth_ = 0;
  std::uint32_t storedHeight_ = 0;
  std::uint32_t decodedWidth_ = 0;
  std::uint32_t decodedHeight_ = 0;
  SourceHeader header_;
  bool read_ = false;
};

}  // namespace

std::unique_ptr<SourceImage> OpenWebp(SourceInput input, const std::string& name) {
  auto reader = std::make_unique<WebpReader>(name);
  // Open leaves nothing in the reader that refers to the input object, which may therefore go,
  // descriptor and all, on return.
  reader->Open(input);
  return reader;
}
