// Output files written completely or not at all: the bytes go into a new file of a short
// temporary name in the same directory, which is flushed and then renamed over the output's
// name; two outputs of one directory go into place together or not at all. And, for a caller
// that makes the output file itself first, writing into that file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class RemovalOnStop;

// One output file while it is being made. Its temporary file goes unless Commit renamed it,
// also when a signal that can be caught ends the program.
class PendingOutput {
 public:
  // Writes `bytes` to a temporary file beside `path` and, when `durable`, starts writing it
  // back to the disk; throws Failure, leaving nothing. A durable file is on the disk before it
  // is renamed, so that after a crash its name holds a whole file; one that its caller reads
  // at once and keeps elsewhere needs no flush.
  PendingOutput(const std::string& path, std::span<const std::uint8_t> bytes, bool durable = true);
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  const std::string& path() const { return path_; }
  // Another name for the output, in the same directory (where the temporary file is).
  void Retarget(const std::string& path) { path_ = path; }
  // Waits until a durable file's bytes are on the disk, and closes it; throws Failure, leaving
  // nothing. Commit and CommitTogether do it themselves; a caller flushes first to wait
  // outside a lock.
  void Flush();
  // Renames the temporary file to the output's name; throws Failure, leaving nothing. Unless
  // `mayReplace`, a file already there stays and the refusal is thrown (RefuseToReplace).
  void Commit(bool mayReplace = true);

 private:
  friend void CommitTogether(PendingOutput& first, PendingOutput& second, bool mayReplace);
  enum class Placed { None, Exchanged, Created, Linked, Replaced };
  // What Place did, or, with Placed::None, why it could not: an errno, or one of these.
  static constexpr int Refused = -1;
  static constexpr int Directory = -2;
  struct Placing {
    Placed placed = Placed::None;
    int error = 0;
  };
  Placing Place(bool mayReplace);
  void Unplace(Placed placed);
  // Throws the failure of a placing that placed nothing; nothing when it placed the file.
  void Unplaced(const Placing& placing) const;

  std::string path_;
  std::string temporary_;
  int descriptor_ = -1;
  bool durable_ = true;
  std::unique_ptr<RemovalOnStop> removal_;
};

// Both outputs into place, or neither: `first` is exchanged with its old file, then `second`,
// and when the second cannot be, the first is exchanged back. Signals are held for the two
// steps, so that none ends the program between them. Where the file system cannot exchange
// two names, each is renamed over its old file, which cannot be put back. Each existing
// target must be a regular file (or a symbolic link); throws Failure, leaving both as they
// were and nothing of its own. Unless `mayReplace`, neither replaces a file: when either name
// is taken, both stay as they were and the refusal is thrown.
void CommitTogether(PendingOutput& first, PendingOutput& second, bool mayReplace = true);

// The refusal of an output that exists and may not be replaced: it names the file and --force.
[[noreturn]] void RefuseToReplace(const std::string& path);
// The same when anything, a dangling link too, has the name `path`.
void RefuseIfTaken(const std::string& path);

// Fails unless `path` names nothing, a regular file or a symbolic link: what an output may
// replace.
void CheckReplaceable(const std::string& path);

// An exclusive lock on a directory, held by its open descriptor: other converters writing
// into the same directory wait for it. The lock is the kernel's, on the directory itself, so
// it leaves no file behind and ends with the process however it ends.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& directory);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int descriptor_ = -1;
};

// Both steps for one file.
void WriteOutputFile(const std::string& path, std::span<const std::uint8_t> bytes,
                     bool mayReplace = true);

// For a caller that creates the output file before it runs the program and then reads it
// through a descriptor of its own (a file manager's thumbnail service): a rename would leave
// that descriptor on the old, empty file, so an existing regular file is written in place,
// and emptied again if the writing fails. A name with no file behind it is written as
// WriteOutputFile writes it. Neither is flushed to the disk: the caller reads the file at
// once and stores what it keeps itself, and a crash ends its use of this one. A device, FIFO,
// socket or directory there is refused unopened.
void WriteIntoOutputFile(const std::string& path, std::span<const std::uint8_t> bytes);
