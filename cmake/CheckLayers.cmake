# Checks that no source includes a header of a higher layer, and that the layers without Qt
# include no Qt header. Run as a test: cmake -DSOURCE_DIR=<project> -P CheckLayers.cmake
#
# Layers, bottom to top (a file may include its own layer and the ones below):
#   core/  <  app/Platform/  <  app/System/  <  app/Guards/  <  app/Model/  <  app/UI/  <  app/
# app/Platform/linux/qt/ is the platform layer's part through Qt; core/, app/System/ and the rest
# of app/Platform/ have no Qt.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(layer_names core Platform System Guards Model UI Application)

# The layer of a path relative to the project, as an index into layer_names; -1 outside them.
function(layer_of path out)
  if(path MATCHES "^core/")
    set(${out} 0 PARENT_SCOPE)
  elseif(path MATCHES "^app/Platform/")
    set(${out} 1 PARENT_SCOPE)
  elseif(path MATCHES "^app/System/")
    set(${out} 2 PARENT_SCOPE)
  elseif(path MATCHES "^app/Guards/")
    set(${out} 3 PARENT_SCOPE)
  elseif(path MATCHES "^app/Model/")
    set(${out} 4 PARENT_SCOPE)
  elseif(path MATCHES "^app/UI/")
    set(${out} 5 PARENT_SCOPE)
  elseif(path MATCHES "^app/[^/]+$")
    set(${out} 6 PARENT_SCOPE)
  else()
    set(${out} -1 PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/core/*.hpp ${SOURCE_DIR}/core/*.cpp ${SOURCE_DIR}/core/*.in
  ${SOURCE_DIR}/app/*.hpp ${SOURCE_DIR}/app/*.cpp)

set(problems "")
foreach(source IN LISTS sources)
  layer_of(${source} own)
  if(own EQUAL -1)
    continue()
  endif()
  set(qt_free FALSE)
  if(own EQUAL 0 OR own EQUAL 2 OR (own EQUAL 1 AND NOT source MATCHES "^app/Platform/linux/qt/"))
    set(qt_free TRUE)
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(target ${CMAKE_MATCH_1})
      layer_of(${target} theirs)
      if(theirs GREATER own)
        list(GET layer_names ${own} own_name)
        list(GET layer_names ${theirs} their_name)
        list(APPEND problems "${source} (${own_name}) includes ${target} (${their_name}, a higher layer)")
      endif()
    elseif(qt_free AND line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]*(/[A-Za-z]+)?)>")
      list(APPEND problems "${source} has no Qt but includes <${CMAKE_MATCH_1}>")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Includes that break the layers:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files follow the layers")
