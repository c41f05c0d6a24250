// Presents frames into the window: the rows that changed, expanded into a ring of shared
// memory slots in bands (or, at a scale that is not whole, the frame whole through memory of
// the picture's size), and the server's completions that give the slots back.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/host/display.h"
#include "platform/host/picture_rect.h"
#include "platform/host/shown_screen.h"
#include "platform/host/x11/x11_link.h"

class X11Presenter {
 public:
  explicit X11Presenter(X11Link& link) : link_(link) {}
  ~X11Presenter();
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  // Sends what of `frame` the window does not show yet, into `area` of the window.
  void Present(const FrameView& frame, const PixelRect& area);
  // The window was cleared to black (mapped), or holds nothing known (exposed, resized, closed).
  void Cleared() { shown_.Cleared(); }
  void Forget() { shown_.Forget(); }
  // Whether an exposure came after the last present that painted the whole picture.
  bool ExposedSinceCovered(const xcb_generic_event_t& expose) const;

  bool IsCompletion(const xcb_generic_event_t& event) const;
  // The server has read the pixels of a copy: its memory may be written again.
  void Completed(const xcb_generic_event_t& event);
  // The server refused a request (an error event).
  void Refused(const xcb_generic_error_t& error);
  // The connection broke: nothing is read from the memory any more.
  void Broken();

  // Events read while waiting for a slot, for the dispatch to handle next.
  std::deque<X11Event>& Deferred() { return deferred_; }
  // Whether the slot is still read by the server.
  bool SlotBusy(int slot) const { return slotRequest_[static_cast<std::size_t>(slot)].has_value(); }

 private:
  template <typename Condition>
  void WaitUntil(Condition free);
  // A slot to write a band into, once the server has read what it held; none when the
  // connection broke.
  std::optional<int> TakeSlot();
  std::optional<std::uint32_t> PresentWhole(const FrameView& frame, const PixelRect& area);
  std::optional<std::uint32_t> PresentBands(const FrameView& frame, const PixelRect& area,
                                            const std::vector<RowRun>& runs);
  std::optional<std::uint32_t> PutWhole(const FrameView& frame, const PixelRect& area);
  void ReleaseWhole();

  X11Link& link_;
  ShownScreen shown_;
  // The first request of the last present that showed the whole picture: an exposure from
  // before it was painted over by it.
  std::uint32_t coveredSince_ = 0;
  // For each slot of the ring that the server may still be reading, the copy whose completion
  // gives it back; and the slot to take next.
  std::array<std::optional<std::uint32_t>, RingSlots> slotRequest_{};
  int nextSlot_ = 0;
  // At a scale that is not whole the frame goes whole, through memory of the picture's size,
  // made when first needed.
  std::optional<SharedPixels> whole_;
  std::optional<std::uint32_t> wholeRequest_;
  // Without shared memory, the pixels of a request, expanded in the program's own memory.
  std::vector<std::uint8_t> local_;
  std::deque<X11Event> deferred_;
  bool broken_ = false;
  // The colour the GC fills with, once set.
  std::optional<std::uint32_t> fillColour_;
};
