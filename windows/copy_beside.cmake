# Puts what stackel.exe reads beside it: the pictures and sounds that the native build's tools/
# made (NATIVE), and the font files (FONTS, a list) in the folder fonts/. Run at build time by
# windows/windows.cmake: cmake -DNATIVE=... -DFONTS=... -DTO=... -P copy_beside.cmake
file(GLOB made ${NATIVE}/*.bmp ${NATIVE}/*.wav)
list(LENGTH made count)
if(NOT count EQUAL 48)
  message(FATAL_ERROR "${NATIVE} holds ${count} pictures and sounds, not the program's 48: build it first")
endif()
file(COPY ${made} DESTINATION ${TO})
file(COPY ${FONTS} DESTINATION ${TO}/fonts)
