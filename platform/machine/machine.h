// The state of one run of the program: the emulated adapter, the BIOS's and DOS's own data, and
// the host it runs on. RunProgram builds a fresh one for every run; the services reach it
// through TheMachine() while the run lasts, and nothing of it outlives the run.
#pragma once

#include <sys/types.h>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/host/display.h"
#include "platform/names/directory_names.h"

// The console's cursor, text colour and writing mode, as the BIOS data area keeps them.
struct ConsoleState {
  bool directWriting = true;
  int column = 1;  // 1-based cursor
  int row = 1;
  std::uint8_t colour = 7;
};

// A key as the keyboard BIOS gives it: a character code (0 for a key without one) and a scan
// code.
struct BiosKey {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  bool operator==(const BiosKey&) const = default;
};

// The keyboard BIOS's type-ahead buffer, the scan code a read still owes after giving 0, and
// the character code being composed on the keypad while Alt is held.
struct KeyboardState {
  std::deque<BiosKey> buffer;
  std::optional<std::uint8_t> pendingScan;
  std::optional<unsigned> altKeypadCode;
};

// One directory read into a listing, with what identified the directory when it was read.
struct DirectoryListing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  // The file system's clock is coarse: a change made in the same tick as the one before it
  // leaves the directory's times as they were. So a listing counts as complete only when the
  // directory had been still for a few ticks before it was read.
  bool settled = false;
  // When the read ended and how long it took (monotonic nanoseconds): a big directory that
  // keeps changing is read again only now and then, so that the walk stays linear.
  std::int64_t readEndNs = 0;
  std::int64_t readNs = 0;
  DirectoryNames names;
};

// A host descriptor that the machine holds for the run and closes at its end.
class HeldDescriptor {
 public:
  HeldDescriptor() = default;
  HeldDescriptor(const HeldDescriptor&) = delete;
  HeldDescriptor& operator=(const HeldDescriptor&) = delete;
  ~HeldDescriptor();
  // Holds `descriptor` instead, closing the one held before.
  void Hold(int descriptor);
  int fd = -1;
};

// A file the program holds open, by its descriptor, with the name the program gave it (no
// directory), as DOS would list it.
struct OpenFileName {
  int descriptor = -1;
  std::string name;
};

using ExitRoutineSlot = void (*)();

// What a run is started with.
struct RunSetup {
  std::vector<std::string> arguments;  // without the program name
  Display* display = nullptr;
  std::ostream* console = nullptr;  // text written while graphics is inactive
  VideoCard card = VideoCard::Vga;
  // A seam for tests of files that change while the program reads them: runs right after
  // every file length query, with the file still open.
  std::function<void()> afterFileLength;
};

struct Machine {
  explicit Machine(RunSetup given) : setup(std::move(given)) {}
  RunSetup setup;
  Adapter adapter;
  ConsoleState console;
  KeyboardState keyboard;
  ExitRoutineSlot exitRoutine = nullptr;
  // Whether the program has installed an exit routine (and not taken it away again): from then
  // on every end has status 0, also one that cannot run the routine. Read by signal handlers.
  std::atomic<bool> exitRoutineInstalled{false};
  // Set by a signal handler or the display; async-signal-safe.
  std::atomic<bool> breakRequested{false};
  // The files open now, in the order they were opened, by the names the program knows them by.
  std::vector<OpenFileName> openFileNames;
  // Directory listings by host directory path, a few at a time, and how many times a
  // directory was read in this run.
  std::unordered_map<std::string, DirectoryListing> listings;
  std::size_t directoryReads = 0;
  // The process's own /proc/self/fd, through which files are reopened (see OpenFile), and the
  // directory last searched, by its host path, through which its matches are opened.
  HeldDescriptor selfDescriptors;
  HeldDescriptor searchedDirectory;
  std::string searchedPath;

  Display& display() { return *setup.display; }
};
static_assert(std::atomic<bool>::is_always_lock_free);

// The machine of the running program; only while RunProgram runs.
Machine& TheMachine();
// The running machine, or null when no program runs.
Machine* RunningMachine();

// The frame the adapter shows now, with its colours, for the display.
FrameView ShownFrameOf(const Adapter& adapter);
