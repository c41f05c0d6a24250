/*
 * Decodes a JPEG through libjpeg into rows of upright RGB pixels. Opening reads the header,
 * orientation and colour profile; an optional reduction then picks a decoding scale, and one
 * single read decodes row by row, passing each through colour conversion and the orienter to the
 * sink. libjpeg calls back into the functions below for input, errors and progress, and these find
 * their state by casting libjpeg's pointers to the enclosing structs. An error jumps back to the
 * setjmp of the running method, which turns it into a Failure, so a method must set the jump
 * before it calls libjpeg.
 */
#include "companions/common/jpeg_reader.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "companions/common/colour_profile.h"
#include "companions/common/decode_memory.h"
#include "companions/common/failure.h"
#include "companions/common/orientation.h"
#include "companions/common/source_input.h"

namespace {

// What libjpeg may allocate: a progressive file holds all its coefficients (2 bytes a sample),
// and past the bound it is refused rather than held.
constexpr long MemoryLimit = static_cast<long>(DecodeMemoryBytes);
// A progressive file of more scans than any encoder writes is a way to spend time, not a photo.
constexpr int MaxScans = 500;
constexpr std::size_t InputChunk = 16 * 1024;

// The manager stays the first member: libjpeg holds a pointer to it alone, and ErrorExit and
// CountScans cast that pointer back to the whole struct. InputManager relies on the same layout.
struct ErrorManager {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  std::string message;
};

struct InputManager {
  jpeg_source_mgr manager;
  SourceInput* input;
  std::vector<JOCTET> buffer;
};

// libjpeg's errors arrive here: the message kept, then back to the setjmp of the call in
// progress. No C++ object with a destructor lives between that setjmp and libjpeg.
void ErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  // libjpeg raises this code when its arrays would pass max_memory_to_use and it has no temporary
  // file to spill them to, so it is reported as a matter of size.
  if (errors->manager.msg_code == JERR_NO_BACKING_STORE) {
    errors->message = TooBigToDecode();
  } else {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    errors->message = text;
  }
  std::longjmp(errors->jump, 1);
}

// Warnings (corrupt data, which libjpeg decodes on as grey) are passed over.
void EmitMessage(j_common_ptr, int) {}

// Called by libjpeg as it works, also while it takes in all scans of a progressive file before the
// first row. Scan 500 still passes; scan 501 ends the decoding.
void CountScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > MaxScans) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->message = "more than " + std::to_string(MaxScans) + " scans";
    std::longjmp(errors->jump, 1);
  }
}

// Nothing to do at either end: Open prepares the buffer, and the reader owns the input.
void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
  auto* source = reinterpret_cast<InputManager*>(info->src);
  const std::size_t got = source->input->Read(source->buffer.data(), source->buffer.size());
  // The end of the input within the image is an error, so a truncated file fails here. ERREXIT
  // does not return, as ErrorExit jumps away.
  if (got == 0) ERREXIT(info, JERR_INPUT_EOF);
  source->manager.next_input_byte = source->buffer.data();
  source->manager.bytes_in_buffer = got;
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  auto* source = reinterpret_cast<InputManager*>(info->src);
  if (count <= 0) return;
  const auto skip = static_cast<std::size_t>(count);
  if (skip <= source->manager.bytes_in_buffer) {
    source->manager.next_input_byte += skip;
    source->manager.bytes_in_buffer -= skip;
    return;
  }
  // With 2000 bytes buffered and 5000 to skip, the input moves on by 3000 from its position, which
  // already lies past the buffer. The emptied buffer makes libjpeg call FillInput next.
  const std::uint64_t beyond = skip - source->manager.bytes_in_buffer;
  source->manager.bytes_in_buffer = 0;
  if (!source->input->Seek(source->input->position() + beyond)) ERREXIT(info, JERR_INPUT_EOF);
}

class JpegReader final : public SourceImage {
 public:
  JpegReader(SourceInput input, std::string name)
      : input_(std::move(input)), name_(std::move(name)) {}
  ~JpegReader() override {
    // A reader whose jpeg_create_decompress failed has nothing for libjpeg to destroy.
    if (created_) jpeg_destroy_decompress(&info_);
  }

