#include "platform/host/terminal/terminal_display.h"

#include <chafa.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/display_loss.h"
#include "platform/host/forced_end.h"
#include "platform/host/frame_presentation.h"
#include "platform/host/terminal/terminal_answers.h"
#include "platform/host/terminal/terminal_at_hand.h"
#include "platform/host/terminal/terminal_bands.h"
#include "platform/host/terminal/terminal_fit.h"
#include "platform/host/terminal/terminal_iterm2.h"
#include "platform/host/terminal/terminal_keys.h"
#include "platform/host/terminal/terminal_kitty.h"
#include "platform/host/terminal/terminal_sixel.h"
#include "platform/host/wake_pipe.h"

namespace {

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key. A
// terminal writes a key's sequence at once, so locally its bytes arrive together; over ssh
// they can come apart in another packet, a few tens of milliseconds later on a slow link.
// 100 ms covers that, and is still too short to feel as a delay on Esc (vim's 'ttimeoutlen'
// in its defaults is the same).
constexpr int EscWaitMs = 100;

// How long the terminal is given to say what it can do: its graphics (colour registers, the
// largest image) and, when the kernel does not know it, its size in pixels. The questions end
// with one for the device attributes, which every terminal answers after the others, so the
// wait only runs out on one that answers nothing at all; it is done once, and an ssh round
// trip across a continent is well inside it. A size answered later than this is still taken
// when it comes, and the screen drawn again.
constexpr int AnswerWaitMs = 400;
// The colour registers and the largest image, as they are now and at most (the smaller holds).
constexpr std::string_view GraphicsQuestion = "\x1b[?1;1;0S\x1b[?2;1;0S\x1b[?2;4;0S";
constexpr std::string_view SizeQuestion = "\x1b[14t\x1b[16t";
constexpr std::string_view AttributesQuestion = "\x1b[c";

// The screen the picture is drawn on: the alternate screen, the cursor hidden, the title
// pushed on xterm's title stack; and what gives them back.
constexpr std::string_view EnterSequence = "\x1b[?1049h\x1b[?25l\x1b[22;0t";
constexpr std::string_view LeaveSequence = "\x1b[0m\x1b[23;0t\x1b[?25h\x1b[?1049l";

// Where SIGWINCH wakes the key wait; set while a screen is open.
std::atomic<const WakePipe*> resizeWake{nullptr};

void OnResize(int) {
  if (const WakePipe* pipe = resizeWake.load()) pipe->Wake();
}

// The terminal as the forced end gives it back, set while a screen is open: copies, since the
// undoing runs in a signal handler and must not reach into a display being changed.
struct HeldTerminal {
  int inFd = -1;
  int outFd = -1;
  termios saved{};
  bool kitty = false;
};
HeldTerminal held;
struct sigaction savedAbort {};

// Whatever was being sent is dropped (the rest of a frame, which a stalled terminal may never
// take), an image sequence cut short is ended, and the screen and modes are given back; the
// write never waits.
void GiveBackAtOnce() {
  tcflush(held.outFd, TCOFLUSH);
  const int flags = fcntl(held.outFd, F_GETFL);
  if (flags != -1) fcntl(held.outFd, F_SETFL, flags | O_NONBLOCK);
  // The end of a sequence cut short; in kitty, the images shown and their data (while still on
  // the alternate screen, where they are only this program's); then the screen and cursor.
  static constexpr char End[] = "\x1b\\";
  static constexpr char DeleteImages[] = "\x1b_Ga=d,d=A,q=2\x1b\\";
  [[maybe_unused]] ssize_t written = write(held.outFd, End, sizeof End - 1);
  if (held.kitty) written = write(held.outFd, DeleteImages, sizeof DeleteImages - 1);
  written = write(held.outFd, LeaveSequence.data(), LeaveSequence.size());
  if (flags != -1) fcntl(held.outFd, F_SETFL, flags);
  tcsetattr(held.inFd, TCSANOW, &held.saved);
}

// An abort (a library's own, on memory it could not have) gives the terminal back before the
// process goes the way it would have.
void OnAbort(int) {
  GiveBackAtOnce();
  sigaction(SIGABRT, &savedAbort, nullptr);
  raise(SIGABRT);
}

// GLib's words (a library's warnings, the allocation failure it aborts on) would land on the
// picture, or on the shell's screen after it; none is the viewer's to say.
GLogWriterOutput Unsaid(GLogLevelFlags, const GLogField*, gsize, gpointer) {
  return G_LOG_WRITER_HANDLED;
}

// The mode that needs no asking: the one TARVENOX_TERMINAL_PIXELS names, or the one the
// environment is sure of (kitty and iTerm2 say who they are). False where the terminal is to
// be asked.
bool SureMode(ChafaTermInfo* info, ChafaPixelMode& mode) {
  if (const char* asked = std::getenv("TARVENOX_TERMINAL_PIXELS")) {
    const std::string_view name = asked;
    if (name == "symbols") mode = CHAFA_PIXEL_MODE_SYMBOLS;
    if (name == "sixel" || name == "sixels") mode = CHAFA_PIXEL_MODE_SIXELS;
    if (name == "kitty") mode = CHAFA_PIXEL_MODE_KITTY;
    if (name == "iterm2") mode = CHAFA_PIXEL_MODE_ITERM2;
    if (name == "symbols" || name == "sixel" || name == "sixels" || name == "kitty" ||
        name == "iterm2") {
      return true;
    }
  }
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
    mode = CHAFA_PIXEL_MODE_KITTY;
    return true;
  }
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) {
    mode = CHAFA_PIXEL_MODE_ITERM2;
    return true;
  }
  return false;
}

