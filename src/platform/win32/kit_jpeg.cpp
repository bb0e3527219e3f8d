// The Win32 kit's sprite decoding through the Windows Imaging Component, refusing what the Linux
// kit refuses: anything not a regular file, files over the size limit, pictures over the side
// limit, and anything not a JPEG the decoder can read whole.
#include <wincodec.h>

#include <cstdio>
#include <vector>

#include "kit_win32.h"

namespace winkit {
namespace {

// Releases a COM interface at the end of its scope.
template <typename T>
struct ComPointer {
  T* p = nullptr;
  ~ComPointer() {
    if (p != nullptr) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() { return p; }
};

bool ReadWholeFile(const char* path, std::vector<unsigned char>& bytes, char* why,
                   std::size_t whySize) {
  wchar_t wide[MAX_PATH];
  Widen(path, wide, MAX_PATH);
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    std::snprintf(why, whySize, "cannot open: No such file or directory");
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    std::snprintf(why, whySize, "not a regular file");
    return false;
  }
  HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::snprintf(why, whySize, "cannot open: error %lu", GetLastError());
    return false;
  }
  bool ok = false;
  LARGE_INTEGER size = {};
  if (GetFileType(file) != FILE_TYPE_DISK) {  // a pipe, a console, a device
    std::snprintf(why, whySize, "not a regular file");
  } else if (!GetFileSizeEx(file, &size) || size.QuadPart > kSpriteMaxFileBytes) {
    std::snprintf(why, whySize, "file of %lld bytes is over the limit of %ld",
                  static_cast<long long>(size.QuadPart), kSpriteMaxFileBytes);
  } else if (size.QuadPart == 0) {
    std::snprintf(why, whySize, "empty or unreadable file");
  } else {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
         got == bytes.size();
    if (!ok) std::snprintf(why, whySize, "empty or unreadable file");
  }
  CloseHandle(file);
  return ok;
}

bool Failed(HRESULT result, const char* step, char* why, std::size_t whySize) {
  if (SUCCEEDED(result)) return false;
  std::snprintf(why, whySize, "not a usable JPEG: %s failed (0x%08lx)", step,
                static_cast<unsigned long>(result));
  return true;
}

}  // namespace

bool DecodeSpriteFile(const char* path, Rgb565Image& image, char* why, std::size_t whySize) {
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(path, bytes, why, whySize)) return false;
  char reason[256];
  if (!CheckJpegStructure(bytes.data(), bytes.size(), reason, sizeof reason)) {
    std::snprintf(why, whySize, "not a usable JPEG: %s", reason);
    return false;
  }
  ComPointer<IWICImagingFactory> factory;
  ComPointer<IWICStream> stream;
  ComPointer<IWICBitmapDecoder> decoder;
  ComPointer<IWICBitmapFrameDecode> frame;
  ComPointer<IWICBitmapSource> rgb;
  GUID container = {};
  UINT width = 0, height = 0;
  if (Failed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&factory.p)),
             "the imaging component", why, whySize) ||
      Failed(factory->CreateStream(&stream), "CreateStream", why, whySize) ||
      Failed(stream->InitializeFromMemory(bytes.data(), static_cast<DWORD>(bytes.size())),
             "InitializeFromMemory", why, whySize) ||
      Failed(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder),
             "not a picture; decoding", why, whySize) ||
      Failed(decoder->GetContainerFormat(&container), "GetContainerFormat", why, whySize)) {
    return false;
  }
  if (container != GUID_ContainerFormatJpeg) {
    std::snprintf(why, whySize, "not a usable JPEG: Not a JPEG file");
    return false;
  }
  if (Failed(decoder->GetFrame(0, &frame), "GetFrame", why, whySize) ||
      Failed(frame->GetSize(&width, &height), "GetSize", why, whySize)) {
    return false;
  }
  if (width < 1 || height < 1 || width > kSpriteMaxSide || height > kSpriteMaxSide) {
    std::snprintf(why, whySize, "not a usable JPEG: picture of %ux%u is over %dx%d", width, height,
                  kSpriteMaxSide, kSpriteMaxSide);
    return false;
  }
  std::vector<BYTE> pixels(static_cast<std::size_t>(width) * height * 3);
  if (Failed(WICConvertBitmapSource(GUID_WICPixelFormat24bppBGR, frame.p, &rgb),
             "conversion to RGB", why, whySize) ||
      Failed(rgb->CopyPixels(nullptr, width * 3, static_cast<UINT>(pixels.size()), pixels.data()),
             "decoding", why, whySize)) {
    return false;
  }
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(pixels.size() / 3);
  for (std::size_t i = 0; i < image.pixels.size(); i++) {
    image.pixels[i] = ToRgb565(pixels[3 * i + 2], pixels[3 * i + 1], pixels[3 * i]);
  }
  return true;
}

}  // namespace winkit
