# Helpers shared by every target of the project.

# Our own code builds with warnings as errors; third-party headers are included as system headers.
function(orrin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                         -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wconversion
                         -Wno-sign-conversion -Werror)
endfunction()

# One static library per src/ folder: orrin_library(NAME SOURCES ...).
function(orrin_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  orrin_warnings(${name})
endfunction()