  void Open() {
    // The error handlers are in place before anything else, because creating the decompressor can
    // already fail. The creation clears the other fields of info_, so the memory bound, progress
    // and source are set after it.
    info_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = ErrorExit;
    errors_.manager.emit_message = EmitMessage;
    if (setjmp(errors_.jump)) Fail();
    jpeg_create_decompress(&info_);
    created_ = true;
    info_.mem->max_memory_to_use = MemoryLimit;
    progress_.progress_monitor = CountScans;
    info_.progress = &progress_;
    source_.input = &input_;
    source_.buffer.resize(InputChunk);
    source_.manager.init_source = InitSource;
    source_.manager.fill_input_buffer = FillInput;
    source_.manager.skip_input_data = SkipInput;
    source_.manager.resync_to_restart = jpeg_resync_to_restart;
    source_.manager.term_source = TermSource;
    source_.manager.bytes_in_buffer = 0;
    source_.manager.next_input_byte = nullptr;
    info_.src = &source_.manager;
    // Markers are kept only if asked for before the header is read: APP1 for EXIF, APP2 for the
    // pieces of an ICC profile, each up to the longest a marker can be.
    jpeg_save_markers(&info_, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&info_, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info_, TRUE);
    switch (info_.jpeg_color_space) {
      case JCS_GRAYSCALE:
      case JCS_RGB:
      case JCS_YCbCr:
        // Grey is widened to RGB by libjpeg, so rows have three samples here and four in the CMYK
        // case, which libjpeg does not turn into RGB itself.
        info_.out_color_space = JCS_RGB;
        break;
      case JCS_CMYK:
      case JCS_YCCK:
        info_.out_color_space = JCS_CMYK;
        cmyk_ = true;
        break;
      default:
        errors_.message = "a colour space other than grey, RGB, YCbCr, CMYK or YCCK";
        Fail();
    }
    for (jpeg_saved_marker_ptr marker = info_.marker_list; marker; marker = marker->next) {
      const std::span<const std::uint8_t> data(marker->data, marker->data_length);
      // APP1 holds XMP too; the first EXIF block decides.
      if (marker->marker == JPEG_APP0 + 1 && BeginsExifHeader(data)) {
        orientation_ = ExifOrientation(data);
        break;
      }
    }
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    if (jpeg_read_icc_profile(&info_, &icc, &iccLength)) {
      // Files with an Adobe marker store CMYK inverted, 255 meaning no ink, and the profile must
      // be told which way the samples run.
      const ProfilePixels kind = !cmyk_                   ? ProfilePixels::Rgb
                                 : info_.saw_Adobe_marker ? ProfilePixels::InvertedCmyk
                                                          : ProfilePixels::Cmyk;
      profile_ = ColourProfile::ToSrgb(std::span<const std::uint8_t>(icc, iccLength), kind);
      std::free(icc);
    }
    // Gives the output size without starting the decoder, so that the header is known before
    // ReduceTo or ReadRgb.
    jpeg_calc_output_dimensions(&info_);
    SetHeader();
  }

  const SourceHeader& header() const override { return header_; }
  const std::string& name() const override { return name_; }

  void ReduceTo(std::uint32_t atLeastWidth, std::uint32_t atLeastHeight) override {
    // The caller speaks of the upright image, libjpeg of the stored one. For orientation 6, at
    // least 600 x 800 upright means at least 800 x 600 stored. Must come before ReadRgb, as the
    // scale is fixed once decoding starts.
    const bool swaps = SwapsSides(orientation_);
    Scale(swaps ? atLeastHeight : atLeastWidth, swaps ? atLeastWidth : atLeastHeight);
    SetHeader();
  }

  void ReadIndices(const SourceRowSink&) override {
    throw Failure(name_ + ": no colour indices to read");
  }

