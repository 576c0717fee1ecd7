# The layers as the compiler sees them.
#
# The layer table of the README (the same table tests/layers/check_includes.py reads) names each
# folder of src/ and the folders it stands on. For every folder this file builds an include root in
# the build folder, include-roots/<folder with / as ->/, holding a link to every header of that
# folder and of the folders below it, at the header's path under src/. A target of a layer compiles
# against its layer's root instead of src/, so an include that runs up or sideways names a file the
# compiler cannot find. The links point at the headers themselves (a folder link would show a
# higher layer nested inside a lower one, such as kit/gtk inside kit), so the roots are made again
# whenever a header is added or removed (the glob below reruns CMake) or the table changes.
#
# A layer library gives its root to its dependents as well as to itself: usage requirements travel
# only up the links, to targets that stand on it. orrin_check_layer_links() makes sure no layer
# library links a library of a layer it does not stand on, since that link would carry the higher
# root down. Programs that are no layer (tests, tools, benchmarks, fuzz targets) see the layers of
# what they link, and orrin_layer_includes() names a layer for those that compile a layer's sources
# without linking its library.

set(ORRIN_LAYER_TABLE "${PROJECT_SOURCE_DIR}/README.md")
set(ORRIN_INCLUDE_ROOTS "${PROJECT_BINARY_DIR}/include-roots")

# Reads the rows between the README's "layer table" comments into ORRIN_LAYERS (the folders) and
# ORRIN_LAYER_ROW_<folder> (the folders of its row).
function(orrin_read_layer_table)
  file(STRINGS "${ORRIN_LAYER_TABLE}" lines REGEX "^(<!-- layer table|<!-- end of layer table -->|\\| `)")
  set(inside FALSE)
  set(layers "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^<!-- layer table")
      set(inside TRUE)
    elseif(line MATCHES "^<!-- end of layer table -->")
      set(inside FALSE)
    elseif(inside AND line MATCHES "^\\| *`([a-z/]+)` *\\|(.*)\\| *$")
      set(folder "${CMAKE_MATCH_1}")
      string(REGEX MATCHALL "`[a-z/]+`" row "${CMAKE_MATCH_2}")
      string(REPLACE "`" "" row "${row}")
      list(APPEND layers "${folder}")
      set(ORRIN_LAYER_ROW_${folder} "${row}" PARENT_SCOPE)
    endif()
  endforeach()
  if(NOT layers)
    message(FATAL_ERROR "${ORRIN_LAYER_TABLE}: no layer table between '<!-- layer table' and '<!-- end of layer table -->'")
  endif()
  set(ORRIN_LAYERS "${layers}" PARENT_SCOPE)
endfunction()

# ORRIN_LAYER_SEES_<folder>: the folder itself and every folder below it, through the rows.
function(orrin_resolve_layers)
  foreach(folder IN LISTS ORRIN_LAYERS)
    set(seen "${folder}")
    set(todo "${ORRIN_LAYER_ROW_${folder}}")
    while(todo)
      list(POP_FRONT todo name)
      if(NOT name IN_LIST ORRIN_LAYERS)
        message(FATAL_ERROR "${ORRIN_LAYER_TABLE}: the row of ${folder} names ${name}, which has no row")
      endif()
      if(name STREQUAL folder)
        message(FATAL_ERROR "${ORRIN_LAYER_TABLE}: the layer table has a cycle through ${folder}")
      endif()
      if(NOT name IN_LIST seen)
        list(APPEND seen "${name}")
        list(APPEND todo ${ORRIN_LAYER_ROW_${name}})
      endif()
    endwhile()
    set(ORRIN_LAYER_SEES_${folder} "${seen}" PARENT_SCOPE)
  endforeach()
endfunction()

# The layer a path under src/ belongs to: the longest folder of the table it lies in, or "".
function(orrin_layer_of path out)
  set(best "")
  set(best_length 0)
  foreach(folder IN LISTS ORRIN_LAYERS)
    string(FIND "${path}/" "${folder}/" position)
    string(LENGTH "${folder}" length)
    if(position EQUAL 0 AND length GREATER best_length)
      set(best "${folder}")
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