// Otherwise: sixel where the terminal lists it among its attributes (TERM says little over
// ssh, which passes only the name), or where the terminal's entry has it.
ChafaPixelMode AskedMode(bool entrySixel, const TerminalAnswers& answers) {
  if (answers.sixel || entrySixel) {
    return CHAFA_PIXEL_MODE_SIXELS;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

// Ends what a write cut short could leave open (an image's sequence), without waiting.
void EndCutShort(int fd) {
  static constexpr char End[] = "\x1b\\";
  [[maybe_unused]] const ssize_t written = write(fd, End, sizeof End - 1);
}

bool EndsTheViewer(const KeyPress& press) {
  return (press.place == KeyPlace::Escape && !press.alt) ||
         (press.place == KeyPlace::C && press.ctrl);
}

}  // namespace

struct TerminalDisplay::State {
  int inFd = -1;
  bool ownsInFd = false;
  // The terminal on standard output, opened again so that it can be written without blocking
  // and leave the shell's own descriptor as it was.
  int outFd = STDOUT_FILENO;
  bool ownsOutFd = false;
  bool open = false;
  // The terminal went away (hung up, or its output fails): nothing is written to it any more.
  bool gone = false;
  termios saved{};
  struct sigaction savedResize {};
  WakePipe wake;
  WakePipe resize;
  TerminalKeyParser parser;
  ChafaTermInfo* info = nullptr;
  ChafaPixelMode mode = CHAFA_PIXEL_MODE_SYMBOLS;
  // The mode came from the environment, not from the terminal's answers.
  bool sure = false;
  // The terminal's entry (by TERM) has sixel.
  bool entrySixel = false;
  std::string title{ProgramTitle};
  // What was sent last, so that a frame shown again unchanged is not sent again.
  std::vector<std::uint8_t> shownIndices;
  std::array<std::uint32_t, 16> shownColours{};
  TerminalSize shownSize;
  bool shown = false;
  // The picture's cells as drawn, to find the cell rows that changed.
  std::vector<std::uint32_t> shownPixels;
  std::vector<std::uint32_t> spare;
  // The images of the kitty protocol, with ids of this process's own (the terminal keeps the
  // ids of every program that ran in it).
  KittyImages kitty{static_cast<std::uint32_t>(getpid() % 4000 + 1) << 20};
  // What the terminal said about itself (its cell where the kernel does not know it, its
  // graphics, its attributes), asked once; and keys typed while a question was out or a frame
  // was being written, not yet handed on.
  TerminalAnswers answers;
  bool asked = false;
  bool answerChanged = false;
  std::vector<KeyPress> early;
  // A frame was cut short (by a key or a signal while the terminal took no more): what the
  // terminal shows is not what was sent.
  bool abandoned = false;

  // A terminal hung up (closed, its ssh link lost) says so to poll before a write could fail.
  void NoticeHangUp() {
    pollfd watched{outFd, POLLOUT, 0};
    if (poll(&watched, 1, 0) == 1 && (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      gone = true;
    }
  }

  // Writes all of `bytes` on the non-blocking output. While the terminal takes no more, the
  // keys typed are read (kept for the next wait); Esc or Ctrl+C among them, or a signal's wake,
  // abandons the rest: false then, or when the terminal is gone.
  bool Write(std::string_view bytes) {
    if (!gone) NoticeHangUp();
    while (!gone && !bytes.empty()) {
      const ssize_t written = write(outFd, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
        continue;
      }
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno != EAGAIN) {
        gone = true;
        break;
      }
      pollfd watched[3] = {{outFd, POLLOUT, 0}, {inFd, POLLIN, 0}, {wake.ReadEnd(), POLLIN, 0}};
      const int ready = poll(watched, 3, parser.Pending() ? EscWaitMs : -1);
      if (ready < 0 && errno != EINTR) gone = true;
      if (ready == 0) parser.Flush(early);
      if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) gone = true;
      // The wake is left for the key wait, which answers it.
      if (watched[2].revents != 0) return Abandon();
      if (watched[1].revents != 0 && !ReadKeys(early)) break;
      if (std::any_of(early.begin(), early.end(), EndsTheViewer)) return Abandon();
    }
    return !gone;
  }

  // The rest of a frame dropped: what the terminal has not yet read of it thrown away, and a
  // sequence cut short ended; the screen is sent whole next time.
  bool Abandon() {
    tcflush(outFd, TCOFLUSH);
    EndCutShort(outFd);
    abandoned = true;
    shown = false;
    return false;
  }

  void WriteTitle() {
    std::string sequence = "\x1b]2;";
    for (const char c : title) {
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) sequence += c;
    }
    sequence += '\a';
    Write(sequence);
  }

  TerminalSize Measure() const {
    winsize size{};
    if (ioctl(outFd, TIOCGWINSZ, &size) != 0) return TerminalSize{80, 24, 0, 0};
    return MeasuredSize(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel, answers);
  }

  // Takes the terminal's answers from what the key parser found.
  void TakeReplies() {
    winsize size{};
    if (ioctl(outFd, TIOCGWINSZ, &size) != 0) size = winsize{};
    for (const TerminalReply& reply : parser.TakeReplies()) {
      if (TakeAnswer(answers, reply, size.ws_col, size.ws_row)) answerChanged = true;
    }
  }

  // The terminal asked, once, what the mode needs (`graphics`: the sixel registers and the
  // largest image) and its size in pixels where the kernel does not know it, for a short
  // while; keys typed meanwhile are kept for the next wait.
  void Ask(bool graphics) {
    if (asked) return;
    asked = true;
    winsize size{};
    const bool sizeKnown =
        ioctl(outFd, TIOCGWINSZ, &size) == 0 && size.ws_xpixel != 0 && size.ws_ypixel != 0;
    if (sizeKnown && !graphics) return;
    std::string questions;
    if (graphics) questions += GraphicsQuestion;
    if (!sizeKnown) questions += SizeQuestion;
    questions += AttributesQuestion;
    Write(questions);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerWaitMs);
    while (!gone && !answers.attributes) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd watched{inFd, POLLIN, 0};
      const int ready = poll(&watched, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || !ReadKeys(early)) break;
    }
    answerChanged = false;
  }

  // Reads what the terminal sent; false when it is gone.
  bool ReadKeys(std::vector<KeyPress>& presses) {
    char bytes[256];
    const ssize_t got = read(inFd, bytes, sizeof bytes);
    if (got > 0) {
      parser.Feed(std::string_view(bytes, static_cast<std::size_t>(got)), presses);
      TakeReplies();
      return true;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    gone = true;
    return false;
  }
};

