// The conversion's rows built for AVX2, chosen at run time where the processor has it.
#include "platform/core/draw/convert565_rows.h"

#if defined(__x86_64__) && defined(__GNUC__)
template <int kScale>
__attribute__((target("avx2"))) void ConvertRowAvx2(const Format32 format, const std::uint16_t* in,
                                                    std::uint32_t* out, int width) {
  ConvertRow<kScale>(format, in, out, width);
}

template void ConvertRowAvx2<1>(Format32, const std::uint16_t*, std::uint32_t*, int);
template void ConvertRowAvx2<2>(Format32, const std::uint16_t*, std::uint32_t*, int);
#endif
