# Puts the pictures and sounds that the native build's tools/ made (NATIVE) beside stackel.exe
# (TO). Run at build time by windows/windows.cmake: cmake -DNATIVE=... -DTO=... -P copy_beside.cmake
file(GLOB made ${NATIVE}/*.bmp ${NATIVE}/*.wav)
list(LENGTH made count)
if(NOT count EQUAL 48)
  message(FATAL_ERROR "${NATIVE} holds ${count} pictures and sounds, not the program's 48: build it first")
endif()
file(COPY ${made} DESTINATION ${TO})
