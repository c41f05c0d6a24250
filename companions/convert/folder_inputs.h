// A folder given as input: its images and pictures, as the viewer takes a folder's pictures
// (its own files, in the order of their names, never a folder inside it, a hidden file or a
// palette file).
#pragma once

#include <string>
#include <vector>

// Whether `path` names a folder (a symbolic link to one too).
bool IsFolder(const std::string& path);

// The paths of the files in `folder` that begin as an image the converter reads or that the
// viewer shows as a picture (and those that cannot be read, so that each is reported), in
// byte order of their names. Throws Failure when the folder cannot be read.
std::vector<std::string> FolderInputs(const std::string& folder);

// `inputs` with each folder among them replaced by its FolderInputs.
std::vector<std::string> WithFoldersOpened(const std::vector<std::string>& inputs);
