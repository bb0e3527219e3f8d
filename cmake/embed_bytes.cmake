# Writes a file's bytes as a C++ array: cmake -DINPUT=<file> -DOUTPUT=<.cpp> -DNAME=<symbol>
# -P embed_bytes.cmake. The array is NAME, its size NAME##Size.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}.\n#include <cstddef>\n"
  "extern const unsigned char ${NAME}[] = {${bytes}};\n"
  "extern const std::size_t ${NAME}Size = sizeof ${NAME};\n")