TerminalDisplay::TerminalDisplay() : state_(std::make_unique<State>()) {
  static const bool silenced = [] {
    g_log_set_writer_func(Unsaid, nullptr, nullptr);
    // The library's threads are made by GLib, which aborts where it cannot make one (each
    // wants a stack of megabytes); a page of 16 colours needs none.
    chafa_set_n_threads(1);
    return true;
  }();
  (void)silenced;
  const int out = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (out >= 0 && isatty(out) == 1) {
    state_->outFd = out;
    state_->ownsOutFd = true;
  } else if (out >= 0) {
    close(out);
  }
  if (isatty(STDIN_FILENO) == 1) {
    state_->inFd = STDIN_FILENO;
  } else {
    state_->inFd = open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    state_->ownsInFd = state_->inFd >= 0;
  }
}

TerminalDisplay::~TerminalDisplay() {
  CloseScreen();
  if (state_->ownsInFd) close(state_->inFd);
  if (state_->ownsOutFd) close(state_->outFd);
  if (state_->info) chafa_term_info_unref(state_->info);
}

bool TerminalDisplay::CanShowScreen() {
  return TerminalAtHand() && state_->inFd >= 0 && !state_->gone;
}

bool TerminalDisplay::OpenScreen(int /*width*/, int /*height*/) {
  State& s = *state_;
  if (s.open) return true;
  if (!CanShowScreen() || tcgetattr(s.inFd, &s.saved) != 0) return false;
  if (!s.info) {
    gchar** environment = g_get_environ();
    ChafaTermDb* known = chafa_term_db_get_default();
    s.info = chafa_term_db_detect(known, environment);
    g_strfreev(environment);
    s.sure = SureMode(s.info, s.mode);
    s.entrySixel = chafa_term_info_have_seq(s.info, CHAFA_TERM_SEQ_BEGIN_SIXELS);
    // A mode asked for that the terminal's entry does not name: the sequences of every mode
    // filled in, where the entry has none of its own.
    ChafaTermInfo* every = chafa_term_db_get_fallback_info(known);
    chafa_term_info_supplement(s.info, every);
    chafa_term_info_unref(every);
  }
  // Raw: every byte as it comes, no echo, no signals from the keys (Ctrl+C is a key, which the
  // keyboard takes as a break, and Ctrl+Z must not stop a program that holds the terminal raw).
  termios raw = s.saved;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(s.inFd, TCSANOW, &raw) != 0) return false;
  s.open = true;
  s.shown = false;
  resizeWake.store(&s.resize);
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &s.savedResize);
  s.title = ProgramTitle;
  held = HeldTerminal{s.inFd, s.outFd, s.saved, s.mode == CHAFA_PIXEL_MODE_KITTY};
  SetForcedEndUndo(GiveBackAtOnce);
  struct sigaction abortAction {};
  abortAction.sa_handler = OnAbort;
  sigemptyset(&abortAction.sa_mask);
  abortAction.sa_flags = SA_RESETHAND;
  sigaction(SIGABRT, &abortAction, &savedAbort);
  s.Write(EnterSequence);
  s.WriteTitle();
  s.Ask(!s.sure || s.mode == CHAFA_PIXEL_MODE_SIXELS);
  if (!s.sure) s.mode = AskedMode(s.entrySixel, s.answers);
  return true;
}

