// The kit contract: the state the core keeps for every kit, what a kit may call (Core…), and what
// each kit writes for it (Backend…, below). The core gives every kit KitInit with its start-up
// sequence and its clean-up, KitPumpMessages with the pause, KitPresent with the pacing, the
// frame drawn where it changed and the overlay over it, KitEnd, KitSetDrawTargetBack, the
// drawing calls, KitLoadSprite with the decoding, KitPrint, KitRandom, KitReadPointer and
// KitReadButtons (recorded, or played from a recording) and the set-up calls; a kit writes the
// Backend… calls.
#pragma once

#include <cstddef>

#include "platform/core/draw/convert565.h"
#include "platform/core/draw/pixel_rect.h"
#include "platform/core/draw/raster565.h"
#include "platform/core/file_read.h"
#include "platform/core/image/sprite_file.h"
#include "platform/kit.h"

struct KitCore {
  bool initialised;
  bool closed;   // the window has been closed, or the system is going away
  bool focused;  // the window system says the window is the active one
  bool minimised;
  Surface565 back;    // the kit's back buffer everything draws into; null outside KitInit..KitEnd
  ScreenPlace place;  // where the screen is shown in the window, as large as it fits
  unsigned long long presents;  // frames made since KitInit; the first one measures the display
};

KitCore& Core();

// The screen pixel under a window pixel (in device pixels): from the screen's place in the
// window, rounded down so that every device pixel of a screen pixel gives that pixel, over the
// black border and outside the window too.
KitPointer ScreenPixelAt(int windowX, int windowY);

// What happened to the window, as each kit reports it: the core keeps the state the pause rule
// reads, and puts the whole window again where it was uncovered or restored.
enum class WindowEvent {
  FocusGained,
  FocusLost,
  Minimised,
  Restored,   // no longer minimised; its contents may need showing again
  Uncovered,  // part of it was hidden and shows again
  Closed,     // the user closed it, or the system is ending the program
};
// Called by the kits from BackendShowWindow, BackendPollEvents and BackendWaitForEvent.
void CoreWindowEvent(WindowEvent event);
// The exit code of a program whose display went away while it ran (0 is a normal end, -1 a
// failed start).
constexpr int kExitDisplayLost = 2;
// The display went away under the program (the X server ended, the compositor closed the
// connection): says so in the log and on the error stream, closes the log and ends the process
// with kExitDisplayLost. For a kit whose window system leaves it no way back.
[[noreturn]] void CoreDisplayLost(const char* what);
// The window's client area is `width` x `height` device pixels: from BackendOpenWindow, and
// for each event that says the window changed size (resized, maximised, restored), with the size
// that event carries. The screen is placed in it (Core().place) and the whole window put again,
// a size equal to the last one's too; resizing is not a pause.
void CoreWindowSized(int width, int height);

// --- Written by each kit ------------------------------------------------------------------------

// Start-up, in the order KitInit calls them. Whatever a failed start-up opened is released by
// BackendShutdown and BackendReleaseSingleCopy, as at the end.

enum class SingleCopy {
  Taken,        // this copy holds what keeps a second one from starting
  Refused,      // another copy holds it: this one must not run, nor touch that copy's log
  Unavailable,  // there is nothing to hold here; the copy runs without (`note` says why)
};
// Taken before anything else, the log included.
SingleCopy BackendTakeSingleCopy(char* note, std::size_t noteSize);
// The kit and its system in a few words, for the log's first line ("SDL 2.26.5", "Win32").
const char* BackendName();
// Opens the window (not shown yet) and the drawing surface, the kit's own memory, which `back`
// is set to: the core keeps it as Core().back until it releases the kit. False, with a log
// line saying why, if it cannot.
bool BackendOpenWindow(Surface565& back);
// The file of the installed face the program's own is cut from (IPAGothic: the same outlines),
// where the system has one and says where; false for the one the program carries. The core
// opens, checks and rasterises it.
bool BackendSystemOverlayFace(char* path, std::size_t size);
// Shows the window and asks for the focus, then reports through CoreWindowEvent whether the
// window system gave it and whether the window is minimised. False, with a log line saying why,
// where the window system never shows it: the start fails as a window that cannot open does.
bool BackendShowWindow();

// The frame loop.

// Handles every pending window message without waiting, reporting each through CoreWindowEvent.
void BackendPollEvents();
// Waits for one window message and handles it. False if the window system went away.
bool BackendWaitForEvent();
// Puts `rects` of the window (device pixels, none overlapping, each within the window) as it
// shows `back` at `place`: the screen's pixels enlarged there, black around them. A whole put is
// the whole window; a kit keeps no other record of what its window shows. When the pacer follows
// the display, it waits for the refresh itself (the first frame is put so several times over, to
// measure the display); otherwise it must not wait for one, as the pacer's own clock then holds
// the frames at 60 a second. Of the core it calls Log alone. False where the rectangles did not
// reach the window (the compositor holds every buffer, the window's size has changed since the
// kit last said so): the core then puts them with the next frame.
bool BackendPut(const Surface565& back, const ScreenPlace& place, const RectList& rects,
                bool followDisplay);
