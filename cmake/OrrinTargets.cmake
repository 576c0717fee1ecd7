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
  if(ORRIN_SANITIZER AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The sanitizers change GCC's flow analysis enough to raise false "may be used uninitialized"
    # warnings inside the standard library's <regex>. The ThreadSanitizer build optimises at -O1,
    # where GCC follows value ranges less far than at -O2 and warns that an snprintf of a byte
    # into a three-character buffer "may be truncated"; the normal build keeps that check.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized -Wno-format-truncation)
  endif()
endfunction()

# One static library per src/ folder: orrin_library(NAME SOURCES ...). A library under src/ sees
# its own layer and those below it (OrrinLayers.cmake); one outside src/ sees what it links.
function(orrin_library name)
  add_library(${name} STATIC ${ARGN})
  orrin_current_layer(layer)
  if(layer)
    orrin_layer_includes(${name} PUBLIC ${layer})
  else()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/include)
  endif()
  orrin_warnings(${name})
endfunction()
