# Project-wide compile settings, applied per target by trvk_defaults().

# g++ turns every narrow literal into GBK, the charset of the system's text.
# The exec charset is named GB18030, GBK's superset: it gives every GBK
# character exactly its GBK bytes, and unlike iconv's GBK it can also encode
# the few non-GBK literals inside standard headers (<chrono>'s "\u00b5s").
# clang accepts no exec charset but UTF-8; its builds (fuzzing) keep UTF-8
# literals and define TRVK_UTF8_LITERALS so tests of the charset can tell.
function(trvk_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TRVK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=GB18030)
  else()
    target_compile_definitions(${target} PRIVATE TRVK_UTF8_LITERALS=1)
  endif()
endfunction()

if(TRVK_SANITIZE)
  add_compile_options(-fsanitize=${TRVK_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TRVK_SANITIZE})
  if(TRVK_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

if(TRVK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TRVK_FUZZ needs clang (libFuzzer)")
  endif()
  # Every library is instrumented for coverage; only the fuzz executables
  # link libFuzzer's main. Undefined behaviour ends the run as a crash, as
  # in the sanitizer builds of the tests: a report that only scrolls past
  # leaves the run green.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  # -O1 whatever the build type: at -O0 every small accessor of the standard
  # library is a function with counters of its own, and the runs spend most
  # of their time in coverage callbacks and libFuzzer's bookkeeping of those
  # features: 2.5 to 6 times slower than with them inlined.
  add_compile_options(-O1)
  # Blending glyphs is a pixel loop: counted, it was a third of the rich text
  # box target's time (see the list for what belongs there).
  add_compile_options(-fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/FuzzCoverageIgnore.txt)
  add_link_options(-fsanitize=address,undefined)
endif()

# One static library per subsystem, with the project defaults.
# Headers are included by their path from the top: "kpl/KplLog.h".
function(trvk_library name)
  set(sources ${ARGN})
  if(NOT sources)
    # A subsystem whose first sources have not landed yet still links.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${name} STATIC ${sources})
  trvk_defaults(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
