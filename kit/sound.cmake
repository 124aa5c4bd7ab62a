# Sound decoding: libsndfile for WAVE and its other formats, vorbisfile and
# opusfile for Ogg, and a read-only mapping for plain 16-bit PCM WAVE.
pkg_check_modules(KIT_SOUND REQUIRED IMPORTED_TARGET sndfile vorbisfile opusfile ogg)

list(APPEND KIT_CORE_SOURCES
  src/sound/decode_common.cpp
  src/sound/decode_opus.cpp
  src/sound/decode_sndfile.cpp
  src/sound/decode_vorbis.cpp
  src/sound/pcm_buffer.cpp
  src/sound/sniff.cpp
  src/sound/sound_load.cpp
  src/sound/sound_table.cpp
  src/sound/wave_chunks.cpp
  src/sound/wave_map.cpp)
list(APPEND KIT_CORE_LIBS PkgConfig::KIT_SOUND)
