# One static library per source folder: every .cpp of the folder and of its family sub-folders (but
# main.cpp) goes in.
function(quarn_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A folder whose subsystem is not built yet: nothing to compile, but others may already link it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test executable per *_test.cpp file of a tests/ folder and its family sub-folders, each test
# labelled with the folder's name. The fixtures several families share sit at the folder's root.
# Every test program starts through tests/support's main: offscreen Qt and private XDG folders.
function(quarn_add_tests label)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(source ${test_sources})
    get_filename_component(stem ${source} NAME_WE)
    set(target ${label}_${stem})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE quarn_testsupport ${ARG_DEPS})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    # A parameter's printed value may hold addresses that change with every link: the names are the
    # test program's own (an index, or the name the suite gives its case), so a failed test can be run
    # again by its name.
    gtest_discover_tests(${target}
      NO_PRETTY_VALUES
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label} TIMEOUT 120
      TEST_PREFIX "${label}.")
  endforeach()
endfunction()

# Benchmarks: one executable per *_bench.cpp, built by the normal build, run by hand.
function(quarn_add_benchmarks)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  foreach(source ${bench_sources})
    get_filename_component(stem ${source} NAME_WE)
    add_executable(${stem} ${source})
    target_link_libraries(${stem} PRIVATE benchmark::benchmark ${ARG_DEPS})
  endforeach()
endfunction()

# A program that runs during the build (the font and picture generators) is built without the
# sanitizers: it links only system libraries, whose own threads a sanitizer would report and so fail the
# build, and it is no part of what the sanitized tests check.
function(quarn_build_time_tool target)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${property})
    if(options)
      list(REMOVE_ITEM options ${QUARN_SANITIZER_COMPILE_OPTIONS} ${QUARN_SANITIZER_LINK_OPTIONS})
      set_target_properties(${target} PROPERTIES ${property} "${options}")
    endif()
  endforeach()
endfunction()
