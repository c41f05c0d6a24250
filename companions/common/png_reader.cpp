#include "companions/common/png_reader.h"

#include <png.h>

#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>

#include "companions/common/failure.h"

// Everything libpng's callbacks reach. Its errors arrive in ErrorCallback, which keeps the
// message and jumps back to the setjmp of the call in progress; no C++ object with a destructor
// lives between that setjmp and libpng.
struct PngReader::State {
  std::string name;
  std::string message;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
  SourceHeader header;
  std::vector<std::uint8_t> row;
  std::vector<std::uint8_t> rgb;
  std::uint32_t background = 0;
  PngChunks chunks = PngChunks::PassOver;
  PngReader::RgbaFilter filter;
  std::vector<std::uint8_t> icc;
  std::vector<std::uint8_t> exif;
  bool grey = false;
  bool read = false;
  // Rows libpng has decoded, and how many the image has: once all are, nothing more of the
  // file is read (compressed data after them would be inflated to no purpose).
  std::uint64_t rowsDecoded = 0;
  std::uint64_t rowsWanted = UINT64_MAX;
  std::uint64_t bytesRead = 0;

  ~State() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
  [[noreturn]] void Fail() const { throw Failure(name + ": unreadable PNG: " + message); }
};

namespace {

using State = PngReader::State;

State& StateOf(png_structp png) {
  return *static_cast<State*>(png_get_error_ptr(png));
}

void ErrorCallback(png_structp png, png_const_charp message) {
  StateOf(png).message = message;
  png_longjmp(png, 1);
}

void WarningCallback(png_structp, png_const_charp) {}

// The jump out of libpng that ends the reading once every row is decoded; not a failure.
constexpr int RowsDone = 2;

// libpng asks for more only to finish the compressed stream and the chunks after it.
void StopWhenRowsDone(png_structp png) {
  if (StateOf(png).rowsDecoded >= StateOf(png).rowsWanted) png_longjmp(png, RowsDone);
}

// Called by libpng for each row it has decoded, before it finishes the row.
void CountRow(png_structp png, png_row_infop, png_bytep) {
  ++StateOf(png).rowsDecoded;
}

void ReadFromFile(png_structp png, png_bytep into, png_size_t count) {
  StopWhenRowsDone(png);
  if (std::fread(into, 1, count, StateOf(png).file) != count) png_error(png, "the file ends early");
  StateOf(png).bytesRead += count;
}

void ReadFromBytes(png_structp png, png_bytep into, png_size_t count) {
  StopWhenRowsDone(png);
  State& state = StateOf(png);
  state.bytesRead += count;
  if (state.bytes.size() - state.position < count) png_error(png, "the file ends early");
  std::memcpy(into, state.bytes.data() + state.position, count);
  state.position += count;
}

// Chunks of text, profiles and suggested palettes are of no use here, and may be
// decompression bombs: treated as unknown, they are skipped unread.
constexpr png_byte PassedOverChunks[] =
    "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0hIST\0tIME\0pHYs\0sBIT";
// The same but for the profile and the EXIF block, for a reader that applies them.
constexpr png_byte PassedOverBesideProfile[] = "tEXt\0zTXt\0iTXt\0sPLT\0hIST\0tIME\0pHYs\0sBIT";

void KeepProfileAndExif(State& state) {
  png_structp png = state.png;
  png_infop info = state.info;
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile) {
    state.icc.assign(profile, profile + length);
  }
  png_bytep exif = nullptr;
  png_uint_32 exifLength = 0;
  if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif) {
    state.exif.assign(exif, exif + exifLength);
  }
}

void ReadHeader(State& state) {
  png_structp png = state.png;
  png_infop info = state.info;
  if (setjmp(png_jmpbuf(png))) state.Fail();
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_chunk_malloc_max(png, 1 << 20);
  if (state.chunks == PngChunks::PassOver) {
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, PassedOverChunks,
                                static_cast<int>(sizeof PassedOverChunks / 5));
  } else {
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, PassedOverBesideProfile,
                                static_cast<int>(sizeof PassedOverBesideProfile / 5));
  }
  png_read_info(png, info);
  if (state.chunks == PngChunks::KeepProfileAndExif) KeepProfileAndExif(state);
  state.grey = (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) == 0;
  state.header.width = png_get_image_width(png, info);
  state.header.height = png_get_image_height(png, info);
  state.header.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  png_colorp entries = nullptr;
  int count = 0;
  if (state.header.indexed && png_get_PLTE(png, info, &entries, &count)) {
    png_bytep alpha = nullptr;
    int alphas = 0;
    png_get_tRNS(png, info, &alpha, &alphas, nullptr);
    for (int i = 0; i < count; ++i) {
      const std::uint32_t opacity = i < alphas ? alpha[i] : 255u;
      state.header.palette.push_back(opacity << 24 | std::uint32_t{entries[i].red} << 16 |
                                     std::uint32_t{entries[i].green} << 8 | entries[i].blue);
    }
  }
}

std::unique_ptr<State> NewState(const std::string& name, PngChunks chunks) {
  auto state = std::make_unique<State>();
  state->name = name;
  state->chunks = chunks;
  state->png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, state.get(), ErrorCallback, WarningCallback);
  if (state->png) state->info = png_create_info_struct(state->png);
  if (!state->info) throw Failure(name + ": out of memory");
  return state;
}

