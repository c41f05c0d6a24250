/*
 * Turns a BMP into rows of colour indices or 8-bit RGB, holding one row in memory rather than the
 * whole picture. OpenBmp builds a reader and runs Open, which checks the headers, settles the
 * channel masks or loads the colour table, and works out the row stride and where the pixels
 * start. ReadIndices or ReadRgb then drives Rows, which seeks to the pixels and hands the stored
 * rows to a lambda that unpacks them and calls the sink. Both go through the read_ flag, so a
 * reader gives its pixels once.
 */
#include "companions/common/bmp_reader.h"

#include <array>
#include <bit>
#include <utility>
#include <vector>

#include "companions/common/failure.h"
#include "companions/common/source_input.h"

namespace {

// Goes from the last byte, the most significant, down to the first: bytes 34 12 give 0x1234. At
// most four bytes fit the result.
std::uint32_t Little(const std::uint8_t* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// One channel's mask: where it lies and how wide it is; its value scaled to 0..255.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t maximum = 0;

  explicit Channel(std::uint32_t bits = 0) : mask(bits) {
    if (!bits) return;
    shift = std::countr_zero(bits);
    // Only the unbroken run of ones above the lowest set bit counts, so 0x03E0 gives shift 5,
    // width 5 and maximum 31. The cap at 31 keeps the next line's shift defined for a mask of 32
    // ones.
    const int width = std::min(std::countr_one(bits >> shift), 31);
    maximum = (1u << width) - 1;
  }
  std::uint8_t Of(std::uint32_t pixel, std::uint8_t otherwise) const {
    // A channel without a mask has maximum 0, so this return also keeps the division below from
    // dividing by zero.
    if (!mask) return otherwise;
    const std::uint64_t value = (pixel & mask) >> shift & maximum;
    // Rounds to the nearest: 16 out of 31 becomes (4080 + 15) / 31 = 132. The product needs 64
    // bits because a mask may be up to 31 bits wide.
    return static_cast<std::uint8_t>((value * 255 + maximum / 2) / maximum);
  }
};

class BmpReader final : public SourceImage {
 public:
  BmpReader(SourceInput input, std::string name)
      : input_(std::move(input)), name_(std::move(name)) {}

