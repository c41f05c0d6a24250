#include "platform/host/x11/x11_presenter.h"

#include <xcb/shm.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/host/frame_presentation.h"
#include "platform/host/x11/x11_bands.h"

X11Presenter::~X11Presenter() {
  ReleaseWhole();
}

bool X11Presenter::ExposedSinceCovered(const xcb_generic_event_t& expose) const {
  return CameAfter(expose, coveredSince_);
}

bool X11Presenter::IsCompletion(const xcb_generic_event_t& event) const {
  return X11EventType(event) == link_.CompletionType();
}

void X11Presenter::Completed(const xcb_generic_event_t& event) {
  const auto& done = reinterpret_cast<const xcb_shm_completion_event_t&>(event);
  if (done.shmseg == link_.Ring().segment) {
    const std::size_t slot = done.offset / RingSlotBytes;
    if (slot < slotRequest_.size()) slotRequest_[slot].reset();
  } else if (whole_ && done.shmseg == whole_->segment) {
    wholeRequest_.reset();
  }
}

void X11Presenter::Refused(const xcb_generic_error_t& error) {
  // A refused copy sends no completion: the server reads its memory no more. The other slots
  // stay taken until their own completions.
  for (std::optional<std::uint32_t>& request : slotRequest_) {
    if (request == error.full_sequence) request.reset();
  }
  if (wholeRequest_ == error.full_sequence) ReleaseWhole();
  // Whatever was refused, the window may not show what was sent.
  shown_.Forget();
}

void X11Presenter::Broken() {
  broken_ = true;
  slotRequest_.fill(std::nullopt);
  wholeRequest_.reset();
}

// Reads events until `free()` holds; those other than completions wait for the next look.
template <typename Condition>
void X11Presenter::WaitUntil(Condition free) {
  while (!free() && !broken_) {
    X11Event event = link_.WaitForEvent();
    if (!event) {
      Broken();
      return;
    }
    if (X11EventType(*event) == 0) {
      Refused(reinterpret_cast<const xcb_generic_error_t&>(*event));
      deferred_.push_back(std::move(event));
    } else if (IsCompletion(*event)) {
      Completed(*event);
    } else {
      deferred_.push_back(std::move(event));
    }
  }
}

// A slot of the ring to write a band into, once the server has read what it held.
std::optional<int> X11Presenter::TakeSlot() {
  const int slot = nextSlot_;
  WaitUntil([&] { return !SlotBusy(slot); });
  if (broken_) return std::nullopt;
  nextSlot_ = (slot + 1) % RingSlots;
  return slot;
}

void X11Presenter::ReleaseWhole() {
  if (!whole_) return;
  link_.Unshare(*whole_);
  whole_.reset();
  wholeRequest_.reset();
}

void X11Presenter::Present(const FrameView& frame, const PixelRect& area) {
  if (broken_ || area.width <= 0 || area.height <= 0 || frame.width <= 0 || frame.height <= 0) {
    return;
  }
  // At a whole scale each frame row is a band of whole output rows, so the rows that changed
  // can go alone; at any other the frame goes whole.
  const bool wholeScale = area.width % frame.width == 0 && area.height % frame.height == 0;
  // The whole frame's memory is given back as soon as it is not needed, so that a window once
  // large does not keep it.
  if (wholeScale) ReleaseWhole();
  const std::vector<RowRun> runs = shown_.Changes(frame, !wholeScale);
  if (runs.empty()) return;
  const std::optional<std::uint32_t> first =
      wholeScale ? PresentBands(frame, area, runs) : PresentWhole(frame, area);
  if (!first) {
    shown_.Forget();
    return;
  }
  if (shown_.LastWasComplete()) coveredSince_ = *first;
  link_.Flush();
}

// The frame scaled whole into memory of the picture's size, and copied at once.
std::optional<std::uint32_t> X11Presenter::PresentWhole(const FrameView& frame,
                                                        const PixelRect& area) {
  const std::size_t pitch = static_cast<std::size_t>(area.width) * 4;
  const std::size_t bytes = pitch * static_cast<std::size_t>(area.height);
  if (!link_.Shares()) return PutWhole(frame, area);
  // Memory of another size is given back, not kept: a window once 8192 pixels square would
  // keep 200 MB.
  if (whole_ && whole_->bytes != bytes) ReleaseWhole();
  if (!whole_) {
    whole_ = link_.Share(bytes);
    if (!whole_) return std::nullopt;
  }
  WaitUntil([&] { return !wholeRequest_; });
  if (broken_) return std::nullopt;
  // Sharp: an output pixel on the edge of two frame pixels shows them mixed by coverage.
  ExpandFrameSharp(frame.indices.data(), static_cast<std::size_t>(frame.width),
                   static_cast<std::size_t>(frame.height), frame.colours.data(), whole_->pixels,
                   pitch, static_cast<std::size_t>(area.width),
                   static_cast<std::size_t>(area.height));
  wholeRequest_ = link_.PutShared(*whole_, 0, area.width, area.height, area.x, area.y, true);
  return wholeRequest_;
}