// The transforms that give 1 byte a pixel (indices) or RGBA with 8 bits a channel.
void SetTransforms(png_structp png, png_infop info, bool indices) {
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (indices) {
    if (depth < 8) png_set_packing(png);
    return;
  }
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_scale_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
}

// The row just read as the sink takes it: RGBA laid over the background for RGB.
const std::uint8_t* Pixels(State& state, std::size_t bytesPerPixel, std::uint32_t columns) {
  if (bytesPerPixel == 1) return state.row.data();
  if (state.filter) state.filter(state.row.data(), columns);
  RgbaOverBackground(state.row.data(), state.rgb.data(), columns, state.background);
  return state.rgb.data();
}

void DeliverRows(State& state, std::size_t bytesPerPixel, const SourceRowSink& sink) {
  png_structp png = state.png;
  png_infop info = state.info;
  const SourceHeader& header = state.header;
  // The rows are counted from this call's own variables only after the jump, as volatile.
  volatile std::uint32_t lastY = 0;
  volatile std::uint32_t lastX0 = 0;
  volatile std::uint32_t lastStep = 1;
  volatile std::uint32_t lastColumns = 0;
  if (const int jumped = setjmp(png_jmpbuf(png))) {
    if (jumped != RowsDone) state.Fail();
    // The last row is whole in its buffer; libpng stopped while finishing it.
    sink(lastY, lastX0, lastStep, lastColumns, Pixels(state, bytesPerPixel, lastColumns));
    return;
  }
  SetTransforms(png, info, bytesPerPixel == 1);
  png_set_read_user_transform_fn(png, CountRow);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != header.width * (bytesPerPixel == 1 ? 1 : 4)) {
    png_error(png, "unexpected row layout");
  }
  state.row.resize(png_get_rowbytes(png, info));
  if (bytesPerPixel == 3) state.rgb.resize(std::size_t{header.width} * 3);
  const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
  std::uint64_t wanted = 0;
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const std::uint32_t rows = interlaced ? PNG_PASS_ROWS(header.height, pass) : header.height;
    const std::uint32_t columns = interlaced ? PNG_PASS_COLS(header.width, pass) : header.width;
    if (rows != 0 && columns != 0) wanted += rows;
  }
  state.rowsWanted = wanted;
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const std::uint32_t rows = interlaced ? PNG_PASS_ROWS(header.height, pass) : header.height;
    const std::uint32_t columns = interlaced ? PNG_PASS_COLS(header.width, pass) : header.width;
    if (rows == 0 || columns == 0) continue;
    const std::uint32_t x0 = interlaced ? PNG_PASS_START_COL(pass) : 0;
    const std::uint32_t step = interlaced ? 1u << PNG_PASS_COL_SHIFT(pass) : 1;
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::uint32_t y =
          interlaced ? PNG_PASS_START_ROW(pass) + (r << PNG_PASS_ROW_SHIFT(pass)) : r;
      lastY = y;
      lastX0 = x0;
      lastStep = step;
      lastColumns = columns;
      png_read_row(png, state.row.data(), nullptr);
      sink(y, x0, step, columns, Pixels(state, bytesPerPixel, columns));
    }
  }
}

}  // namespace

PngReader::PngReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
PngReader::~PngReader() = default;

std::unique_ptr<PngReader> PngReader::FromDescriptor(int descriptor, const std::string& name,
                                                     PngChunks chunks) {
  std::unique_ptr<State> state;
  try {
    state = NewState(name, chunks);
  } catch (...) {
    close(descriptor);
    throw;
  }
  if (lseek(descriptor, 0, SEEK_SET) != 0 || !(state->file = fdopen(descriptor, "rb"))) {
    const int error = errno;
    close(descriptor);
    throw Failure(name + ": " + std::strerror(error));
  }
  png_set_read_fn(state->png, nullptr, ReadFromFile);
  ReadHeader(*state);
  return std::unique_ptr<PngReader>(new PngReader(std::move(state)));
}

std::unique_ptr<PngReader> PngReader::FromBytes(std::span<const std::uint8_t> bytes,
                                                const std::string& name, PngChunks chunks) {
  auto state = NewState(name, chunks);
  state->bytes = bytes;
  png_set_read_fn(state->png, nullptr, ReadFromBytes);
  ReadHeader(*state);
  return std::unique_ptr<PngReader>(new PngReader(std::move(state)));
}

const SourceHeader& PngReader::header() const {
  return state_->header;
}

const std::string& PngReader::name() const {
  return state_->name;
}

void PngReader::ReadIndices(const SourceRowSink& sink) {
  if (!state_->header.indexed || std::exchange(state_->read, true)) {
    throw Failure(state_->name + ": no colour indices to read");
  }
  DeliverRows(*state_, 1, sink);
}

std::uint64_t PngReader::bytesRead() const {
  return state_->bytesRead;
}

std::span<const std::uint8_t> PngReader::iccProfile() const {
  return state_->icc;
}

std::span<const std::uint8_t> PngReader::exif() const {
  return state_->exif;
}

bool PngReader::grey() const {
  return state_->grey;
}

void PngReader::FilterRgba(RgbaFilter filter) {
  state_->filter = std::move(filter);
}

void PngReader::ReadRgb(const SourceRowSink& sink, std::uint32_t background) {
  if (std::exchange(state_->read, true)) throw Failure(state_->name + ": read twice");
  state_->background = background;
  DeliverRows(*state_, 3, sink);
}
