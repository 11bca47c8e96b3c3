# Language levels, warnings and sanitizers: the same for the library, its tests and the examples.

set(CMAKE_C_STANDARD 99)
set(CMAKE_C_EXTENSIONS OFF)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_program(KODEON_CCACHE ccache)
if(KODEON_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${KODEON_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KODEON_CCACHE})
endif()

# Designated initialisers leave the other fields zero on purpose.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers $<$<COMPILE_LANGUAGE:C>:-Wpedantic>
                    $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual>
                    $<$<BOOL:${KODEON_WERROR}>:-Werror>)

if(KODEON_SANITIZERS)
  add_compile_options(-fsanitize=${KODEON_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${KODEON_SANITIZERS})
  if(KODEON_SANITIZERS MATCHES address)
    add_compile_definitions(KO_UNPOOLED_OBJECTS)
  endif()
  find_program(KODEON_MOLD mold)
  if(KODEON_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

if(WIN32)
  # Nothing but the system's own DLLs is needed at run time.
  add_link_options(-static)
  add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)
endif()

if(KODEON_FUZZ)
  # The helper threads' work is done by their callers, so that a fuzz run depends on its input and seed alone.
  add_compile_definitions(KODEON_NO_HELPER_THREADS)
  set_source_files_properties(src/platform/sync_posix.cpp PROPERTIES COMPILE_OPTIONS
                              -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/fuzz_uncovered.txt)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
  if(KODEON_SANITIZERS)
    string(APPEND CMAKE_REQUIRED_FLAGS " -fsanitize=${KODEON_SANITIZERS}")
  endif()
  check_cxx_source_compiles("extern \"C\" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }"
                            KODEON_HAS_LIBFUZZER)
  unset(CMAKE_REQUIRED_FLAGS)
  if(NOT KODEON_HAS_LIBFUZZER)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} cannot link a program with libFuzzer and the sanitizers: install the "
                        "packages clang and libclang-rt-14-dev")
  endif()
endif()
