#include "companions/convert/batch_plan.h"

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "companions/common/failure.h"
#include "companions/common/host_file.h"
#include "companions/common/source_image.h"
#include "companions/convert/output_names.h"
#include "image/format_sniff.h"
#include "platform/files/safe_open.h"
#include "platform/names/names.h"
#include "platform/names/own_palette.h"
#include "platform/names/short_names.h"

namespace {

using FileId = std::pair<dev_t, ino_t>;

std::optional<FileId> IdOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileId{status.st_dev, status.st_ino};
}

std::string BaseOf(const std::string& input) {
  const std::string name = std::filesystem::path(input).filename().string();
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Whether the picture `path` is found as `dosName` with its own palette beside it, replacing
// no other picture's palette (unless forced).
std::optional<OutputNames> PairsAsNamed(const std::string& path, const DirectoryNames& directory,
                                        const std::string& dosName, bool force) {
  try {
    OutputNames names = PlanOutputs(path, directory, force);
    if (names.pictureDosName == dosName &&
        std::filesystem::path(names.palette).filename() == OwnPaletteName(dosName)) {
      return names;
    }
  } catch (const Failure&) {
  }
  return std::nullopt;
}

std::string NoDosName(const std::string& input) {
  return input + ": no 8.3 name can be made of its name";
}

// The first 8.3 name in `into` for an output of `base` (the name itself when it is an 8.3
// one, else, or when it is taken, its alias base with the first free ~N) that neither the run
// has taken nor the directory as `existing` holds it: no file there that DOS sees as it or as
// its palette file (photo.img beside PHOTO.IMG would meet it on a DOS disk), and a picture
// that pairs there as named with its own palette, replacing none (unless forced): the path, and
// for a picture where its palette goes.
std::optional<ChosenOutput> FreeDosName(const std::string& base, bool toPicture,
                                        const std::filesystem::path& into,
                                        const DirectoryNames& existing,
                                        const std::function<bool(const std::string&)>& takenInRun,
                                        bool force) {
  const std::string extension = toPicture ? ".IMG" : ".PNG";
  const std::string alias = AliasStem(base + ".IMG");
  const std::string aliasBase = alias.substr(0, alias.find('.'));
  for (unsigned n = IsDosName(base + ".IMG") ? 0 : 1; n <= MaxAliasTail && !aliasBase.empty();
       ++n) {
    const std::string dosBase = n == 0 ? DosUpper(base) : TailedAliasBase(aliasBase, n);
    const std::string candidate = dosBase + extension;
    if (takenInRun(candidate)) continue;
    // HostNamesFor leaves out the name exactly as written, which an earlier run may have made.
    const auto held = [&existing](const std::string& name) {
      return existing.DosNameOf(name).has_value() || !existing.HostNamesFor(name).empty();
    };
    if (held(candidate) || (toPicture && held(OwnPaletteName(candidate)))) continue;
    ChosenOutput chosen{(into / candidate).string(), {}};
    if (toPicture) {
      std::optional<OutputNames> names = PairsAsNamed(chosen.path, existing, candidate, force);
      if (!names) continue;
      chosen.names = std::move(*names);
    }
    return chosen;
  }
  return std::nullopt;
}

}  // namespace

ChosenOutput ChooseDosOutput(const BatchItem& item, const std::string& directory, bool force) {
  const std::optional<DirectoryNames> existing = ReadDirectoryNames(directory);
  if (!existing) {
    throw Failure(directory + ": the directory cannot be read", FailureKind::Output);
  }
  const auto none = [](const std::string&) { return false; };
  std::optional<ChosenOutput> chosen =
      FreeDosName(item.dosBase, item.toPicture, directory, *existing, none, force);
  if (!chosen) throw Failure(NoDosName(item.input), FailureKind::Output);
  return std::move(*chosen);
}

bool StartsAsImage(const std::string& path) {
  HostFile file = HostFile::OpenRegular(path);
  std::array<std::uint8_t, FormatSniffBytes> start{};
  const std::size_t got = file.ReadUpTo(start.data(), start.size());
  return IsSourceImage(std::span<const std::uint8_t>(start.data(), got));
}

std::vector<BatchItem> PlanBatch(const std::vector<std::string>& inputs,
                                 const std::string& directory, bool dosNames, bool force) {
  const std::filesystem::path into(directory);
  // Unreadable, it would refuse every name tried for an 8.3 one.
  const std::optional<DirectoryNames> existing = ReadDirectoryNames(directory);
  std::map<FileId, std::string> inputIds;
  for (const std::string& input : inputs) {
    if (const auto id = IdOf(input)) inputIds.emplace(*id, input);
  }
  // The outputs taken so far, by the name the viewer sees (upper case), with their inputs.
  std::map<std::string, std::string> taken;
  std::vector<BatchItem> plan;
  for (const std::string& input : inputs) {
    BatchItem item;
    item.input = input;
    try {
      item.toPicture = StartsAsImage(input);
    } catch (const Failure& failure) {
      item.refusal = failure.what();
      item.refusalKind = failure.kind;
      plan.push_back(item);
      continue;
    }
    const std::string extension = item.toPicture ? ".IMG" : ".png";
    const std::string base = BaseOf(input);
    std::string name = base + extension;
    if (dosNames && !existing) {
      item.refusal = directory + ": the directory cannot be read";
      item.refusalKind = FailureKind::Output;
      plan.push_back(item);
      continue;
    }
    if (dosNames) {
      item.dosBase = base;
      const auto takenInRun = [&](const std::string& candidate) {
        return taken.count(candidate) ||
               inputIds.count(IdOf((into / candidate).string()).value_or(FileId{0, 0}));
      };
      const std::optional<ChosenOutput> chosen =
          FreeDosName(base, item.toPicture, into, *existing, takenInRun, force);
      name = chosen ? std::filesystem::path(chosen->path).filename().string() : "";
      if (name.empty()) {
        item.refusal = NoDosName(input);
        item.refusalKind = FailureKind::Output;
        plan.push_back(item);
        continue;
      }
    }
    item.output = (into / name).string();
    const std::string key = DosUpper(name);
    if (const auto other = taken.find(key); other != taken.end()) {
      item.refusal = item.output + ": already the output of " + other->second + " in this batch; " +
                     input + " is not converted";
      item.refusalKind = FailureKind::Refused;
    } else if (const auto id = IdOf(item.output); id && inputIds.count(*id)) {
      item.refusal = item.output + ": is " + inputIds[*id] + ", an input of this batch";
      item.refusalKind = FailureKind::Refused;
    } else {
      taken.emplace(key, input);
    }
    plan.push_back(item);
  }
  return plan;
}
