// The scripted backend the shared kit core is tested on.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/draw/raster565.h"
#include "platform/core/draw/rgb565.h"
#include "platform/core/frame/damage.h"
#include "platform/kit.h"

namespace backend {

extern std::string logFile;  // everything written to "Log.txt"
extern bool logFileOpen;
extern std::string logFileFolder;  // the folder it was last made in ("" the current directory)
// Called for each window message the core waits for while paused; false: the system went away.
extern std::function<bool()> waitForEvent;
extern int waits;  // messages waited for so far
extern double clock;
extern int shownFrames;         // puts the core made, whether they reached the window or not
extern int wholePuts;           // of them, those of the whole window
extern RectList lastPut;        // the window's rectangles the last put had
extern bool lastFollowDisplay;  // whether the last put was to wait for the display's refresh
extern int putsWithoutPixels;   // puts of a back buffer that was not there
// What the window shows of the screen, where a test sizes it to the back buffer: each put that
// reaches it copies the screen pixels under its rectangles.
extern std::vector<std::uint16_t> window;
extern bool framesHeld;               // the window system takes no frame: every put fails
extern std::function<void()> onShow;  // after each put
// Start-up: the step that fails ("" none; "lock": another copy holds it; "no lock": there is
// none to hold; "window": it cannot open; "show": it is never shown; "cut": the recording cannot
// be emptied), whether the single-copy lock and the window are held now, and whether the window
// gets the focus when shown.
extern std::string failingStep;
extern bool lockHeld;
extern bool windowOpen;
extern bool focusedWhenShown;
extern std::function<void()> onOpenWindow;  // when the window opens
extern Surface565 backBuffer;               // what the window opens with: none unless set
// The picture a sprite file holds, or false for a missing file.
extern std::function<bool(const char* path, Rgb565Image& image)> spriteFile;
// The folders a log can be made in ("" the current directory; empty: any), the user's state
// folder and the installed data folder ("": none), and what the error stream was told.
extern std::vector<std::string> logFolders;
extern std::string stateFolder;
extern std::string dataFolder;
extern std::string currentDirectory;  // the current directory's path, as a folder is named
extern std::vector<std::string> toldUser;
// The pointer and buttons the kit reads; the command line; what was written out.
extern std::function<KitPointer()> pointer;
extern std::function<int()> buttons;
extern std::vector<std::string> commandLine;
extern std::string writtenOut;
// Files of other bytes than sprites (a replay), by path, read before backend::spriteFile.
extern std::map<std::string, std::vector<unsigned char>> files;
// Names that are there but are no regular file (a FIFO, a device), the files opened to read, in
// order, and the bytes read so far of backend::files.
extern std::set<std::string> notRegular;
extern std::vector<std::string> opens;
extern std::size_t bytesRead;
// The recording: whether one is open, and its bytes so far; a write fails once it would pass
// `recordingRoom` bytes (the disk is full), leaving what it held.
extern bool recordingOpen;
extern std::vector<unsigned char> recording;
extern std::size_t recordingRoom;
extern int recordingWrites;
extern bool tellOnStderr;             // what the user is told also goes to the error stream
extern std::function<void()> onPoll;  // each time the core looks for window messages

}  // namespace backend
