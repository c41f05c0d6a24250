/*
 * Decodes the first frame of a GIF through giflib and offers it as an indexed picture. Open walks
 * the records up to the first image descriptor, noting the transparent index on the way, then
 * settles the picture's size, the frame's place in it and the palette. That leaves the decoder at
 * the frame's pixel data, from where ReadIndices or ReadRgb carries on through Rows. Decoding only
 * moves forward, so the two share read_ and a second reading is refused.
 */
#include "companions/common/gif_reader.h"

#include <gif_lib.h>

#include <utility>
#include <vector>

#include "companions/common/failure.h"
#include "companions/common/source_input.h"

namespace {

// giflib's read callback, with the SourceInput that Open passed coming back as UserData. A count
// below zero is answered with 0, since as a size_t it would become huge.
int ReadInput(GifFileType* gif, GifByteType* into, int count) {
  auto* input = static_cast<SourceInput*>(gif->UserData);
  return count <= 0 ? 0 : static_cast<int>(input->Read(into, static_cast<std::size_t>(count)));
}

class GifReader final : public SourceImage {
 public:
  GifReader(SourceInput input, std::string name)
      : input_(std::move(input)), name_(std::move(name)) {}
  ~GifReader() override {
    // gif_ is null if opening failed. The close runs before the members are destroyed, so input_
    // still exists while giflib finishes.
    if (gif_) DGifCloseFile(gif_, nullptr);
  }

