// The file a session is recorded to, over the kit's primitives (backend.h): what it may be before
// it is emptied, and writes that go whole or are taken back.
#pragma once

#include <cstddef>

// Opens `path` to record to, as the program starts: made where there is nothing of that name; an
// empty file or a replay is kept open, not yet emptied; anything else is left as it is and
// refused, false with why: a FIFO or a device ("not a regular file", never waited on), a file of
// other bytes (a sprite given by mistake).
bool OpenRecordingFile(const char* path, char* why, std::size_t whySize);
// Empties the file OpenRecordingFile opened, once the start has succeeded and the first frame is
// to be recorded: a start that fails leaves a replay there as it was. False with why (the file
// closed) where it cannot be.
bool EmptyRecordingFile(char* why, std::size_t whySize);
// Appends all the bytes, or none: where the system takes only some (a full disk), the file is
// cut back to its last whole write, so that it still plays, and false says why.
bool WriteRecordingFile(const unsigned char* bytes, std::size_t size, char* why,
                        std::size_t whySize);
