# Sound decoding: libsndfile for WAVE and its other formats, vorbisfile and
# opusfile for Ogg, and a read-only mapping for plain 16-bit PCM WAVE.
# Also included on its own by fuzz/CMakeLists.txt, hence the absolute paths.
pkg_check_modules(KIT_SOUND REQUIRED IMPORTED_TARGET sndfile vorbisfile opusfile ogg)

set(KIT_SOUND_SOURCES
  child_release.cpp
  decode_common.cpp
  decode_opus.cpp
  decode_parts.cpp
  decode_sndfile.cpp
  decode_vorbis.cpp
  large_page_view.cpp
  map_guard.cpp
  pcm_buffer.cpp
  sndfile_view.cpp
  sniff.cpp
  spill_file.cpp
  sound_load.cpp
  sound_table.cpp
  stream_end.cpp
  wave_chunks.cpp
  wave_map.cpp)
list(TRANSFORM KIT_SOUND_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/src/sound/)
list(APPEND KIT_CORE_SOURCES ${KIT_SOUND_SOURCES})
list(APPEND KIT_CORE_LIBS PkgConfig::KIT_SOUND)

# The libFuzzer target of the loader (clang only).
if(SPECTROGRAM_FUZZ)
  add_subdirectory(${PROJECT_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()