// Seconds on a steady clock of the kit's, and a wait until a time on it.
double BackendNow();
void BackendSleepUntil(double seconds);
// Releases the window, the surface and the fonts, whatever of them is open; the log is still
// open.
void BackendShutdown();
// Releases what keeps a second copy from starting, once the log is closed.
void BackendReleaseSingleCopy();

// The log file. BackendOpenLogFile removes whatever is at "Log.txt" in `folder` ("" for the current
// directory, else a path ending in its separator; a link itself, never its target) and makes a
// new file there, refusing anything that appeared in its place meanwhile; false if it cannot.
// BackendWriteLogFile appends one whole line, ending and all.
bool BackendOpenLogFile(const char* folder);
void BackendWriteLogFile(const char* line, std::size_t length);
void BackendCloseLogFile();
// The line ending the kit's system expects in a text file: "\n", or "\r\n" on Windows. A string
// literal each kit defines, so constant; the check that flags it cannot see the definition.
extern const char kLogLineEnd[];  // NOLINT(bugprone-dynamic-static-initializers)

// The user's own folder for the program's state, made if need be, for a log the current
// directory cannot take ($XDG_STATE_HOME/quillomarsh/, %LOCALAPPDATA%\Quillomarsh\): a path
// ending in its separator, or false if there is none (the program then runs without a log).
bool BackendUserStateFolder(char* folder, std::size_t size);
// Tells the person who started the program, on its error stream (stderr, the console, the
// browser's console), what they must know: why it could not start, that it runs without its
// sprites or its log, that the display went away. One line, that names the program.
void BackendTellUser(const char* line);

// The folder the program's own files were installed in (share/quillomarsh/ beside bin/, the
// .exe's folder on Windows), ending in its separator, where sprites missing from the current
// directory are looked for; false if it has none.
bool BackendInstalledDataFolder(char* folder, std::size_t size);
// Whether the current directory is `folder` (as BackendInstalledDataFolder gives it): the same
// folder however it is named (links, "..", letter case on Windows); false where either cannot be
// looked at.
bool BackendIsCurrentDirectory(const char* folder);

// Sprite files and replays, which the core reads whole (file_read.h) and decodes. Opens `path` to
// read without waiting on it (a FIFO, a device), and says whether it is a regular file and its
// size; nothing stays open unless it is Opened. One file is open to read at a time:
// BackendReadOpened reads on from where it was, into `bytes`, at most `size` of them (how many, 0
// at its end or on a fault), and BackendCloseOpened closes it.
FileOpened BackendOpenToRead(const char* path, long long& size, char* detail,
                             std::size_t detailSize);
std::size_t BackendReadOpened(unsigned char* bytes, std::size_t size);
void BackendCloseOpened();

// The words the program was started with, after its own name, as UTF-8 (the page makes them of
// its address).
void BackendCommandLine(int& count, const char* const*& words);
// Writes text to the standard output, as --help and --version answer: where there is none (a
// Windows program started from the desktop), nowhere.
void BackendWriteOut(const char* text);
// The file a session is recorded to (--record), which the core checks as the program starts,
// empties once the window shows and then writes (replay/recording_file.h). BackendOpenRecording
// opens `path` to read and write, made where nothing has that name, neither emptied nor waited on
// (a FIFO, a device), at its start, and says whether it is a regular file and its size; nothing
// stays open unless it is Opened. BackendReadRecording reads on, at most `size` bytes (how many; 0
// at its end or on a fault). BackendWriteRecording writes on, handing the bytes to the system so
// that they outlive the process: how many went (some, where the system took only some), or 0 with
// why in the system's words. BackendCutRecording makes the file end at `size` bytes, written on
// from there. The page keeps the recording in its own memory, for its Save replay button.
FileOpened BackendOpenRecording(const char* path, long long& size, char* why, std::size_t whySize);
std::size_t BackendReadRecording(unsigned char* bytes, std::size_t size);
std::size_t BackendWriteRecording(const unsigned char* bytes, std::size_t size, char* why,
                                  std::size_t whySize);
bool BackendCutRecording(long long size);
void BackendCloseRecording();

// Ends the program with `code` (1: a replay that differed), once KitEnd has released everything:
// the process exits; the page, which cannot, hands the code on when WinMain returns.
void BackendExit(int code);

// The pointer and the buttons now, as KitReadPointer and KitReadButtons say them (the core
// answers those calls, from here or from a recording it plays).
KitPointer BackendReadPointer();
int BackendReadButtons();
