// Reading a file whole for the core (a sprite, a replay), the same way on every kit: a regular
// file only, never waited for, of at most a given size, its first bytes checked before the rest is
// read, read once into the buffer that keeps it; and the reason for a refusal, in one set of words.
#pragma once

#include <cstddef>
#include <vector>

// What reading a file found.
enum class FileRead {
  Read,        // the whole file is in bytes
  Missing,     // nothing has that name (detail says so in the system's words)
  CannotOpen,  // detail says why, in the system's words
  NotRegular,  // a directory, a pipe, a device
  TooLarge,    // size says how large; nothing was read
  Empty,       // nothing could be read
  NotOfKind,   // its first bytes are not those given; nothing more was read
};

// What a kit's opening of a file found (BackendOpenToRead, backend.h).
enum class FileOpened {
  Opened,      // open, a regular file: size says how large
  Missing,     // nothing has that name
  CannotOpen,  // detail says why, in the system's words
  NotRegular,  // something else is there: nothing is open
};

// Reads the regular file at `path`, of at most maxBytes, into `bytes`. Where `head` is given,
// a file that does not start with those headBytes bytes (at most 16) is refused after reading
// them alone, before anything is allocated.
FileRead ReadWholeFile(const char* path, long maxBytes, const unsigned char* head,
                       std::size_t headBytes, std::vector<unsigned char>& bytes, long long& size,
                       char* detail, std::size_t detailSize);

// The reason for what ReadWholeFile found, as the log and the user are told it: "cannot open:
// ...", "not a regular file", "file of N bytes is over the limit of M", "empty or unreadable
// file"; `notOfKind` says what a file of other first bytes is ("not a replay file").
void SayFileRead(FileRead read, const char* detail, long long size, long maxBytes,
                 const char* notOfKind, char* why, std::size_t whySize);
