/*
 * Puts the picture rule's verdict into words, with the figures that broke it. A header must have
 * been read before its layout size is worked out, and a picture that passes yields nothing.
 */
#include "image/picture_rule.h"

std::optional<std::string> PictureRefusalOf(std::uint64_t fileLength,
                                            std::span<const std::uint8_t> start) {
  const std::optional<BitImageHeader> header = ReadBitImageHeader(start);
  if (!HoldsPictureHeader(fileLength) || !header) return "too short for a header";
  // BitImageCount gives 0 above 16 bits, so the message takes its figure from ImageBytes.
  const std::uint64_t needed = ImageBytes(header->lastColumn, header->lastRow);
  switch (PictureFaultOf(fileLength, *header)) {
    case PictureFault::TooManyBytes:
      return "needs " + std::to_string(needed) + " bytes, more than " +
             std::to_string(MaxImageBytes);
    case PictureFault::WrongLength:
      return std::to_string(fileLength) + " bytes, the header asks for " + std::to_string(needed);
    case PictureFault::TooTall:
      // The limits are last indices, hence the one added: 479 is reported as 480 rows.
      return std::to_string(header->Height()) + " rows, more than " +
             std::to_string(MaxLastRow + 1);
    case PictureFault::TooWide:
      return std::to_string(header->Width()) + " pixels wide, more than " +
             std::to_string(MaxLastColumn + 1);
    case PictureFault::None:
      break;
  }
  return std::nullopt;
}
