# The face the program carries for its messages: IPAGothic cut down to the characters the program
# shows (scripts/cut_face.py), renamed, and compiled into the core as kOverlayFace
# (src/platform/core/text/overlay_face.h) from OVERLAY_FACE_SOURCE.
set(OVERLAY_FACE_ORIGINAL /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf)
set(OVERLAY_FACE_CHARACTERS ${CMAKE_SOURCE_DIR}/res/overlay-characters.txt)
set(OVERLAY_FACE ${CMAKE_BINARY_DIR}/generated/quillomarsh-gothic.ttf)
set(OVERLAY_FACE_SOURCE ${CMAKE_BINARY_DIR}/generated/overlay_face.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
add_custom_command(OUTPUT ${OVERLAY_FACE}
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/cut_face.py ${OVERLAY_FACE_ORIGINAL}
          ${OVERLAY_FACE_CHARACTERS} ${OVERLAY_FACE}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/cut_face.py ${OVERLAY_FACE_CHARACTERS}
  COMMENT "Cutting the overlay's face down to the program's characters")
add_custom_command(OUTPUT ${OVERLAY_FACE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${OVERLAY_FACE} -DOUTPUT=${OVERLAY_FACE_SOURCE}
          -DNAME=kOverlayFace -P ${CMAKE_SOURCE_DIR}/cmake/embed_bytes.cmake
  DEPENDS ${OVERLAY_FACE} ${CMAKE_SOURCE_DIR}/cmake/embed_bytes.cmake)