void TerminalDisplay::CloseScreen() {
  State& s = *state_;
  if (!s.open) return;
  s.open = false;
  SetForcedEndUndo(nullptr);
  sigaction(SIGABRT, &savedAbort, nullptr);
  sigaction(SIGWINCH, &s.savedResize, nullptr);
  resizeWake.store(nullptr);
  // A terminal that takes no more is given back what it can take at once: the frame it has not
  // read thrown away, the sequences written without waiting.
  std::string leave = s.mode == CHAFA_PIXEL_MODE_KITTY ? s.kitty.DeleteAll() : std::string();
  leave += LeaveSequence;
  if (!s.gone && !s.Write(leave) && !s.gone) {
    std::string_view rest = leave;
    while (!rest.empty()) {
      const ssize_t written = write(s.outFd, rest.data(), rest.size());
      if (written <= 0 && errno != EINTR) break;
      if (written > 0) rest.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  // The modes after the sequence, so that it is not caught half-written by the change; TCSADRAIN
  // would wait for a terminal that no longer reads.
  if (!s.gone) tcsetattr(s.inFd, TCSANOW, &s.saved);
}

void TerminalDisplay::SetTitle(std::string_view title) {
  state_->title = title;
  if (state_->open) state_->WriteTitle();
}

namespace {

// The library's drawing of `rows` cell rows of pixels, from `pixels` (`pitch` bytes a row),
// `height` pixel rows of them.
std::string Drawn(ChafaTermInfo* info, ChafaPixelMode mode, const TerminalFit& fit, int rows,
                  const std::uint32_t* pixels, int height, std::size_t pitch) {
  // GLib aborts where it has no memory: the memory the library will want is asked for first.
  const std::size_t wanted = static_cast<std::size_t>(fit.columns) * fit.cellWidth * height * 16;
  if (void* room = std::malloc(wanted + (1u << 20))) {
    std::free(room);
  } else {
    throw std::bad_alloc();
  }
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, fit.columns, rows);
  chafa_canvas_config_set_cell_geometry(config, fit.cellWidth, fit.cellHeight);
  chafa_canvas_config_set_pixel_mode(config, mode);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  // Crisp: 16 colours need no dithering, and a dithered pixel is a pixel of another colour.
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  // 0x00RRGGBB words lie in memory as B, G, R, A on this (little-endian) host.
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_BGRA8_UNASSOCIATED,
                               reinterpret_cast<const guint8*>(pixels), fit.columns * fit.cellWidth,
                               height, static_cast<gint>(pitch));
  GString* printed = chafa_canvas_print(canvas, info);
  std::string drawing(printed->str, printed->len);
  g_string_free(printed, TRUE);
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  return drawing;
}

}  // namespace