  void Open() {
    int error = 0;
    // giflib keeps this pointer to input_, so the reader must stay at the same address from here
    // on.
    gif_ = DGifOpen(&input_, ReadInput, &error);
    if (!gif_) Fail(error);
    int transparent = -1;
    for (;;) {
      GifRecordType record = UNDEFINED_RECORD_TYPE;
      Check(DGifGetRecordType(gif_, &record));
      if (record == TERMINATE_RECORD_TYPE)
        throw Failure(name_ + ": unreadable GIF: no image in it");
      if (record == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* block = nullptr;
        // This gives only the first sub-block. The loop below must drain the others, or the next
        // record type would be read from the middle of the extension.
        Check(DGifGetExtension(gif_, &code, &block));
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
          GraphicsControlBlock control{};
          if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
            // A later control block replaces an earlier one, and one without transparency sets
            // this back to -1, so the block nearest the frame decides.
            transparent = control.TransparentColor;
          }
        }
        while (block) Check(DGifGetExtensionNext(gif_, &block));
        continue;
      }
      if (record == IMAGE_DESC_RECORD_TYPE) break;
    }
    Check(DGifGetImageDesc(gif_));
    const GifImageDesc& image = gif_->Image;
    if (image.Width <= 0 || image.Height <= 0) {
      throw Failure(name_ + ": unreadable GIF: the first frame has no pixels");
    }
    // The frame's own colour table takes precedence over the screen's.
    const ColorMapObject* colours = image.ColorMap ? image.ColorMap : gif_->SColorMap;
    if (!colours || colours->ColorCount <= 0) {
      throw Failure(name_ + ": unreadable GIF: no colour table");
    }
    // The picture is the logical screen, the first frame at its place in it and see-through
    // around it, as a browser shows it; a frame that does not lie within the screen is taken
    // as the picture on its own.
    const bool placed = image.Left >= 0 && image.Top >= 0 && gif_->SWidth > 0 &&
                        gif_->SHeight > 0 && image.Width <= gif_->SWidth - image.Left &&
                        image.Height <= gif_->SHeight - image.Top;
    // For example, a frame 10 wide at left 95 on a screen 100 wide does not fit, as 10 > 100 - 95;
    // the picture is then the frame alone, with both offsets 0.
    header_.width = static_cast<std::uint32_t>(placed ? gif_->SWidth : image.Width);
    header_.height = static_cast<std::uint32_t>(placed ? gif_->SHeight : image.Height);
    frameLeft_ = placed ? static_cast<std::uint32_t>(image.Left) : 0;
    frameTop_ = placed ? static_cast<std::uint32_t>(image.Top) : 0;
    frameWidth_ = static_cast<std::uint32_t>(image.Width);
    frameHeight_ = static_cast<std::uint32_t>(image.Height);
    header_.indexed = true;
    for (int i = 0; i < colours->ColorCount && i < 256; ++i) {
      const GifColorType& colour = colours->Colors[i];
      const std::uint32_t opacity = i == transparent ? 0u : 255u;
      header_.palette.push_back(opacity << 24 | std::uint32_t{colour.Red} << 16 |
                                std::uint32_t{colour.Green} << 8 | colour.Blue);
    }
    if (frameWidth_ != header_.width || frameHeight_ != header_.height) {
      // Around the frame: its see-through colour, or one more of that kind.
      if (transparent >= 0 && transparent < static_cast<int>(header_.palette.size())) {
        around_ = static_cast<std::uint8_t>(transparent);
      } else if (header_.palette.size() < 256) {
        // The next free index, taken before the entry is added: a palette of 4 colours gives 4.
        // The entry 0 has zero opacity.
        around_ = static_cast<std::uint8_t>(header_.palette.size());
        header_.palette.push_back(0);
      } else {
        throw Failure(name_ + ": unreadable GIF: no colour left for what the first frame leaves");
      }
    }
  }

  const SourceHeader& header() const override { return header_; }
  const std::string& name() const override { return name_; }

  void ReadIndices(const SourceRowSink& sink) override {
    if (std::exchange(read_, true)) throw Failure(name_ + ": read twice");
    Rows([&](std::uint32_t y, const std::uint8_t* row) { sink(y, 0, 1, header_.width, row); });
  }

  void ReadRgb(const SourceRowSink& sink, std::uint32_t background) override {
    if (std::exchange(read_, true)) throw Failure(name_ + ": read twice");
    // A pixel may hold an index beyond the palette, so the table covers every byte value, with
    // opaque black for the unused ones.
    std::vector<std::uint32_t> colours(256, OverBackground(0xFF000000, background));
    for (std::size_t i = 0; i < header_.palette.size(); ++i) {
      colours[i] = OverBackground(header_.palette[i], background);
    }
    std::vector<std::uint8_t> rgb(std::size_t{header_.width} * 3);
    Rows([&](std::uint32_t y, const std::uint8_t* row) {
      for (std::uint32_t x = 0; x < header_.width; ++x) {
        const std::uint32_t colour = colours[row[x]];
        rgb[3 * std::size_t{x}] = static_cast<std::uint8_t>(colour >> 16);
        rgb[3 * std::size_t{x} + 1] = static_cast<std::uint8_t>(colour >> 8);
        rgb[3 * std::size_t{x} + 2] = static_cast<std::uint8_t>(colour);
      }
      sink(y, 0, 1, header_.width, rgb.data());
    });
  }

 private:
  // Each row of the picture: those around the frame first, then the frame's in the order
  // stored (an interlaced frame's in its four passes).
  template <typename Row>
  void Rows(const Row& deliver) {
    // One buffer serves all rows. Frame lines overwrite only their own columns, so the margins
    // left and right keep around_.
    std::vector<GifPixelType> row(header_.width, around_);
    for (std::uint32_t y = 0; y < header_.height; ++y) {
      // The first test keeps the unsigned subtraction from wrapping for rows above the frame.
      if (y < frameTop_ || y - frameTop_ >= frameHeight_) deliver(y, row.data());
    }
    GifPixelType* frameRow = row.data() + frameLeft_;
    const bool interlaced = gif_->Image.Interlace;
    static constexpr std::uint32_t Starts[] = {0, 4, 2, 1};
    static constexpr std::uint32_t Steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
      const std::uint32_t step = interlaced ? Steps[pass] : 1;
      // An interlaced frame 10 rows high arrives as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9,
      // so a sink has to place rows by the y it is given.
      for (std::uint32_t y = interlaced ? Starts[pass] : 0; y < frameHeight_; y += step) {
        Check(DGifGetLine(gif_, frameRow, static_cast<int>(frameWidth_)));
        deliver(frameTop_ + y, row.data());
      }
    }
  }

  void Check(int result) {
    if (result != GIF_OK) Fail(gif_->Error);
  }

  [[noreturn]] void Fail(int error) {
    // giflib returns null for a code it has no text for, hence the fallback below.
    const char* text = GifErrorString(error);
    throw Failure(name_ + ": unreadable GIF: " + (text ? text : "failed"));
  }

  SourceInput input_;
  std::string name_;
  GifFileType* gif_ = nullptr;
  SourceHeader header_;
  std::uint32_t frameLeft_ = 0, frameTop_ = 0, frameWidth_ = 0, frameHeight_ = 0;
  std::uint8_t around_ = 0;  // the index of what lies around the frame
  bool read_ = false;
};

}  // namespace

std::unique_ptr<SourceImage> OpenGif(SourceInput input, const std::string& name) {
  // On the heap, the reader keeps its address when the pointer is returned, as giflib's pointer to
  // input_ requires. If Open throws, the destructor closes whatever was opened.
  auto reader = std::make_unique<GifReader>(std::move(input), name);
  reader->Open();
  return reader;
}
