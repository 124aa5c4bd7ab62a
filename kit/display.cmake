# The display part of the kit: surface, primitives, text and trace in the core
# library; the operations and one backend in each backend library.
pkg_check_modules(KIT_TEXT REQUIRED IMPORTED_TARGET GLOBAL freetype2 fontconfig)
pkg_check_modules(KIT_SDL REQUIRED IMPORTED_TARGET GLOBAL sdl2)
pkg_check_modules(KIT_PNG REQUIRED IMPORTED_TARGET GLOBAL libpng)

list(APPEND KIT_CORE_SOURCES
  src/surface.cpp
  src/raster.cpp
  src/text.cpp
  src/trace.cpp
  src/state.cpp)
list(APPEND KIT_CORE_LIBS PkgConfig::KIT_TEXT)

# The public display operations are compiled into each backend, so that a
# program's link line "backend, core" resolves with static libraries.
set(KIT_OPERATION_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/ops_screen.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/ops_draw.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/ops_input.cpp)

# A backend library: the operations, the backend's own sources, its library.
function(kit_display_backend name dependency)
  add_library(spectrogram_kit_${name} STATIC ${KIT_OPERATION_SOURCES} ${ARGN})
  target_include_directories(spectrogram_kit_${name} PRIVATE src src/${name})
  target_link_libraries(spectrogram_kit_${name} PUBLIC spectrogram_kit PRIVATE ${dependency})
endfunction()

kit_display_backend(headless PkgConfig::KIT_PNG
  src/headless/backend_headless.cpp
  src/headless/hooks.cpp
  src/headless/png_writer.cpp)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src/sdl/backend_sdl.cpp)
  kit_display_backend(sdl PkgConfig::KIT_SDL
    src/sdl/backend_sdl.cpp
    src/sdl/pacing.cpp
    src/sdl/keymap.cpp)
endif()

# main() alone, linked only into the programs (tests call WinMain themselves).
add_library(spectrogram_kit_main OBJECT src/main.cpp)
target_include_directories(spectrogram_kit_main PRIVATE include)
