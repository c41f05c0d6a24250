// The images a picture is made of in a terminal speaking the kitty graphics protocol: each
// band sent is an image of its own with an id, placed at its cell; an image that later bands
// cover wholly is deleted, so that the terminal does not keep image after image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KittyImages {
 public:
  // The ids start at `firstId`; they only grow, since the protocol puts the image with the
  // higher id above where two overlap.
  explicit KittyImages(std::uint32_t firstId) : nextId_(firstId) {}

  // Called for a picture `rows` cell rows high drawn anew (the screen cleared or resized):
  // the sequences that delete every image of the last one.
  std::string Restart(int rows);
  // Whether sending a band of `rows` rows would leave more image rows kept than twice the
  // picture: the caller then sends the whole picture instead.
  bool Crowded(int rows) const;
  // KittyImage's sequence for a band, given an id, kept quiet (the terminal answers
  // nothing, which would reach the key reader) and not moving the cursor; followed by the
  // deletion of every image the band now covers wholly.
  std::string Placed(int firstRow, int rows, std::string_view drawing);
  // Deletes every image (on leaving the screen).
  std::string DeleteAll();

 private:
  struct Image {
    std::uint32_t id;
    int rows;
  };
  static std::string Delete(std::uint32_t id);

  std::uint32_t nextId_;
  // Which image shows at each cell row of the picture.
  std::vector<std::uint32_t> owners_;
  std::vector<Image> live_;
};

// `width` x `height` pixels of 0xAARRGGBB words (`pitch` words a row) as one kitty image shown
// over `columns` x `rows` cells, in the protocol's chunks: an indexed PNG where the pixels have
// up to 256 colours (IndexedPng), otherwise 24-bit colour compressed. (The library's encoder leaves
// every 128th column partly transparent: its scaler's seam, though nothing is scaled.)
std::string KittyImage(const std::uint32_t* pixels, int width, int height, std::size_t pitch,
                       int columns, int rows);
