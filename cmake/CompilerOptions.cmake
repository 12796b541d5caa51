# Warnings and sanitizers shared by every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic -Wno-unused-parameter)

if(ORVALIX_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang: configure with CXX=clang++")
  endif()
  # The fuzz targets run under AddressSanitizer + UndefinedBehaviorSanitizer; a build that has them
  # can hold the tests too, so that one instrumented build serves both.
  if(NOT ORVALIX_SANITIZE)
    set(ORVALIX_SANITIZE address,undefined)
  elseif(NOT ORVALIX_SANITIZE MATCHES "address")
    message(FATAL_ERROR "The fuzz targets need ORVALIX_SANITIZE=address,undefined")
  endif()
endif()

if(ORVALIX_SANITIZE)
  add_compile_options(-fsanitize=${ORVALIX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ORVALIX_SANITIZE})
  # clang's check of function types at indirect calls (GCC has none) fails every call into a C
  # library loaded with dlopen: the program declares the library's types in its own header, so
  # their type names differ from the library's own.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND ORVALIX_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize=function)
  endif()
endif()

# Collects the sources of one folder tree, so that new files need no CMake change.
function(orvalix_glob out)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Where the machine has a compiler cache, several build folders of one tree (or several work trees)
# compile each source once. CCACHE_DISABLE set when configuring builds as a machine without one.
find_program(ORVALIX_CCACHE ccache)
if(ORVALIX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT DEFINED ENV{CCACHE_DISABLE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORVALIX_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${ORVALIX_CCACHE})
endif()

# Link with lld where the machine has it: the test binaries carry much debug information, which the
# default linker takes many times longer to write.
set(ORVALIX_LINKER lld CACHE STRING "Linker passed as -fuse-ld= where the compiler accepts it; empty for the default")
if(ORVALIX_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=${ORVALIX_LINKER} ORVALIX_LINKER_${ORVALIX_LINKER}_WORKS)
  if(ORVALIX_LINKER_${ORVALIX_LINKER}_WORKS)
    add_link_options(-fuse-ld=${ORVALIX_LINKER})
  endif()
endif()