  void Open() {
    // Room for the 14-byte file header and the longest header accepted, so the fixed offsets below
    // need no further reads.
    std::array<std::uint8_t, 14 + 124> head{};
    const std::size_t got = input_.Read(head.data(), head.size());
    // 26 bytes are the file header plus the shortest header, 12 bytes.
    if (got < 26) Fail("the file ends early");
    const std::uint32_t pixelsAt = Little(&head[10], 4);
    const std::uint32_t headerSize = Little(&head[14], 4);
    const bool core = headerSize == 12;
    if (!IsBmpHeaderSize(headerSize)) Fail("a header of " + std::to_string(headerSize) + " bytes");
    // A small complete file may not fill the buffer, so the length is held against the declared
    // size. That size has passed the check above, so the sum cannot wrap.
    if (got < 14 + headerSize) Fail("the file ends early");
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t compression = 0;
    std::uint32_t used = 0;
    if (core) {
      width = Little(&head[18], 2);
      height = Little(&head[20], 2);
      bits_ = Little(&head[24], 2);
    } else {
      // Read as signed, since a negative height marks rows stored top first. The 64-bit variables
      // let even the lowest 32-bit height be negated.
      width = static_cast<std::int32_t>(Little(&head[18], 4));
      height = static_cast<std::int32_t>(Little(&head[22], 4));
      bits_ = Little(&head[28], 2);
      compression = Little(&head[30], 4);
      used = Little(&head[46], 4);
    }
    topDown_ = height < 0;
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0) Fail("no pixels");
    header_.width = static_cast<std::uint32_t>(width);
    header_.height = static_cast<std::uint32_t>(height);
    if (bits_ != 1 && bits_ != 2 && bits_ != 4 && bits_ != 8 && bits_ != 16 && bits_ != 24 &&
        bits_ != 32) {
      Fail(std::to_string(bits_) + " bits a pixel");
    }
    std::uint64_t tableAt = 14 + std::uint64_t{headerSize};
    const bool fields = compression == 3 || compression == 6;
    if (headerSize == 64 && compression > 2)
      Fail("OS/2 compression " + std::to_string(compression));
    if (compression == 1 || compression == 2) Fail("run-length compression is not read");
    if (compression != 0 && !fields) Fail("compression " + std::to_string(compression));
    if (fields && bits_ != 16 && bits_ != 32)
      Fail("bit fields for " + std::to_string(bits_) + " bits");
    // Masks for files that bring none: five bits a channel at 16 bits, eight at 24 and 32. alpha_
    // stays without a mask, which makes those pixels opaque.
    if (bits_ == 16) {
      red_ = Channel(0x7C00), green_ = Channel(0x03E0), blue_ = Channel(0x001F);
    } else if (bits_ >= 24) {
      red_ = Channel(0xFF0000), green_ = Channel(0xFF00), blue_ = Channel(0xFF);
    }
    if (fields) {
      // In the header from 52 bytes on, after a 40-byte one otherwise.
      std::array<std::uint8_t, 16> masks{};
      const int count = compression == 6 || headerSize >= 56 ? 4 : 3;
      if (headerSize >= 52) {
        std::copy(&head[54], &head[54] + 4 * count, masks.begin());
      } else {
        if (!input_.Seek(tableAt) || input_.Read(masks.data(), 4 * count) != 4u * count) {
          Fail("the file ends early");
        }
        tableAt += 4 * count;
      }
      red_ = Channel(Little(&masks[0], 4));
      green_ = Channel(Little(&masks[4], 4));
      blue_ = Channel(Little(&masks[8], 4));
      // With three masks alpha_ gets 0, and Of then answers with the 255 that ReadRgb passes.
      alpha_ = Channel(count == 4 ? Little(&masks[12], 4) : 0);
    }
    if (bits_ <= 8) ReadTable(tableAt, core ? 3 : 4, used, pixelsAt);
    // Rows are padded to a multiple of four bytes: three pixels of 24 bits give (72 + 31) / 32 * 4
    // = 12.
    stride_ = (std::uint64_t{header_.width} * bits_ + 31) / 32 * 4;
    pixelsAt_ = pixelsAt;
  }

  const SourceHeader& header() const override { return header_; }
  const std::string& name() const override { return name_; }

  void ReadIndices(const SourceRowSink& sink) override {
    // The indexed test comes first, so a call refused for a file without a colour table leaves
    // read_ unset and ReadRgb still possible.
    if (!header_.indexed || std::exchange(read_, true)) {
      throw Failure(name_ + ": no colour indices to read");
    }
    std::vector<std::uint8_t> indices(header_.width);
    Rows([&](std::uint32_t y, const std::uint8_t* row) {
      Unpack(row, indices.data());
      sink(y, 0, 1, header_.width, indices.data());
    });
  }