void TerminalDisplay::Present(const FrameView& frame) {
  // No memory for a page: the display can neither draw nor hand the failure up (the module's
  // own runtime cannot unwind into the program's), so the run ends from here, through its exit
  // routine, which gives the terminal back.
  try {
    Draw(frame);
  } catch (const std::bad_alloc&) {
    EndForLostDisplay();
  }
}

void TerminalDisplay::Draw(const FrameView& frame) {
  State& s = *state_;
  if (!s.open || s.gone || frame.width <= 0 || frame.height <= 0) return;
  const TerminalSize size = s.Measure();
  const bool sameSize =
      s.shown && size.columns == s.shownSize.columns && size.rows == s.shownSize.rows &&
      size.pixelWidth == s.shownSize.pixelWidth && size.pixelHeight == s.shownSize.pixelHeight;
  if (sameSize && frame.colours == s.shownColours &&
      std::equal(frame.indices.begin(), frame.indices.end(), s.shownIndices.begin(),
                 s.shownIndices.end())) {
    return;
  }
  const bool symbols = s.mode == CHAFA_PIXEL_MODE_SYMBOLS;
  const bool kitty = s.mode == CHAFA_PIXEL_MODE_KITTY;
  const bool sixel = s.mode == CHAFA_PIXEL_MODE_SIXELS;
  const TerminalFit fit =
      FitToTerminal(size, symbols ? 0 : 1, sixel ? SixelLimit(s.answers) : PixelLimit{});
  std::string out;
  if (!sameSize) {
    if (kitty) out += s.kitty.Restart(fit.rows);
    out += "\x1b[0m\x1b[2J";
  }
  auto place = [&](int row) {
    out += "\x1b[" + std::to_string(fit.row + row + 1) + ";" + std::to_string(fit.column + 1) + "H";
  };
  if (fit.columns > 0) {
    // The 4:3 picture at the top left of its cells, black around it, so that the library
    // draws these pixels one to one and scales nothing.
    const int canvasWidth = fit.columns * fit.cellWidth;
    const int canvasHeight = fit.rows * fit.cellHeight;
    const int width = std::min(fit.width, canvasWidth);
    const int height = std::min(fit.height, canvasHeight);
    // The buffer of the page before last, kept: a new one of megabytes each page costs the
    // kernel's time to map and clear it.
    std::vector<std::uint32_t> pixels = std::move(s.spare);
    pixels.assign(static_cast<std::size_t>(canvasWidth) * canvasHeight, 0xFF000000u);
    const std::size_t pitch = static_cast<std::size_t>(canvasWidth) * 4;
    // Opaque colours: a mix of two opaque pixels is opaque, so no pixel needs it afterwards.
    std::array<std::uint32_t, 16> opaque = frame.colours;
    for (std::uint32_t& colour : opaque) colour |= 0xFF000000u;
    ExpandFrameSharp(frame.indices.data(), static_cast<std::size_t>(frame.width),
                     static_cast<std::size_t>(frame.height), opaque.data(),
                     reinterpret_cast<std::uint8_t*>(pixels.data()), pitch,
                     static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    // The bands of cell rows that changed (on a new screen, one band of every row). iTerm2's
    // images are sent whole.
    const std::size_t cellPixels = static_cast<std::size_t>(canvasWidth) * fit.cellHeight;
    std::vector<bool> changed(static_cast<std::size_t>(fit.rows), true);
    const bool partial =
        sameSize && s.mode != CHAFA_PIXEL_MODE_ITERM2 && s.shownPixels.size() == pixels.size();
    if (partial) {
      for (std::size_t row = 0; row < changed.size(); ++row) {
        changed[row] =
            !std::equal(pixels.begin() + row * cellPixels, pixels.begin() + (row + 1) * cellPixels,
                        s.shownPixels.begin() + row * cellPixels);
      }
    }
    std::vector<PictureBand> bands = ChangedBands(changed, fit.cellHeight, height);
    if (kitty && partial) {
      int sent = 0;
      for (const PictureBand& band : bands) sent += band.rows;
      // Images kept half covered would pile up: then the whole picture once, over them all.
      if (s.kitty.Crowded(sent)) bands = {PictureBand{0, fit.rows}};
    }
    for (const PictureBand& band : bands) {
      const std::uint32_t* top =
          pixels.data() + static_cast<std::size_t>(band.firstRow) * cellPixels;
      const int bandHeight = band.rows * fit.cellHeight;
      const auto rowWords = static_cast<std::size_t>(canvasWidth);
      if (symbols) {
        // Text rows each at the picture's column (the library starts every row from reset
        // colours, so a row stands alone).
        const std::string drawing = Drawn(s.info, s.mode, fit, band.rows, top, bandHeight, pitch);
        std::size_t start = 0;
        for (int row = band.firstRow; start <= drawing.size(); ++row) {
          const std::size_t end = std::min(drawing.find('\n', start), drawing.size());
          place(row);
          out.append(drawing, start, end - start);
          start = end + 1;
        }
        continue;
      }
      place(band.firstRow);
      if (sixel) {
        out += SixelImage(top, canvasWidth, bandHeight, rowWords, SixelRegisters(s.answers));
      } else if (kitty) {
        out += s.kitty.Placed(
            band.firstRow, band.rows,
            KittyImage(top, canvasWidth, bandHeight, rowWords, fit.columns, band.rows));
      } else {
        const std::string image =
            ITerm2Image(top, canvasWidth, bandHeight, rowWords, fit.columns, band.rows);
        out +=
            image.empty() ? Drawn(s.info, s.mode, fit, band.rows, top, bandHeight, pitch) : image;
      }
    }
    s.spare = std::move(s.shownPixels);
    s.shownPixels = std::move(pixels);
    out += "\x1b[0m";
  }
  if (!s.Write(out)) return;
  s.shown = true;
  s.shownSize = size;
  s.shownColours = frame.colours;
  s.shownIndices.assign(frame.indices.begin(), frame.indices.end());
}

void TerminalDisplay::WaitInput(const FrameView& frame, InputSink& input) {
  State& s = *state_;
  std::vector<KeyPress> presses;
  // Keys typed while the terminal was asked its size come first.
  presses.swap(s.early);
  std::erase_if(presses, TogglesFullScreen);
  if (!presses.empty() && s.open && !s.gone) {
    for (const KeyPress& press : presses) input.KeyPressed(press);
    return;
  }
  for (;;) {
    if (s.gone || !s.open) {
      input.BreakTyped();
      return;
    }
    // The terminal's size in pixels, answered late (read here, or while a frame was written): the
    // screen drawn again to it.
    if (s.answerChanged) {
      s.answerChanged = false;
      s.shown = false;
      Present(frame);
    }
    pollfd watched[3] = {
        {s.inFd, POLLIN, 0}, {s.wake.ReadEnd(), POLLIN, 0}, {s.resize.ReadEnd(), POLLIN, 0}};
    const int ready = poll(watched, 3, s.parser.Pending() ? EscWaitMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      input.BreakTyped();
      return;
    }
    if (ready == 0) s.parser.Flush(presses);
    if (watched[1].revents != 0) {
      s.wake.Drain();
      return;
    }
    if (watched[2].revents != 0) {
      s.resize.Drain();
      s.shown = false;
      Present(frame);
    }
    if (watched[0].revents != 0 && !s.ReadKeys(presses)) {
      input.BreakTyped();
      return;
    }
    // Alt+Enter is the terminal's own (full screen in most), as it is the window's elsewhere.
    std::erase_if(presses, TogglesFullScreen);
    if (!presses.empty()) {
      for (const KeyPress& press : presses) input.KeyPressed(press);
      return;
    }
  }
}

void TerminalDisplay::PollInput(InputSink& input) {
  State& s = *state_;
  if (!s.open || s.gone) return;
  std::vector<KeyPress> presses;
  presses.swap(s.early);
  pollfd watched{s.inFd, POLLIN, 0};
  while (poll(&watched, 1, 0) > 0 && watched.revents != 0) {
    if (!s.ReadKeys(presses)) {
      input.BreakTyped();
      break;
    }
  }
  std::erase_if(presses, TogglesFullScreen);
  for (const KeyPress& press : presses) input.KeyPressed(press);
}

void TerminalDisplay::WakeFromSignal() {
  state_->wake.Wake();
}
