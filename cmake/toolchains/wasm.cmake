# WebAssembly with Debian's emscripten; the programs and tests run under
# node (Debian's nodejs), which the platform file finds as the emulator.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Exceptions are off by default in emscripten, and then the first store that
# raises ends the program instead of reaching its handler.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -include ${CMAKE_CURRENT_LIST_DIR}/../wasm/Shim.h")
# The tests read and write real files (their fixtures, the corpora, temporary
# folders): node's own file system, not an in-memory one. The module is
# embedded in its script, so loading it needs no fetch, which node's
# experimental one does not do for a file path.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sSINGLE_FILE=1")