  void ReadRgb(const SourceRowSink& sink, std::uint32_t background) override {
    if (std::exchange(read_, true)) throw Failure(name_ + ": read twice");
    std::vector<std::uint8_t> rgb(std::size_t{header_.width} * 3);
    std::vector<std::uint8_t> indices(header_.indexed ? header_.width : 0);
    // All 256 entries exist, so an index past the end of a short palette finds black here instead
    // of reading beyond the array.
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < header_.palette.size(); ++i) {
      colours[i] = OverBackground(header_.palette[i], background);
    }
    Rows([&](std::uint32_t y, const std::uint8_t* row) {
      for (std::uint32_t x = 0; x < header_.width; ++x) {
        std::uint32_t colour = 0;
        if (header_.indexed) {
          if (x == 0) Unpack(row, indices.data());
          colour = colours[indices[x]];
        } else {
          const std::uint32_t pixel = Little(row + std::size_t{x} * (bits_ / 8), bits_ / 8);
          const std::uint32_t argb = std::uint32_t{alpha_.Of(pixel, 255)} << 24 |
                                     std::uint32_t{red_.Of(pixel, 0)} << 16 |
                                     std::uint32_t{green_.Of(pixel, 0)} << 8 | blue_.Of(pixel, 0);
          colour = OverBackground(argb, background);
        }
        rgb[3 * std::size_t{x}] = static_cast<std::uint8_t>(colour >> 16);
        rgb[3 * std::size_t{x} + 1] = static_cast<std::uint8_t>(colour >> 8);
        rgb[3 * std::size_t{x} + 2] = static_cast<std::uint8_t>(colour);
      }
      sink(y, 0, 1, header_.width, rgb.data());
    });
  }

 private:
  void ReadTable(std::uint64_t at, std::uint32_t entrySize, std::uint32_t used,
                 std::uint32_t pixelsAt) {
    // A count of zero, or one too large for the depth, means a full table: at 4 bits, 0 gives 16
    // entries and 10 gives 10.
    std::uint32_t count = used && used < (1u << bits_) ? used : 1u << bits_;
    // No more entries than lie before the pixels.
    if (pixelsAt > at)
      count =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(count, (pixelsAt - at) / entrySize));
    // Open's first read may have gone past the start of the table, so the position has to be set
    // again.
    if (!input_.Seek(at)) Fail("the file ends early");
    std::vector<std::uint8_t> table(std::size_t{count} * entrySize);
    if (input_.Read(table.data(), table.size()) != table.size()) Fail("the file ends early");
    header_.indexed = true;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* entry = table.data() + std::size_t{i} * entrySize;
      // Entries are stored blue, green, red. A fourth byte is ignored and the colour is made
      // opaque.
      header_.palette.push_back(0xFF000000u | std::uint32_t{entry[2]} << 16 |
                                std::uint32_t{entry[1]} << 8 | entry[0]);
    }
  }

  // A row's packed indices, one byte each.
  void Unpack(const std::uint8_t* row, std::uint8_t* indices) const {
    const std::uint32_t perByte = 8 / bits_;
    const std::uint32_t mask = (1u << bits_) - 1;
    for (std::uint32_t x = 0; x < header_.width; ++x) {
      // The leftmost pixel sits in the highest bits: at 4 bits a pixel, x = 0 shifts by 4 and x =
      // 1 by 0.
      const std::uint32_t shift = (perByte - 1 - x % perByte) * bits_;
      indices[x] = static_cast<std::uint8_t>(row[x / perByte] >> shift & mask);
    }
  }

  // Each row as stored (the last first, unless the height was negative).
  template <typename Row>
  void Rows(const Row& deliver) {
    if (!input_.Seek(pixelsAt_)) Fail("the file ends early");
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride_));
    for (std::uint32_t r = 0; r < header_.height; ++r) {
      if (input_.Read(row.data(), row.size()) != row.size()) Fail("the file ends early");
      // Rows are delivered in file order, so a bottom-up picture reaches the sink from y = height
      // - 1 down to 0 without seeking back.
      deliver(topDown_ ? r : header_.height - 1 - r, row.data());
    }
  }

  [[noreturn]] void Fail(const std::string& why) const {
    throw Failure(name_ + ": unreadable BMP: " + why);
  }

  SourceInput input_;
  std::string name_;
  SourceHeader header_;
  std::uint32_t bits_ = 0;
  bool topDown_ = false;
  bool read_ = false;
  std::uint64_t stride_ = 0;
  std::uint64_t pixelsAt_ = 0;
  Channel red_, green_, blue_, alpha_;
};

}  // namespace

std::unique_ptr<SourceImage> OpenBmp(SourceInput input, const std::string& name) {
  auto reader = std::make_unique<BmpReader>(std::move(input), name);
  reader->Open();
  return reader;
}
