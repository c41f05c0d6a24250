// The converter's way into the PNG reader: a file opened through the safe open.
#include "companions/common/host_file.h"
#include "companions/common/png_reader.h"

std::unique_ptr<PngReader> PngReader::FromFile(const std::string& path) {
  return FromFile(HostFile::OpenRegular(path));
}

std::unique_ptr<PngReader> PngReader::FromFile(HostFile file) {
  const std::string path = file.path();
  return FromDescriptor(file.Release(), path);
}
