/*
 * Decides from a file's length and header whether it is a picture, and decodes it to one byte a
 * pixel. The length is judged before the header is read, and the header before the rest.
 * ReadPicture gathers the whole file and ends in PictureFromBytes, which repeats both checks
 * because it also takes bytes from elsewhere.
 */
#include "companions/common/shown_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "companions/common/failure.h"
#include "companions/common/host_file.h"
#include "image/picture_rule.h"

std::optional<std::string> LengthRefusal(std::uint64_t length) {
  if (HoldsPictureHeader(length)) return std::nullopt;
  // No header can be had at this length, so the rule gets an empty one.
  return "not a picture: " + PictureRefusalOf(length, {}).value_or("");
}

std::optional<std::string> PictureRefusal(
    std::uint64_t length, std::span<const std::uint8_t, BitImageHeaderBytes> header) {
  if (auto refusal = PictureRefusalOf(length, header)) return "not a picture: " + *refusal;
  return std::nullopt;
}

bool IsShownPicture(const std::string& path) {
  try {
    HostFile file = HostFile::OpenRegular(path);
    const std::uint64_t length = file.Length();
    if (LengthRefusal(length)) return false;
    std::uint8_t header[BitImageHeaderBytes];
    file.ReadExactly(header, sizeof header);
    return !PictureRefusal(length, header);
  } catch (const Failure&) {
    return false;
  }
}

Picture ReadPicture(const std::string& path) {
  HostFile file = HostFile::OpenRegular(path);
  const std::uint64_t length = file.Length();
  if (auto refusal = LengthRefusal(length)) throw Failure(path + ": " + *refusal);
  std::uint8_t header[BitImageHeaderBytes];
  file.ReadExactly(header, sizeof header);
  if (auto refusal = PictureRefusal(length, header)) throw Failure(path + ": " + *refusal);

  std::vector<std::uint8_t> bytes(length);
  // The file position is already past the header, so it is copied to the front and the read
  // continues behind it: 100 bytes with a 4-byte header leave 96 to read.
  std::memcpy(bytes.data(), header, sizeof header);
  file.ReadExactly(bytes.data() + sizeof header, bytes.size() - sizeof header);
  file.ExpectEnd();
  return PictureFromBytes(bytes, path);
}

Picture PictureFromBytes(std::span<const std::uint8_t> bytes, const std::string& name) {
  if (auto refusal = LengthRefusal(bytes.size())) throw Failure(name + ": " + *refusal);
  // A span of fixed extent does not check the size it is given; the length check above has to come
  // first.
  const std::span<const std::uint8_t, BitImageHeaderBytes> header(bytes.data(),
                                                                  BitImageHeaderBytes);
  if (auto refusal = PictureRefusal(bytes.size(), header)) throw Failure(name + ": " + *refusal);
  const BitImageHeader size = *ReadBitImageHeader(bytes);
  Picture picture;
  picture.width = static_cast<int>(size.Width());
  picture.height = static_cast<int>(size.Height());
  picture.indices.resize(static_cast<std::size_t>(picture.width) * size.Height());
  // The last argument equals the picture's width, so rows follow without padding: at width 10, row
  // 2 starts at index 20.
  DecodeBitImageRows(bytes, picture.height, picture.indices.data(), size.Width());
  return picture;
}
