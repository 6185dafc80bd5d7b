# vix_subsystem(<name> DIRS <folders...> DEPS <libraries...> TESTS <test folder>
#               [TEST_DEPS <libraries...>] [EXCLUDE <folders...>])
#
# Builds the static library <name> from every .cpp/.c below DIRS (recursively)
# and, when the test folder holds sources, the GoogleTest program <name>_tests.
# Sources below an EXCLUDE folder belong to another library and are left out.
# Engine libraries are linked whole (static class objects, loaders and devices
# register themselves from static initialisers and must not be dropped by the
# linker), so every dependency on another engine library goes through
# vix_link_whole.
set_property(GLOBAL PROPERTY VIX_LIBRARIES "")

function(vix_link_whole target scope)
  foreach(dep ${ARGN})
    get_property(libs GLOBAL PROPERTY VIX_LIBRARIES)
    if(dep IN_LIST libs)
      get_target_property(type ${dep} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
      else()
        target_link_libraries(${target} ${scope} ${dep})
      endif()
    else()
      target_link_libraries(${target} ${scope} ${dep})
    endif()
  endforeach()
endfunction()

function(vix_subsystem name)
  cmake_parse_arguments(A "" "TESTS" "DIRS;DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
  set(srcs)
  foreach(dir ${A_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND srcs ${found})
  endforeach()
  foreach(dir ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/src)
  set_property(GLOBAL APPEND PROPERTY VIX_LIBRARIES ${name})
  vix_link_whole(${name} ${scope} ${A_DEPS})

  if(A_TESTS)
    file(GLOB_RECURSE tsrcs CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${A_TESTS}/*.cpp)
    if(tsrcs)
      add_executable(${name}_tests ${tsrcs})
      target_include_directories(${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      vix_link_whole(${name}_tests PRIVATE ${name})
      target_link_libraries(${name}_tests PRIVATE GTest::gtest GTest::gmock ${A_TEST_DEPS})
      # A test folder may bring its own main.cpp (to set up the engine first).
      if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${A_TESTS}/main.cpp)
        target_link_libraries(${name}_tests PRIVATE GTest::gtest_main)
      endif()
      target_compile_definitions(${name}_tests PRIVATE
        VIX_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
      gtest_discover_tests(${name}_tests
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen"
                   ENVIRONMENT_MODIFICATION "SDL_AUDIODRIVER=set:dummy")
    endif()
  endif()
endfunction()
