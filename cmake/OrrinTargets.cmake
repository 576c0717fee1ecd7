# Helpers shared by every target of the project.

# Our own code builds with warnings as errors; third-party headers are included as system headers.
function(orrin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                         -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wconversion
                         -Wno-sign-conversion -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Members marked as guarded by a mutex are checked at every access the compiler can see.
    target_compile_options(${target} PRIVATE -Wthread-safety)
  endif()
  if(ORRIN_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The sanitizers change GCC's flow analysis enough to raise false "may be used uninitialized"
    # warnings inside the standard library's <regex>.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# One static library per src/ folder: orrin_library(NAME SOURCES ...).
function(orrin_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  orrin_warnings(${name})
endfunction()
