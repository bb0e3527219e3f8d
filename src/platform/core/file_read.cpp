// Reading a file whole over the kit's open, read and close: the policy every kit shares.
#include "platform/core/file_read.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/core/backend.h"

// Loads a file into one buffer through the backend's open, read and close calls, and turns the
// outcome into words. The size limit and the leading bytes are tested before the buffer grows, so
// a refused file costs no allocation. The result, with the size and detail filled in on the way,
// is what the wording function takes.
FileRead ReadWholeFile(const char* path, long maxBytes, const unsigned char* head,
                       std::size_t headBytes, std::vector<unsigned char>& bytes, long long& size,
                       char* detail, std::size_t detailSize) {
  bytes.clear();
  size = 0;
  // Only Opened goes on to the close below; the other outcomes return here with `bytes` already
  // emptied.
  switch (BackendOpenToRead(path, size, detail, detailSize)) {
    case FileOpened::Opened:
      break;
    case FileOpened::Missing:
      return FileRead::Missing;
    case FileOpened::CannotOpen:
      return FileRead::CannotOpen;
    case FileOpened::NotRegular:
      return FileRead::NotRegular;
  }
  // A read may deliver less than asked, so it repeats until `count` is reached or a read gives 0.
  auto readInto = [](unsigned char* into, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
      std::size_t n = BackendReadOpened(into + got, count - got);
      if (n == 0) break;
      got += n;
    }
    return got;
  };
  FileRead result = FileRead::Read;
  if (size > maxBytes) {
    result = FileRead::TooLarge;
  } else if (size <= 0) {
    result = FileRead::Empty;
  } else {
    // The first bytes alone, checked before anything is allocated; then the rest straight
    // after them in the one buffer that keeps the file.
    unsigned char first[16] = {};
    std::size_t firstBytes = head != nullptr ? std::min(headBytes, sizeof first) : 0;
    std::size_t got = readInto(first, std::min<std::size_t>(firstBytes, size));
    // The length test comes first, so memcmp sees only bytes that were read: a 3-byte file against
    // an 8-byte head is NotOfKind.
    if (head != nullptr && (got < headBytes || std::memcmp(first, head, headBytes) != 0)) {
      result = got == 0 ? FileRead::Empty : FileRead::NotOfKind;
    } else {
      bytes.resize(static_cast<std::size_t>(size));
      std::memcpy(bytes.data(), first, got);
      // With 100 bytes and a head of 8, this reads 92 more at offset 8.
      got += readInto(bytes.data() + got, bytes.size() - got);
      // Drops the zero-filled tail if reading stopped before `size`.
      bytes.resize(got);
      if (got == 0) result = FileRead::Empty;
    }
  }
  BackendCloseOpened();
  if (result != FileRead::Read) {
    // clear() alone would keep the capacity.
    bytes.clear();
    bytes.shrink_to_fit();
  }
  return result;
}

void SayFileRead(FileRead read, const char* detail, long long size, long maxBytes,
                 const char* notOfKind, char* why, std::size_t whySize) {
  switch (read) {
    case FileRead::Read:
      std::snprintf(why, whySize, "read");
      return;
    case FileRead::Missing:
    case FileRead::CannotOpen:
      std::snprintf(why, whySize, "cannot open: %s", detail);
      return;
    case FileRead::NotRegular:
      std::snprintf(why, whySize, "not a regular file");
      return;
    case FileRead::TooLarge:
      std::snprintf(why, whySize, "file of %lld bytes is over the limit of %ld", size, maxBytes);
      return;
    case FileRead::Empty:
      std::snprintf(why, whySize, "empty or unreadable file");
      return;
    case FileRead::NotOfKind:
      // Passed through "%s" so that a percent sign in the text is not taken as a format.
      std::snprintf(why, whySize, "%s", notOfKind);
      return;
  }
}
