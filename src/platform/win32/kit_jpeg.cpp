// The Win32 kit's sprite files: read through the Windows API, decoded by the Windows Imaging
// Component once the shared checks have passed them.
#include <wincodec.h>

#include <cstdio>
#include <vector>

#include "kit_win32.h"
#include "platform/core/kit_core.h"
#include "platform/core/sprite_file.h"

namespace winkit {
namespace {

// Releases a COM interface at the end of its scope.
template <typename T>
struct ComPointer {
  // Owns one reference, given back by the destructor. A copy would release the same reference
  // again, since copying adds none.
  T* p = nullptr;
  ~ComPointer() {
    if (p != nullptr) p->Release();
  }
  // Gives COM calls the address to write the new interface to. It does not release a pointer
  // already held, so each object is filled once.
  T** operator&() { return &p; }
  T* operator->() { return p; }
};

}  // namespace
}  // namespace winkit

// Fills bytes only for a regular file of at most maxBytes. The detail text is written only when
// the path cannot be looked up or opened, and size only for TooLarge.
SpriteFileRead ReadSpriteFile(const char* path, long maxBytes, std::vector<unsigned char>& bytes,
                              long long& size, char* detail, std::size_t detailSize) {
  wchar_t wide[2048];
  winkit::Widen(path, wide, 2048);
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    std::snprintf(detail, detailSize, missing ? "No such file or directory" : "error %lu", error);
    return missing ? SpriteFileRead::Missing : SpriteFileRead::CannotOpen;
  }
  // A directory is turned away by its attributes, before any attempt to open it.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return SpriteFileRead::NotRegular;
  HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::snprintf(detail, detailSize, "error %lu", GetLastError());
    return SpriteFileRead::CannotOpen;
  }
  SpriteFileRead result = SpriteFileRead::Read;
  LARGE_INTEGER length = {};
  if (GetFileType(file) != FILE_TYPE_DISK) {  // a pipe, a console, a device
    result = SpriteFileRead::NotRegular;
  } else if (!GetFileSizeEx(file, &length)) {
    // A file whose length cannot be had is reported as Empty, as is one whose read fails below.
    result = SpriteFileRead::Empty;
  } else if (length.QuadPart > maxBytes) {
    size = length.QuadPart;
    result = SpriteFileRead::TooLarge;
  } else {
    bytes.resize(static_cast<std::size_t>(length.QuadPart));
    DWORD got = 0;
    // An empty file skips the read and leaves got at 0, which becomes Empty.
    if (!bytes.empty() &&
        !ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) {
      got = 0;
    }
    // Cuts the buffer to what was really read: if 1000 bytes were expected and 600 came, 600 are
    // kept and the result is still Read.
    bytes.resize(got);
    if (got == 0) result = SpriteFileRead::Empty;
  }
  CloseHandle(file);
  return result;
}

namespace winkit {
namespace {

// Turns a failed HRESULT into the reason text and returns true, so that calls can be chained with
// || and stop at the first failure.
bool Failed(HRESULT result, const char* step, char* why, std::size_t whySize) {
  if (SUCCEEDED(result)) return false;
  std::snprintf(why, whySize, "not a usable JPEG: %s failed (0x%08lx)", step,
                static_cast<unsigned long>(result));
  return true;
}

}  // namespace
}  // namespace winkit

bool DecodeSpriteJpeg(const unsigned char* data, std::size_t size, Rgb565Image& image, char* why,
                      std::size_t whySize) {
  using winkit::ComPointer;
  using winkit::Failed;
  // Released in reverse order of declaration, on every return: the converted source first, the
  // factory last.
  ComPointer<IWICImagingFactory> factory;
  ComPointer<IWICStream> stream;
  ComPointer<IWICBitmapDecoder> decoder;
  ComPointer<IWICBitmapFrameDecode> frame;
  ComPointer<IWICBitmapSource> rgb;
  GUID container = {};
  UINT width = 0, height = 0;
  // Each step uses what the one before it made, so the order matters. COM must already be
  // initialized on this thread. The stream reads the caller's data in place without copying it, so
  // data has to stay valid until the function returns.
  if (Failed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&factory.p)),
             "the imaging component", why, whySize) ||
      Failed(factory->CreateStream(&stream), "CreateStream", why, whySize) ||
      Failed(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size)),
             "InitializeFromMemory", why, whySize) ||
      Failed(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder),
             "not a picture; decoding", why, whySize) ||
      Failed(decoder->GetContainerFormat(&container), "GetContainerFormat", why, whySize)) {
    return false;
  }
  // The imaging component also decodes other formats, such as PNG and BMP, so the container is
  // checked before any frame is decoded.
  if (container != GUID_ContainerFormatJpeg) {
    std::snprintf(why, whySize, "not a usable JPEG: Not a JPEG file");
    return false;
  }
  if (Failed(decoder->GetFrame(0, &frame), "GetFrame", why, whySize) ||
      Failed(frame->GetSize(&width, &height), "GetSize", why, whySize)) {
    return false;
  }
  // Three bytes a pixel and no padding between rows, matching the stride of width * 3 given to
  // CopyPixels: a row 5 pixels wide takes 15 bytes.
  std::vector<BYTE> pixels(static_cast<std::size_t>(width) * height * 3);
  if (Failed(WICConvertBitmapSource(GUID_WICPixelFormat24bppBGR, frame.p, &rgb),
             "conversion to RGB", why, whySize) ||
      Failed(rgb->CopyPixels(nullptr, width * 3, static_cast<UINT>(pixels.size()), pixels.data()),
             "decoding", why, whySize)) {
    return false;
  }
  // The image is written only from here on, so a failed decode leaves it as it was.
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(pixels.size() / 3);
  for (std::size_t i = 0; i < image.pixels.size(); i++) {
    // The bytes lie blue, green, red, so they are taken in reverse: pixel 1 has red at byte 5,
    // green at 4 and blue at 3.
    image.pixels[i] = ToRgb565(pixels[3 * i + 2], pixels[3 * i + 1], pixels[3 * i]);
  }
  return true;
}
