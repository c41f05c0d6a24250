/*
 * Replaces each folder among the inputs, in its place, by the files in it worth converting. Names
 * are filtered and sorted before any file is looked at, and IsInput then judges each remaining one
 * by its contents. Folders are opened one level deep, and one with nothing suitable adds nothing.
 */
#include "companions/convert/folder_inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "companions/common/failure.h"
#include "companions/common/host_file.h"
#include "companions/common/shown_picture.h"
#include "companions/convert/batch_plan.h"
#include "platform/files/safe_open.h"
#include "platform/names/own_palette.h"

namespace {

bool IsInput(const std::string& path) {
  if (!IsRegularFile(path)) return false;
  try {
    return StartsAsImage(path) || IsShownPicture(path);
  } catch (const Failure&) {
    return true;  // unreadable: its failure is the batch's to say
  }
}

}  // namespace

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<std::string> FolderInputs(const std::string& folder) {
  const std::optional<DirectoryNames> names = ReadDirectoryNames(folder);
  if (!names) throw Failure(folder + ": the folder cannot be read");
  std::vector<std::string> hostNames;
  for (const NamedEntry& entry : names->entries()) {
    // The palette test goes by the DOS name, so a file whose host name looks different is still
    // left out when its alias is a palette's.
    if (entry.dosName.empty() || IsPaletteName(entry.dosName)) continue;
    hostNames.push_back(entry.hostName);
  }
  // Bytes are compared, not letters: B.png comes before a.png.
  std::sort(hostNames.begin(), hostNames.end());
  std::vector<std::string> inputs;
  for (const std::string& name : hostNames) {
    const std::string path = (std::filesystem::path(folder) / name).string();
    if (IsInput(path)) inputs.push_back(path);
  }
  return inputs;
}

std::vector<std::string> WithFoldersOpened(const std::vector<std::string>& inputs) {
  std::vector<std::string> opened;
  for (const std::string& input : inputs) {
    if (!IsFolder(input)) {
      // A file named outright skips IsInput, so one that is no image still reaches the batch
      // instead of vanishing silently.
      opened.push_back(input);
      continue;
    }
    const std::vector<std::string> inside = FolderInputs(input);
    opened.insert(opened.end(), inside.begin(), inside.end());
  }
  return opened;
}
