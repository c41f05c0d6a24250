// The names a converted picture and its palette file are written under: the pair the viewer
// will see, and never a palette file that another picture already shows in.
#pragma once

#include <string>

#include "platform/names/directory_names.h"

struct OutputNames {
  std::string palette;         // the palette file's path, beside the picture
  std::string pictureDosName;  // what the viewer shows the picture as
};

// An output's path chosen as it is written, and where its palette goes.
struct ChosenOutput {
  std::string path;
  OutputNames names;
};

// Where the palette of the picture `output` goes. Throws Failure, before anything is written,
// when the viewer would not show the picture under that name or would pair it with no palette
// file, and (unless `force`) when writing either file would replace the palette file of
// another picture in that directory.
OutputNames PlanOutputs(const std::string& output, bool force);
// The same, judged on `names`, the entries of its directory as read before.
OutputNames PlanOutputs(const std::string& output, const DirectoryNames& names, bool force);