// Without shared memory: the frame scaled whole into the program's own memory, and sent in
// bands that a request holds.
std::optional<std::uint32_t> X11Presenter::PutWhole(const FrameView& frame, const PixelRect& area) {
  const std::size_t pitch = static_cast<std::size_t>(area.width) * 4;
  local_.resize(pitch * static_cast<std::size_t>(area.height));
  local_.shrink_to_fit();
  ExpandFrameSharp(frame.indices.data(), static_cast<std::size_t>(frame.width),
                   static_cast<std::size_t>(frame.height), frame.colours.data(), local_.data(),
                   pitch, static_cast<std::size_t>(area.width),
                   static_cast<std::size_t>(area.height));
  // Bands of a ring slot's size at most, as with shared memory: the server draws one while the
  // next is on its way.
  const std::size_t bandBytes = std::min(RingSlotBytes, link_.LargestPut());
  const int bandRows = std::max(1, static_cast<int>(bandBytes / pitch));
  std::optional<std::uint32_t> first;
  for (int y = 0; y < area.height; y += bandRows) {
    const std::uint32_t sequence =
        link_.PutPixels(local_.data() + static_cast<std::size_t>(y) * pitch, area.width,
                        std::min(bandRows, area.height - y), area.x, area.y + y);
    if (!first) first = sequence;
  }
  return first;
}

// The changed rows in bands of a slot each, each sent as soon as it is expanded so that the
// server's copy of one overlaps the expansion of the next (the picture, at the top, shows
// first); in each, only the columns that are not colour 0 are copied, and the rest is
// filled. The sequence number of the first request.
std::optional<std::uint32_t> X11Presenter::PresentBands(const FrameView& frame,
                                                        const PixelRect& area,
                                                        const std::vector<RowRun>& runs) {
  const SharedPixels ring = link_.Ring();
  const bool shares = link_.Shares();
  const int scaleX = area.width / frame.width;
  const int scaleY = area.height / frame.height;
  const auto width = static_cast<std::size_t>(frame.width);
  // Output rows of the whole picture's width that fit a slot (at least 7: the picture is at
  // most LargestPictureSidePx wide); without shared memory, a request.
  const std::size_t slotBytes =
      shares ? RingSlotBytes : std::min(RingSlotBytes, link_.LargestPut());
  const int fitRows = static_cast<int>(slotBytes / (static_cast<std::size_t>(area.width) * 4));
  if (!shares) local_.resize(slotBytes);
  const std::vector<RowRun> bands = CutIntoBands(runs, std::max(1, fitRows / scaleY));
  // A window just cleared to black needs no fill of black.
  const bool fill = !(shown_.LastOntoBlack() && frame.colours[0] == 0);
  if (fill && fillColour_ != frame.colours[0]) {
    fillColour_ = frame.colours[0];
    link_.SetFillColour(*fillColour_);
  }
  std::optional<std::uint32_t> first;
  auto note = [&](std::uint32_t sequence) {
    if (!first) first = sequence;
  };
  for (const RowRun& band : bands) {
    const int top = band.first * scaleY;
    const int rows = (band.last - band.first) * scaleY;
    const std::optional<ColumnSpan> columns =
        NonZeroColumns(frame.indices.data(), width, band.first, band.last);
    const int left = columns ? columns->first * scaleX : area.width;
    const int right = columns ? columns->last * scaleX : area.width;
    if (fill) {
      const auto s16 = [](int v) { return static_cast<std::int16_t>(v); };
      const auto u16 = [](int v) { return static_cast<std::uint16_t>(v); };
      xcb_rectangle_t plain[2];
      std::size_t count = 0;
      if (left > 0) plain[count++] = {s16(area.x), s16(area.y + top), u16(left), u16(rows)};
      if (right < area.width) {
        plain[count++] = {s16(area.x + right), s16(area.y + top), u16(area.width - right),
                          u16(rows)};
      }
      if (count) note(link_.Fill({plain, count}));
    }
    if (columns) {
      // Shared memory: the next slot of the ring, taken until the server's completion. Else
      // memory of the program's own, which the request copies as it is made.
      std::uint8_t* pixels = local_.data();
      std::optional<std::uint32_t>* request = nullptr;
      std::size_t offset = 0;
      if (shares) {
        const std::optional<int> slot = TakeSlot();
        if (!slot) return std::nullopt;
        request = &slotRequest_[static_cast<std::size_t>(*slot)];
        offset = static_cast<std::size_t>(*slot) * RingSlotBytes;
        pixels = ring.pixels + offset;
      }
      const int blockWidth = right - left;
      const std::size_t pitch = static_cast<std::size_t>(blockWidth) * 4;
      // Copies `putRows` rows of the slot to window row `y`; the last copy of a slot gives it
      // back.
      auto put = [&](int putRows, int y, bool last) {
        const std::uint32_t sequence =
            shares ? link_.PutShared(ring, offset, blockWidth, putRows, area.x + left, y, last)
                   : link_.PutPixels(pixels, blockWidth, putRows, area.x + left, y);
        if (last && request) *request = sequence;
        note(sequence);
      };
      if (rows <= fitRows) {
        ExpandBlockScaled(frame.indices.data(), width, band.first, band.last, *columns,
                          frame.colours.data(), scaleX, scaleY, pixels, pitch);
        put(rows, area.y + top, true);
      } else {
        // One frame row taller than a slot, at a scale of a dozen: the slot holds some of its
        // output rows, copied again and again down the row.
        ExpandBlockScaled(frame.indices.data(), width, band.first, band.last, *columns,
                          frame.colours.data(), scaleX, fitRows, pixels, pitch);
        for (int y = 0; y < rows; y += fitRows) {
          put(std::min(fitRows, rows - y), area.y + top + y, y + fitRows >= rows);
        }
      }
    }
    link_.Flush();
  }
  return first;
}
