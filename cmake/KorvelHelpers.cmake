# Helpers shared by every subsystem, test folder and benchmark.

# korvel_subsystem(<name> [DEPS <targets>...])
# Builds the static library korvel_<name> from every source file in the
# current folder (recursively). Each subsystem owns its folder, so new files
# are picked up without editing a shared list.
# EXCLUDE_DIRS names sub-folders that build libraries of their own.
# With KORVEL_UNITY (the default) the library is a unity build: its files are
# compiled KORVEL_UNITY_BATCH at a time, so a name defined at file scope
# (static or in an anonymous namespace) must not repeat within the library.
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
  if(KORVEL_CODE_ORDER)
    # A section per function, so the executable's link can place the code
    # the launch runs side by side (src/main/launch-order.txt).
    target_compile_options(korvel_${name} PRIVATE -ffunction-sections)
  endif()
  korvel_unity(korvel_${name})
endfunction()

# korvel_unity(<target>): a unity build of the target when KORVEL_UNITY is on.
# Files that include Xlib's headers, whose macros (None, Status, Bool, ...)
# break the Qt headers of the files after them, are compiled on their own.
function(korvel_unity target)
  if(NOT KORVEL_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                        UNITY_BUILD_BATCH_SIZE ${KORVEL_UNITY_BATCH})
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  foreach(_file ${_sources})
    if(_file MATCHES "\\.cpp$")
      get_filename_component(_path ${_file} ABSOLUTE BASE_DIR ${_dir})
      file(STRINGS ${_path} _x11 REGEX "^#include <X11/")
      if(_x11)
        set_source_files_properties(${_path} DIRECTORY ${_dir} PROPERTIES
                                    SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# korvel_add_test(<subsystem> <source>... [LIBS <targets>...] [XVFB] [KEYRING]
#                 [TIMEOUT <s>] [ENV <VAR=value>...] [NAME <target>])
# Compiles the test's sources as the object library <subsystem>_<first
# source's stem> (or NAME), which takes target_compile_definitions() and
# add_dependencies() like any target. The objects are linked into one
# GoogleTest executable per subsystem and kind of run (offscreen or XVFB,
# KEYRING, ENV, TIMEOUT), made once every test folder has been read
# (korvel_make_test_executables). Every case is registered with CTest,
# labelled with the subsystem, with its timeout. Each test process gets its
# own HOME and XDG folders (see tests/support/TestMain.cpp). Widget tests run
# on the offscreen platform; XVFB tests each on an X server of their own
# (they run in parallel like the others).
# The files of one executable share a program: helpers defined in a test file
# belong in an anonymous namespace, and TEST names must not repeat. With
# KORVEL_UNITY they also share compiles (_korvel_unity_test_objects): files
# that declare the same name at file scope are kept apart.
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
  # Source files go into the object library; headers (which may need moc)
  # into the executable, once.
  set(_units "")
  set(_headers "")
  foreach(_file ${_sources})
    get_filename_component(_path ${_file} ABSOLUTE)
    if(_path MATCHES "\\.(c|cc|cpp|cxx)$")
      list(APPEND _units ${_path})
    else()
      list(APPEND _headers ${_path})
    endif()
  endforeach()
  add_library(${_target} OBJECT ${_units})
  target_link_libraries(${_target} PUBLIC korvel_test_main ${ARG_LIBS})
  _korvel_automoc(${_target} ${_units})
  if(KORVEL_PCH)
    target_precompile_headers(${_target} REUSE_FROM korvel_test_pch)
  endif()

  # The executable this test joins, named after its kind of run.
  set(_exe ${subsystem}_tests)
  # Each test process runs under korvel-test-run (tests/support/TestRunner.cpp),
  # which ends whatever the test started with it, and ends a test that hangs
  # (printing its stacks) a little before CTest's timeout would.
  math(EXPR _deadline "${ARG_TIMEOUT} - 15")
  set(_launcher ${CMAKE_BINARY_DIR}/tests/korvel-test-run)
  # The environment goes through `env` in front of the test: CTest's
  # ENVIRONMENT property cannot carry a list through test discovery.
  set(_env env KORVEL_TEST=1 ${ARG_ENV})
  if(ARG_XVFB)
    string(APPEND _exe _xvfb)
    # An X server of the test's own, started and ended with it.
    list(APPEND _launcher --xvfb)
    list(APPEND _env KORVEL_TEST_XVFB=1)
  else()
    list(APPEND _env QT_QPA_PLATFORM=offscreen)
  endif()
  list(APPEND _launcher --deadline ${_deadline} -- ${_env})
  if(ARG_KEYRING)
    string(APPEND _exe _keyring)
    list(APPEND _launcher ${CMAKE_SOURCE_DIR}/tests/support/with-keyring.sh)
  endif()
  if(ARG_ENV)
    string(MD5 _env_id "${ARG_ENV}")
    string(SUBSTRING ${_env_id} 0 6 _env_id)
    string(APPEND _exe _env${_env_id})
  endif()
  if(NOT ARG_TIMEOUT EQUAL 120)
    string(APPEND _exe _${ARG_TIMEOUT}s)
  endif()

  get_property(_known GLOBAL PROPERTY KORVEL_TEST_EXECUTABLES)
  if(NOT _exe IN_LIST _known)
    set_property(GLOBAL APPEND PROPERTY KORVEL_TEST_EXECUTABLES ${_exe})
    set_property(GLOBAL PROPERTY KORVEL_TEST_${_exe}_LABEL ${subsystem})
    set_property(GLOBAL PROPERTY KORVEL_TEST_${_exe}_LAUNCHER ${_launcher})
    set_property(GLOBAL PROPERTY KORVEL_TEST_${_exe}_PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(NOT _known)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL korvel_make_test_executables)
  endif()
  set_property(GLOBAL APPEND PROPERTY KORVEL_TEST_${_exe}_OBJECTS ${_target})
  set_property(GLOBAL APPEND PROPERTY KORVEL_TEST_${_exe}_HEADERS ${_headers})
endfunction()

# AUTOMOC only for targets whose files declare Qt meta-objects: each
# Automatic MOC step costs a process even when there is nothing to do.
function(_korvel_automoc target)
  set(_moc OFF)
  foreach(_file ${ARGN})
    file(STRINGS ${_file} _hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
    if(_hits)
      set(_moc ON)
      break()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC ${_moc})
endfunction()

# Makes the test executables that korvel_add_test() collected (deferred to
# the end of the top-level CMakeLists.txt).
function(korvel_make_test_executables)
  include(GoogleTest) # in this scope: gtest_discover_tests() needs its variables
  get_property(_executables GLOBAL PROPERTY KORVEL_TEST_EXECUTABLES)
  foreach(_exe ${_executables})
    get_property(_label GLOBAL PROPERTY KORVEL_TEST_${_exe}_LABEL)
    get_property(_launcher GLOBAL PROPERTY KORVEL_TEST_${_exe}_LAUNCHER)
    get_property(_props GLOBAL PROPERTY KORVEL_TEST_${_exe}_PROPERTIES)
    get_property(_objects GLOBAL PROPERTY KORVEL_TEST_${_exe}_OBJECTS)
    get_property(_headers GLOBAL PROPERTY KORVEL_TEST_${_exe}_HEADERS)
    if(_headers)
      list(REMOVE_DUPLICATES _headers)
    endif()
    add_executable(${_exe} ${_headers})
    _korvel_unity_test_objects(${_exe} _objects ${_objects})
    target_link_libraries(${_exe} PRIVATE ${_objects})
    add_dependencies(${_exe} korvel-test-run)
    _korvel_automoc(${_exe} ${_headers})
    set_target_properties(${_exe} PROPERTIES
      LINKER_LANGUAGE CXX
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${_label}
      CROSSCOMPILING_EMULATOR "${_launcher}")
    gtest_discover_tests(${_exe}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${_label}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${_label} ${_props})
    korvel_test_target(${_label} ${_exe})
  endforeach()
endfunction()

# _korvel_unity_test_objects(<executable> <out var> <object libraries>...)
# With KORVEL_UNITY, the test files of one executable are compiled together,
# KORVEL_TEST_UNITY_BATCH at a time, in object libraries <executable>_files<N>
# (one per set of compile definitions, options and include folders): the
# headers, templates and inline code they share are compiled once per batch
# instead of once per file, which is most of a test file's compile time. A
# test's object library with dependencies of its own, or alone with its
# settings, keeps its files; the others stay as names only (left out of the
# build). <out var> gets the object libraries the executable links.
function(_korvel_unity_test_objects exe out)
  if(NOT KORVEL_UNITY)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(_kept "")
  set(_keys "")
  foreach(_obj ${ARGN})
    get_target_property(_deps ${_obj} MANUALLY_ADDED_DEPENDENCIES)
    if(_deps)
      list(REMOVE_ITEM _deps korvel_test_pch) # its precompiled header's
    endif()
    if(_deps)
      list(APPEND _kept ${_obj})
      continue()
    endif()
    set(_key "")
    foreach(_prop COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES)
      get_target_property(_value ${_obj} ${_prop})
      string(APPEND _key "${_prop}=${_value};")
    endforeach()
    string(MD5 _key "${_key}")
    list(APPEND _keys ${_key})
    set_property(GLOBAL APPEND PROPERTY _KORVEL_UNITY_${exe}_${_key} ${_obj})
  endforeach()
  if(_keys)
    list(REMOVE_DUPLICATES _keys)
  endif()
  set(_group 0)
  foreach(_key ${_keys})
    get_property(_members GLOBAL PROPERTY _KORVEL_UNITY_${exe}_${_key})
    list(LENGTH _members _count)
    if(_count LESS 2)
      list(APPEND _kept ${_members})
      continue()
    endif()
    set(_sources "")
    set(_libs "")
    foreach(_obj ${_members})
      get_target_property(_src ${_obj} SOURCES)
      get_target_property(_lib ${_obj} LINK_LIBRARIES)
      list(APPEND _sources ${_src})
      list(APPEND _libs ${_lib})
    endforeach()
    list(REMOVE_DUPLICATES _libs)
    list(GET _members 0 _first)
    set(_files ${exe}_files${_group})
    math(EXPR _group "${_group} + 1")
    add_library(${_files} OBJECT ${_sources})
    target_link_libraries(${_files} PUBLIC ${_libs})
    foreach(_prop COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES)
      get_target_property(_value ${_first} ${_prop})
      if(_value)
        set_target_properties(${_files} PROPERTIES ${_prop} "${_value}")
      else()
        set_target_properties(${_files} PROPERTIES ${_prop} "")
      endif()
    endforeach()
    _korvel_automoc(${_files} ${_sources})
    if(KORVEL_PCH)
      target_precompile_headers(${_files} REUSE_FROM korvel_test_pch)
    endif()
    korvel_unity(${_files})
    _korvel_unity_groups(${_files} ${_sources})
    set_target_properties(${_members} PROPERTIES EXCLUDE_FROM_ALL ON AUTOMOC OFF)
    list(APPEND _kept ${_files})
  endforeach()
  set(${out} ${_kept} PARENT_SCOPE)
endfunction()

# _korvel_file_scope_names(<out var> <file>)
# The names a test file declares at file scope (in its anonymous namespace or
# outside it), read from the lines that start in the first column: types,
# aliases, functions, variables and macros. Two test files that declare the
# same name cannot share a unity compile.
function(_korvel_file_scope_names out file)
  set(_id "[A-Za-z_][A-Za-z_0-9]*")
  file(STRINGS ${file} _lines REGEX "^[A-Za-z#]")
  set(_names "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^(TEST|TYPED_TEST|INSTANTIATE_|namespace|}|#include|#pragma)")
      continue()
    endif()
    if(_line MATCHES "^(struct|class|enum class|enum|union) (${_id})")
      list(APPEND _names ${CMAKE_MATCH_2})
    elseif(_line MATCHES "^using (${_id}) =")
      list(APPEND _names ${CMAKE_MATCH_1})
    elseif(_line MATCHES "^using [A-Za-z_0-9:]*::(${_id});")
      list(APPEND _names ${CMAKE_MATCH_1})
    elseif(_line MATCHES "^#define (${_id})")
      list(APPEND _names ${CMAKE_MATCH_1})
    elseif(_line MATCHES "^[A-Za-z_][A-Za-z_0-9:<>,*& ]* [*&]?(${_id})(\\(|\\[| =| {|{)")
      list(APPEND _names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(_names)
    list(REMOVE_DUPLICATES _names)
  endif()
  set(${out} ${_names} PARENT_SCOPE)
endfunction()

# _korvel_unity_groups(<target> <sources>...)
# Puts the target's files in unity groups of at most KORVEL_TEST_UNITY_BATCH,
# in order, a file joining the first group none of whose files declares a
# name it declares at file scope.
function(_korvel_unity_groups target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  get_target_property(_dir ${target} SOURCE_DIR)
  set(_groups 0)
  foreach(_file ${ARGN})
    if(NOT _file MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(_skip ${_file} DIRECTORY ${_dir} SKIP_UNITY_BUILD_INCLUSION)
    if(_skip)
      continue()
    endif()
    _korvel_file_scope_names(_names ${_file})
    set(_chosen "")
    set(_g 0)
    while(_g LESS _groups AND _chosen STREQUAL "")
      list(LENGTH _group_${_g}_files _size)
      set(_clash OFF)
      foreach(_name ${_names})
        if(_name IN_LIST _group_${_g}_names)
          set(_clash ON)
          break()
        endif()
      endforeach()
      if(NOT _clash AND _size LESS KORVEL_TEST_UNITY_BATCH)
        set(_chosen ${_g})
      else()
        math(EXPR _g "${_g} + 1")
      endif()
    endwhile()
    if(_chosen STREQUAL "")
      set(_chosen ${_groups})
      math(EXPR _groups "${_groups} + 1")
    endif()
    list(APPEND _group_${_chosen}_files ${_file})
    list(APPEND _group_${_chosen}_names ${_names})
    set_source_files_properties(${_file} DIRECTORY ${_dir} PROPERTIES
                                UNITY_GROUP ${target}_${_chosen})
  endforeach()
endfunction()

# korvel_test_target(<library> <executable>)
# Adds a test executable to tests_<library>, which builds every test
# executable of one library, fuzz drivers included (the sanitizer's CI subset
# builds only the libraries it runs).
function(korvel_test_target label exe)
  if(NOT TARGET tests_${label})
    add_custom_target(tests_${label})
  endif()
  add_dependencies(tests_${label} ${exe})
endfunction()

# korvel_soname(<variable> <library file>): the name the dynamic loader
# knows the shared library <library file> by (its SONAME, "libgif.so.7"),
# for a library the program loads on first use instead of linking it.
function(korvel_soname variable file)
  get_filename_component(_real "${file}" REALPATH)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${_real}" OUTPUT_VARIABLE _out
                  RESULT_VARIABLE _rc ERROR_QUIET)
  if(NOT _rc EQUAL 0 OR NOT _out MATCHES "SONAME +([^ \r\n]+)")
    message(FATAL_ERROR "Cannot read the SONAME of ${file}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
