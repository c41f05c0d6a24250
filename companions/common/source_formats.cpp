/*
 * Joins the names of the sniffed formats into one comma-separated text and builds from it the
 * Failure for input in none of them.
 */
#include "companions/common/source_formats.h"

#include "companions/common/failure.h"
#include "image/format_sniff.h"

std::string SourceFormatList() {
  std::string list;
  for (const FormatSniff& format : SniffedFormats()) {
    if (!list.empty()) list += ", ";
    list += format.name;
  }
  return list;
}

void RefuseAsNoImage(const std::string& name) {
  throw Failure(name + ": not an image in a format the converter reads (" + SourceFormatList() +
                ")");
}
