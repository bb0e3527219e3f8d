// The file a session is recorded to: checked as the program starts, emptied only once the start
// has succeeded, then appended whole writes at a time.
#include "platform/core/replay/recording_file.h"

#include <cstdio>
#include <cstring>

#include "platform/core/backend.h"
#include "platform/core/replay/replay_file.h"

namespace {

long long whole = 0;  // the bytes of the writes that went whole

}  // namespace

bool OpenRecordingFile(const char* path, char* why, std::size_t whySize) {
  long long size = 0;
  switch (BackendOpenRecording(path, size, why, whySize)) {
    case FileOpened::Opened:
      break;
    case FileOpened::Missing:
    case FileOpened::CannotOpen:
      return false;
    case FileOpened::NotRegular:
      std::snprintf(why, whySize, "not a regular file");
      return false;
  }
  if (size > 0) {
    // Only a replay is written over: anything else may be what the user wants kept.
    unsigned char head[kReplayMagicBytes] = {};
    std::size_t got = 0;
    while (got < sizeof head) {
      std::size_t n = BackendReadRecording(head + got, sizeof head - got);
      if (n == 0) break;
      got += n;
    }
    if (got < sizeof head || std::memcmp(head, kReplayMagic, sizeof head) != 0) {
      std::snprintf(why, whySize,
                    "it holds %lld bytes and is not a replay, so it is left as it is (delete it "
                    "to record there)",
                    size);
      BackendCloseRecording();
      return false;
    }
  }
  return true;
}

bool EmptyRecordingFile(char* why, std::size_t whySize) {
  if (!BackendCutRecording(0)) {
    std::snprintf(why, whySize, "it could not be emptied");
    BackendCloseRecording();
    return false;
  }
  whole = 0;
  return true;
}

bool WriteRecordingFile(const unsigned char* bytes, std::size_t size, char* why,
                        std::size_t whySize) {
  std::size_t written = 0;
  while (written < size) {
    std::size_t n = BackendWriteRecording(bytes + written, size - written, why, whySize);
    if (n == 0) {
      // What went of this write is taken back: the file ends at a whole block again.
      BackendCutRecording(whole);
      return false;
    }
    written += n;
  }
  whole += static_cast<long long>(size);
  return true;
}
