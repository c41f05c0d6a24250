// Which files the viewer shows as pictures: a header within the screen and a length that is
// exactly the layout's length for it, at most 65,521 bytes (the largest block the viewer
// takes, not 65,535). Every program that says whether a file is a picture asks here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/bit_image.h"

constexpr std::uint16_t MaxImageBytes = 65521;
constexpr std::uint16_t MaxLastColumn = 639;
constexpr std::uint16_t MaxLastRow = 479;

// Why a picture file is passed over, by the first of the rules it breaks, in the viewer's
// order.
enum class PictureFault {
  None,          // shown
  TooManyBytes,  // the header asks for more than MaxImageBytes (or more than 16 bits hold)
  WrongLength,   // the file is not as long as the header asks
  TooTall,       // more rows than the VGA screen
  TooWide,       // wider than the screen
};

// A file shorter than a header is passed over before anything is read.
constexpr bool HoldsPictureHeader(std::uint64_t fileLength) {
  return fileLength >= BitImageHeaderBytes;
}

// A file longer than this can be no picture, whatever its header says.
constexpr bool MayBePicture(std::uint64_t fileLength) {
  return HoldsPictureHeader(fileLength) && fileLength <= MaxImageBytes;
}

// `byteCount` is the header's size as the graphics library gives it (BitImageCount: 0 above
// 16 bits).
constexpr PictureFault PictureFaultOf(std::uint64_t fileLength, std::uint16_t lastColumn,
                                      std::uint16_t lastRow, std::uint16_t byteCount) {
  if (byteCount == 0 || byteCount > MaxImageBytes) return PictureFault::TooManyBytes;
  if (fileLength != byteCount) return PictureFault::WrongLength;
  if (lastRow > MaxLastRow) return PictureFault::TooTall;
  if (lastColumn > MaxLastColumn) return PictureFault::TooWide;
  return PictureFault::None;
}

// The same for a header as it stands in the file.
constexpr PictureFault PictureFaultOf(std::uint64_t fileLength, const BitImageHeader& header) {
  return PictureFaultOf(fileLength, header.lastColumn, header.lastRow,
                        BitImageCount(header.lastColumn, header.lastRow));
}

// Why the viewer passes over a file of `fileLength` bytes that begins with `start` (its header,
// or nothing when the file is too short for one), in words: the first of the steps above that
// the file fails. Nothing when the viewer shows it. `--check` and the companions both say it.
std::optional<std::string> PictureRefusalOf(std::uint64_t fileLength,
                                            std::span<const std::uint8_t> start);
