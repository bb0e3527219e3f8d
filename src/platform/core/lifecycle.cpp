// The kit's life: KitInit with its start-up sequence and its clean-up, KitEnd, and the end when
// the display goes away.
#include "platform/core/backend.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/command_line.h"
#include "platform/core/core_parts.h"
#include "platform/core/image/sprites.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/replay/replay_session.h"
#include "platform/core/settings.h"
#include "platform/core/text/message_overlay.h"
#include "platform/core/text/overlay_glyphs.h"
#include "platform/kit.h"

KitCore& Core() {
  static KitCore core = {};
  return core;
}

CoreBooks& Books() {
  static CoreBooks books = {};
  return books;
}

bool CoreStarted() {
  KitCore& core = Core();
  if (!core.focused) Log("the window did not get the focus at start");
  if (!StartSession()) return false;
  Books().pacer = FramePacer{};
  core.presents = 0;
  Books().windowLost = true;
  ForgetWhatIsUnshown();
  Books().toldSkipping = false;
  Books().toldShown = false;
  core.closed = false;
  core.initialised = true;
  return true;
}

int KitSetDrawTargetBack() {
  return Core().initialised && Core().back.pixels != nullptr ? 0 : 1;
}

namespace {

// Everything KitInit took, released in the reverse order: for KitEnd and for a start-up that
// fails half-way, so that a retry in the same process starts afresh. The exit code the session
// asks for: 1 for a replay that differed.
int ReleaseEverything() {
  KitCore& core = Core();
  int code = EndSession();
  BackendShutdown();
  OverlayGlyphsClose();
  FreeSprites();
  ForgetDrawnFrames();
  core.back = {};
  core.initialised = false;
  core.presents = 0;  // a later KitInit puts nothing before its first frame
  Books().windowLost = true;
  CloseLog();
  BackendReleaseSingleCopy();
  return code;
}

// A window that could not be opened or was never shown: the step logged its reason last, and
// whoever started the program is told it too.
int WindowStepFailed() {
  char reason[1024];
  std::snprintf(reason, sizeof reason, "%s", LastLogLine());
  Log("start-up failed");
  TellUser("cannot start: %s", reason);
  ReleaseEverything();
  return -1;
}

}  // namespace

int KitInit() {
  KitCore& core = Core();
  if (core.initialised) return 0;
  switch (ReadCommandLine()) {
    case StartChoice::Run:
      break;
    case StartChoice::Done:
      std::exit(0);  // nothing was taken yet
    case StartChoice::Refused:
      return -1;
  }
  char note[600] = "";
  SingleCopy copy = BackendTakeSingleCopy(note, sizeof note);
  if (copy == SingleCopy::Refused) {
    TellUser("cannot start: another copy is already running");
    return -1;
  }
  char ownFolder[1024] = "";
  OpenLog(InInstalledDataFolder(ownFolder, sizeof ownFolder) ? ownFolder : "");
  Log("%s starting (%s)", Settings().title, BackendName());
  const char* everyFrame = std::getenv("QUILLOMARSH_SHOW_EVERY_FRAME");
  Books().showEveryFrame = everyFrame != nullptr && *everyFrame != '\0' && *everyFrame != '0';
  if (Books().showEveryFrame)
    Log("every frame is shown, unchanged or not (QUILLOMARSH_SHOW_EVERY_FRAME)");
  if (LogFolder()[0] != '\0' && LogOwnFolder()[0] != '\0')
    Log("started in the program's own folder, %s, which it writes nothing into: the log is kept "
        "in %s",
        LogOwnFolder(), LogFolder());
  else if (LogFolder()[0] != '\0')
    Log("the current directory cannot be written: the log is kept in %s", LogFolder());
  if (copy == SingleCopy::Unavailable) Log("running without the single-copy lock: %s", note);
  if (SessionUnpaced()) Books().unpaced = true;
  if (!OpenSession()) {
    Log("start-up failed");
    ReleaseEverything();
    return -1;
  }
  if (!BackendOpenWindow(core.back)) return WindowStepFailed();
  char face[1024] = "";
  MessagesOpen(BackendSystemOverlayFace(face, sizeof face) ? face : nullptr, Settings().width);
  if (!BackendShowWindow()) return WindowStepFailed();
  if (!CoreStarted()) {
    Log("start-up failed");
    ReleaseEverything();
    return -1;
  }
  return 0;
}

void CoreDisplayLost(const char* what) {
  Log("the display was lost: %s", what);
  TellUser("the display was lost: %s", what);
  EndSession();
  Log("ended after %llu frames, with exit code %d", Core().presents, kExitDisplayLost);
  CloseLog();
  BackendReleaseSingleCopy();
  std::_Exit(kExitDisplayLost);
}

void KitEnd() {
  KitCore& core = Core();
  if (core.initialised) {
    Log("shut down after %llu frames", core.presents);
    // A replay that differed ends the process with 1, once everything is released.
    if (int code = ReleaseEverything(); code != 0) BackendExit(code);
    return;
  }
  CloseLog();
  BackendReleaseSingleCopy();
}