function(orrin_layer_root layer out)
  string(REPLACE "/" "-" name "${layer}")
  set(${out} "${ORRIN_INCLUDE_ROOTS}/${name}" PARENT_SCOPE)
endfunction()

# Makes every layer's root afresh from the headers under src/.
function(orrin_make_include_roots)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}/src"
       "${PROJECT_SOURCE_DIR}/src/*.h")
  foreach(header IN LISTS headers)
    get_filename_component(folder "${header}" DIRECTORY)
    orrin_layer_of("${folder}" layer)
    list(APPEND headers_of_${layer} "${header}")
  endforeach()
  file(REMOVE_RECURSE "${ORRIN_INCLUDE_ROOTS}")
  foreach(layer IN LISTS ORRIN_LAYERS)
    orrin_layer_root("${layer}" root)
    file(MAKE_DIRECTORY "${root}")
    foreach(seen IN LISTS ORRIN_LAYER_SEES_${layer})
      foreach(header IN LISTS headers_of_${seen})
        get_filename_component(folder "${root}/${header}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${header}" "${root}/${header}" SYMBOLIC)
      endforeach()
    endforeach()
  endforeach()
endfunction()

set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ORRIN_LAYER_TABLE}")
orrin_read_layer_table()
orrin_resolve_layers()
orrin_make_include_roots()

# orrin_layer_includes(TARGET SCOPE LAYER): TARGET compiles against LAYER's root and the boundary
# header's folder. A layer library uses PUBLIC and records its layer for orrin_check_layer_links().
function(orrin_layer_includes target scope layer)
  if(NOT layer IN_LIST ORRIN_LAYERS)
    message(FATAL_ERROR "${target}: ${layer} has no row in the layer table of ${ORRIN_LAYER_TABLE}")
  endif()
  orrin_layer_root("${layer}" root)
  target_include_directories(${target} ${scope} "${root}" "${PROJECT_SOURCE_DIR}/include")
  if(scope STREQUAL "PUBLIC")
    set_property(TARGET ${target} PROPERTY ORRIN_LAYER "${layer}")
    set_property(GLOBAL APPEND PROPERTY ORRIN_LAYER_TARGETS ${target})
  endif()
endfunction()

# The layer of a target defined in CMAKE_CURRENT_SOURCE_DIR, or "" outside src/.
function(orrin_current_layer out)
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(folder MATCHES "^\\.\\.")
    set(${out} "" PARENT_SCOPE)
  else()
    orrin_layer_of("${folder}" layer)
    set(${out} "${layer}" PARENT_SCOPE)
  endif()
endfunction()

# The layer libraries a link item brings, looking through targets of no layer (orrin_ui).
function(orrin_linked_layer_targets item out)
  set(found "")
  if(TARGET "${item}")
    get_target_property(layer "${item}" ORRIN_LAYER)
    if(layer)
      set(found "${item}")
    else()
      get_target_property(imported "${item}" IMPORTED)
      get_target_property(links "${item}" INTERFACE_LINK_LIBRARIES)
      if(NOT imported AND links)
        foreach(link IN LISTS links)
          orrin_linked_layer_targets("${link}" more)
          list(APPEND found ${more})
        endforeach()
      endif()
    endif()
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Fails the configuration when a layer library links one of a layer it does not stand on.
function(orrin_check_layer_links)
  get_property(targets GLOBAL PROPERTY ORRIN_LAYER_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(layer ${target} ORRIN_LAYER)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      orrin_linked_layer_targets("${link}" linked)
      foreach(other IN LISTS linked)
        get_target_property(other_layer ${other} ORRIN_LAYER)
        if(NOT other_layer IN_LIST ORRIN_LAYER_SEES_${layer})
          set(may ${ORRIN_LAYER_SEES_${layer}})
          list(SORT may)
          list(JOIN may ", " may)
          message(FATAL_ERROR "${target} (layer ${layer}) links ${other} (layer ${other_layer}), "
                  "but ${layer} stands only on: ${may}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL orrin_check_layer_links)
