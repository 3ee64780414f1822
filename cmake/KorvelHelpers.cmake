# Helpers shared by every subsystem, test folder and benchmark.

# korvel_subsystem(<name> [DEPS <targets>...])
# Builds the static library korvel_<name> from every source file in the
# current folder (recursively). Each subsystem owns its folder, so new files
# are picked up without editing a shared list.
# EXCLUDE_DIRS names sub-folders that build libraries of their own.
function(korvel_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE_DIRS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(_dir ${ARG_EXCLUDE_DIRS})
    list(FILTER _sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/")
  endforeach()
  if(NOT _sources)
    set(_sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(korvel_${name} STATIC ${_sources})
  add_library(Korvel::${name} ALIAS korvel_${name})
  target_include_directories(korvel_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(korvel_${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets ${ARG_DEPS})
  # A precompiled header pays off only for libraries with many files.
  list(FILTER _sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH _sources _count)
  if(KORVEL_PCH AND _count GREATER_EQUAL 8)
    target_precompile_headers(korvel_${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
  endif()
endfunction()

# korvel_add_test(<subsystem> <source>... [LIBS <targets>...] [XVFB] [KEYRING]
#                 [TIMEOUT <s>] [ENV <VAR=value>...])
# One GoogleTest executable per call, registered with CTest, every case
# discovered and labelled with the subsystem. Each test process gets its own
# HOME and XDG folders (see tests/support/TestMain.cpp). Widget tests run on
# the offscreen platform; XVFB tests run against the shared Xvfb fixture.
function(korvel_add_test subsystem)
  cmake_parse_arguments(ARG "XVFB;KEYRING" "TIMEOUT;NAME" "LIBS;ENV" ${ARGN})
  set(_sources ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_NAME)
    set(_target ${ARG_NAME})
  else()
    list(GET _sources 0 _first)
    get_filename_component(_stem ${_first} NAME_WE)
    set(_target ${subsystem}_${_stem})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${_target} ${_sources})
  target_link_libraries(${_target} PRIVATE korvel_test_main ${ARG_LIBS})
  # The environment goes through `env` in front of the test: CTest's
  # ENVIRONMENT property cannot carry a list through test discovery.
  set(_launcher env KORVEL_TEST=1 ${ARG_ENV})
  set(_props "")
  if(ARG_XVFB)
    list(APPEND _launcher KORVEL_TEST_XVFB=1
         ${CMAKE_SOURCE_DIR}/tests/support/with-xvfb.sh ${CMAKE_BINARY_DIR}/xvfb.display)
    # One shared server, one pointer and keyboard: display tests run one at
    # a time (they may still run beside offscreen tests).
    set(_props FIXTURES_REQUIRED xvfb RESOURCE_LOCK xdisplay)
  else()
    list(APPEND _launcher QT_QPA_PLATFORM=offscreen)
  endif()
  if(ARG_KEYRING)
    list(APPEND _launcher ${CMAKE_SOURCE_DIR}/tests/support/with-keyring.sh)
  endif()
  set_target_properties(${_target} PROPERTIES CROSSCOMPILING_EMULATOR "${_launcher}")
  gtest_discover_tests(${_target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${subsystem} TIMEOUT ${ARG_TIMEOUT} ${_props})
endfunction()
