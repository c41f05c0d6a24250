// What the converter says of a file in no format it reads, on either side of the readers'
// module.
#pragma once

#include <string>

// The formats the converter reads, for messages: "PNG, JPEG, ...".
std::string SourceFormatList();

// Throws the Failure of a file that is no image in a format the converter reads.
[[noreturn]] void RefuseAsNoImage(const std::string& name);
