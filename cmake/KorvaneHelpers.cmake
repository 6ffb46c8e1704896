# One test executable per test source file, so suites build and run in parallel.
# korvane_add_tests(<glob-dir> LIBS <libs...>)
function(korvane_add_tests dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*Tests.cpp)
  foreach(src IN LISTS sources)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
      KORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KORVANE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
      KORVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
  endforeach()
endfunction()

# An empty program that links the whole of <library> with only what the library itself links:
# a source in it that uses a higher layer (or anything it does not link) fails this link.
# korvane_link_check(<library>)
function(korvane_link_check library)
  set(main ${PROJECT_BINARY_DIR}/link-check/main.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
  add_executable(${library}LinkCheck ${main})
  target_link_libraries(${library}LinkCheck PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
endfunction()
