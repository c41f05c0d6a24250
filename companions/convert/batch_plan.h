// Many files into one directory: each one's direction by its contents, and the name of its
// output there, the same base with the new extension or a unique 8.3 name.
#pragma once

#include <string>
#include <vector>

#include "companions/common/failure.h"
#include "companions/convert/output_names.h"

struct BatchItem {
  std::string input;
  bool toPicture = false;  // an image, to a picture; else a picture, to PNG
  std::string output;      // the path in the directory
  std::string refusal;     // when not empty, why this one is not converted (names the file)
  FailureKind refusalKind = FailureKind::Input;
  // With --dos-names, the input's base that the 8.3 name is made of: `output` is the name
  // planned, and the name written is chosen again as it is written (ChooseDosOutput).
  std::string dosBase;
};

// The path of the planned file's output with its 8.3 name chosen against what `directory`
// holds now, for a caller that holds the directory's lock until the output is in place, so
// that runs one after another, at once, or split by xargs never take one name twice. Throws
// Failure.
ChosenOutput ChooseDosOutput(const BatchItem& item, const std::string& directory, bool force);

// Whether the file begins as an image the converter reads (else it is taken for a picture).
// Throws Failure naming it when it cannot be read.
bool StartsAsImage(const std::string& path);

// The plan for `inputs` into `directory`, in their order: an image becomes NAME.IMG, a picture
// NAME.png, NAME being the input's name up to its last dot. With `dosNames` NAME is an 8.3
// name in capitals (the name itself when it is one, else its alias base with ~N), unique in
// the batch, neither it nor its palette file a name another file of the directory is to DOS,
// and, unless `force`, never one whose picture or palette file would replace the
// palette of another picture of the directory. An output that another input of the batch
// already has (names equal without regard to case, as the viewer sees them), or that is one
// of the inputs, is refused.
std::vector<BatchItem> PlanBatch(const std::vector<std::string>& inputs,
                                 const std::string& directory, bool dosNames, bool force);