  void ReadRgb(const SourceRowSink& sink, std::uint32_t) override {
    // Marked as read before decoding, so a failed attempt counts too: the input has been consumed
    // and is not rewound.
    if (std::exchange(read_, true)) throw Failure(name_ + ": read twice");
    orienter_.emplace(orientation_, info_.output_width, info_.output_height, 3, sink);
    // Sized from the reduced width: at 1000 pixels a CMYK row takes 4000 bytes, its RGB row 3000.
    row_.resize(std::size_t{info_.output_width} * (cmyk_ ? 4 : 3));
    rgb_.resize(std::size_t{info_.output_width} * 3);
    Decode();
  }

 private:
  // The smallest of libjpeg's scales, in eighths, that leaves enough pixels to average.
  void Scale(const std::uint32_t& width, const std::uint32_t& height) {
    if (setjmp(errors_.jump)) Fail();
    // For a 4000 x 3000 image and a wanted 1000 x 700, one eighth gives 500 x 375, too small, and
    // two eighths give 1000 x 750, which is taken. A wish larger than the image ends at eight
    // eighths, its full size.
    for (unsigned eighths = 1; eighths <= 8; ++eighths) {
      info_.scale_num = eighths;
      info_.scale_denom = 8;
      jpeg_calc_output_dimensions(&info_);
      if (info_.output_width >= width && info_.output_height >= height) break;
    }
  }

  void SetHeader() {
    header_.width = info_.output_width;
    header_.height = info_.output_height;
    if (SwapsSides(orientation_)) std::swap(header_.width, header_.height);
  }

  void Decode() {
    if (setjmp(errors_.jump)) Fail();
    jpeg_start_decompress(&info_);
    // row_ was sized for this many samples a pixel; any other count would not match the buffer
    // libjpeg writes into.
    if (info_.output_components != (cmyk_ ? 4 : 3)) {
      errors_.message = "unexpected row layout";
      Fail();
    }
    JSAMPROW rows[1] = {row_.data()};
    while (info_.output_scanline < info_.output_height) {
      // Taken before the call, which advances output_scanline.
      const std::uint32_t y = info_.output_scanline;
      if (jpeg_read_scanlines(&info_, rows, 1) != 1) {
        errors_.message = "no row decoded";
        Fail();
      }
      DeliverRow(y);
    }
    // The rest of the file (its end marker and anything after) is not read.
    jpeg_abort_decompress(&info_);
  }

  void DeliverRow(std::uint32_t y) {
    const std::uint32_t width = info_.output_width;
    // An embedded profile comes first; without one, CMYK gets the plain formula and RGB is copied
    // as it is. Whichever is used, rgb_ holds three bytes a pixel for the orienter.
    if (profile_) {
      profile_->Convert(row_.data(), rgb_.data(), width);
    } else if (cmyk_) {
      NaiveCmykToRgb(row_.data(), rgb_.data(), width, info_.saw_Adobe_marker);
    } else {
      std::copy(row_.begin(), row_.begin() + std::size_t{width} * 3, rgb_.begin());
    }
    orienter_->Row(y, rgb_.data());
  }

  [[noreturn]] void Fail() { throw Failure(name_ + ": unreadable JPEG: " + errors_.message); }

  SourceInput input_;
  std::string name_;
  // info_ points into errors_, progress_ and source_, and source_ to input_, so the reader must
  // stay at one address after Open.
  jpeg_decompress_struct info_{};
  ErrorManager errors_{};
  InputManager source_{};
  jpeg_progress_mgr progress_{};
  bool created_ = false;
  bool cmyk_ = false;
  bool read_ = false;
  int orientation_ = 1;
  std::unique_ptr<ColourProfile> profile_;
  SourceHeader header_;
  std::optional<Orienter> orienter_;
  std::vector<JOCTET> row_;
  std::vector<std::uint8_t> rgb_;
};

}  // namespace

std::unique_ptr<SourceImage> OpenJpeg(SourceInput input, const std::string& name) {
  auto reader = std::make_unique<JpegReader>(std::move(input), name);
  // Kept out of the constructor: when Open throws, the reader is already complete, so its
  // destructor runs and frees libjpeg's memory.
  reader->Open();
  return reader;
}
