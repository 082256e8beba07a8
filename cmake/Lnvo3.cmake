# Shared build settings of every target of the project.

find_program(LNVO3_CCACHE ccache)
if(LNVO3_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${LNVO3_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${LNVO3_CCACHE}")
endif()

# lld links the many test programs several times faster than the default linker.
find_program(LNVO3_LLD ld.lld)
option(LNVO3_USE_LLD "Link with lld when it is installed" ON)
if(LNVO3_USE_LLD AND LNVO3_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(LNVO3_ASAN AND LNVO3_TSAN)
  message(FATAL_ERROR "LNVO3_ASAN and LNVO3_TSAN exclude each other")
endif()
if(LNVO3_ASAN)
  # UBSan's float-to-int overflow check (a qRound past int) is not part of
  # "undefined" in GCC. Its dynamic-type check is left out: it alone costs
  # about a seventh of the sanitized build.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize=vptr
    -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize=vptr)
  find_file(LNVO3_MESA_DRIVER swrast_dri.so PATHS /usr/lib/x86_64-linux-gnu/dri NO_DEFAULT_PATH)
endif()
if(LNVO3_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Common compile settings; every target links it.
add_library(lnvo3_common INTERFACE)
target_compile_options(lnvo3_common INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_compile_definitions(lnvo3_common INTERFACE
  ORVANE_NAMESPACE=OrvaneUtils
  QT_NO_FOREACH
  QT_DISABLE_DEPRECATED_BEFORE=0x050F00)

set(LNVO3_TEST_RUNNER "${CMAKE_CURRENT_LIST_DIR}/run-test.sh")

# lnvo3_qt_target(<target> [TEST]): settings of a target built on Qt. Test
# programs are compiled without optimisation: their own code is a third of the
# build and runs little, while the code under test keeps the build's flags.
# Qt Core and Qt Test are half the compile time of a test file; the test
# programs may precompile them too (CI does; turning it on in a tree compiles
# every test file again).
option(LNVO3_TEST_PCH_QTTEST "Precompile Qt Core and Qt Test for the test programs" OFF)

function(lnvo3_qt_target target)
  cmake_parse_arguments(Q "TEST" "" "" ${ARGN})
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON AUTOUIC ON)
  target_link_libraries(${target} PRIVATE lnvo3_common)
  set(pch lnvo3_qt_pch)
  set(header "${PROJECT_SOURCE_DIR}/cmake/qt_pch.h")
  set(pchLibs Qt5::Core Qt5::Gui Qt5::Widgets)
  if(Q_TEST)
    target_compile_options(${target} PRIVATE -O0)
    if(LNVO3_ASAN)
      # For the same reason, UBSan checks the code under test, not the test
      # programs' own (AddressSanitizer keeps watching both).
      target_compile_options(${target} PRIVATE -fno-sanitize=undefined,float-cast-overflow)
    endif()
    set(pch lnvo3_qt_test_pch)
    if(LNVO3_TEST_PCH_QTTEST)
      set(header "${PROJECT_SOURCE_DIR}/cmake/qt_test_pch.h")
      list(APPEND pchLibs Qt5::Test)
    endif()
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # clang refuses a precompiled header built with other visibility flags
    # than the target's, and our libraries hide their symbols: one per target.
    target_precompile_headers(${target} PRIVATE "${header}")
  else()
    if(NOT TARGET ${pch})
      # One precompiled header shared by every Qt target of its kind.
      add_library(${pch} STATIC "${PROJECT_SOURCE_DIR}/cmake/pch.cpp")
      target_link_libraries(${pch} PRIVATE lnvo3_common ${pchLibs})
      target_precompile_headers(${pch} PRIVATE "${header}")
      if(Q_TEST)
        target_compile_options(${pch} PRIVATE -O0)
        if(LNVO3_ASAN)
          target_compile_options(${pch} PRIVATE -fno-sanitize=undefined,float-cast-overflow)
        endif()
      endif()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${pch})
  endif()
  target_link_libraries(${target} PRIVATE Qt5::Core Qt5::Gui Qt5::Widgets)
endfunction()

# lnvo3_add_test(<name> SOURCES ... LIBS ... [XVFB] [LABELS ...] [TIMEOUT s])
# A test executable run under CTest with a fresh HOME and XDG folders, headless.
function(lnvo3_add_test name)
  cmake_parse_arguments(T "XVFB;QT;GTEST" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GTEST)
    find_package(GTest REQUIRED)
    target_link_libraries(${name} PRIVATE lnvo3_common GTest::gtest GTest::gtest_main ${T_LIBS})
  else()
    lnvo3_qt_target(${name} TEST)
    target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  set(mode offscreen)
  if(T_XVFB)
    set(mode xvfb)
  endif()
  lnvo3_test_entry(${name} ${name} ${mode} "${T_TIMEOUT}" "${T_LABELS}")
endfunction()

# lnvo3_test_entry(<name> <target> <mode> <timeout> <labels> [args...]): the
# CTest entry <name> that runs the test program <target> with the given
# arguments; lnvo3_test_target() then names <target> for <name>.
function(lnvo3_test_entry name target mode timeout labels)
  add_test(NAME ${name} COMMAND "${LNVO3_TEST_RUNNER}" ${mode} $<TARGET_FILE:${target}> ${ARGN})
  set_property(GLOBAL PROPERTY LNVO3_TEST_TARGET_${name} ${target})
  if(NOT timeout)
    set(timeout 300)
  endif()
  if(LNVO3_ASAN)
    # The sanitized programs run at about half speed.
    math(EXPR timeout "${timeout} * 2")
  endif()
  # Qt Test ends a function after five minutes of its own; on a loaded
  # machine a data-driven function whose rows start second programs takes
  # longer, and the test's own limit is the one that counts.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout}
    ENVIRONMENT "LNVO3_BUILD_DIR=${CMAKE_BINARY_DIR};LNVO3_SOURCE_DIR=${PROJECT_SOURCE_DIR};QTEST_FUNCTION_TIMEOUT=${timeout}000")
  if(LNVO3_ASAN)
    # Any finding ends the program (and the saver it starts) with its own
    # code, leaks included; cmake/lsan.supp names the libraries' own.
    set(asanOptions "detect_leaks=1:halt_on_error=1:exitcode=67")
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=${asanOptions}"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0:exitcode=68"
      "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
    if(mode STREQUAL "xvfb" AND LNVO3_MESA_DRIVER)
      # Mesa unloads its GL driver before the leak check, and what the
      # driver's globals hold then looks leaked: it stays loaded.
      set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
        "LD_PRELOAD=${LNVO3_MESA_DRIVER}"
        "ASAN_OPTIONS=${asanOptions}:verify_asan_link_order=0")
    endif()
  endif()
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# lnvo3_test_target(<var> <test>): the program target that runs the CTest
# entry <test> (a folded program runs several).
function(lnvo3_test_target var test)
  get_property(target GLOBAL PROPERTY LNVO3_TEST_TARGET_${test})
  set(${var} "${target}" PARENT_SCOPE)
endfunction()

option(LNVO3_FOLD_TESTS "Build the test files of a FOLD module as one program" ON)

# lnvo3_add_qt_tests(<prefix> [FOLD] LIBS ...): one Qt Test executable per
# tests/tst_*.cpp of the calling folder, each a CTest entry <prefix>_<name>; a
# test file may list extra sources in a sibling tst_<name>.sources file (one
# per line, relative to tests/). With FOLD (and LNVO3_FOLD_TESTS) the files
# form one program, <prefix>_tests, whose first argument names the test to
# run; the CTest entries keep their names. Folded files must keep their
# classes and functions apart: one outside an anonymous namespace may clash.
function(lnvo3_add_qt_tests prefix)
  cmake_parse_arguments(T "XVFB;FOLD" "" "LIBS;LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/tst_*.cpp")
  if(T_FOLD AND LNVO3_FOLD_TESTS AND tests)
    lnvo3_folded_qt_tests(${prefix} "${T_XVFB}" "${tests}" "${T_LIBS}" "${T_LABELS}")
    return()
  endif()
  foreach(src IN LISTS tests)
    get_filename_component(base "${src}" NAME_WE)
    string(REPLACE "tst_" "" short "${base}")
    set(extra)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests/${base}.sources")
      file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/tests/${base}.sources" lines)
      foreach(l IN LISTS lines)
        list(APPEND extra "${CMAKE_CURRENT_SOURCE_DIR}/tests/${l}")
      endforeach()
    endif()
    set(flags)
    if(T_XVFB)
      set(flags XVFB)
    endif()
    lnvo3_add_test(${prefix}_${short} ${flags} SOURCES "${src}" ${extra} LIBS ${T_LIBS} LABELS ${T_LABELS})
  endforeach()
endfunction()

# The folded program of lnvo3_add_qt_tests. Each file is compiled through a
# generated one that renames its main() and then includes it (so the shared
# precompiled header stays usable), and has its moc run here, as AUTOMOC sees
# only the generated file; cmake/folded_test_main.cpp calls the main() that the
# first argument names.
function(lnvo3_folded_qt_tests prefix xvfb tests libs labels)
  set(target ${prefix}_tests)
  set(gen "${CMAKE_CURRENT_BINARY_DIR}/${target}_fold")
  set(sources "${PROJECT_SOURCE_DIR}/cmake/folded_test_main.cpp")
  set(mocs)
  set(table "")
  set(names)
  foreach(src IN LISTS tests)
    get_filename_component(base "${src}" NAME_WE)
    string(REPLACE "tst_" "" short "${base}")
    list(APPEND names ${short})
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests/${base}.sources")
      file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/tests/${base}.sources" lines)
      foreach(l IN LISTS lines)
        list(APPEND sources "${CMAKE_CURRENT_SOURCE_DIR}/tests/${l}")
      endforeach()
    endif()
    file(CONFIGURE OUTPUT "${gen}/${base}.cpp" CONTENT
      "// Generated: ${base}.cpp with its main() renamed for ${target}.\n#define main lnvo3_test_main_${short}\n#include \"${src}\"\n")
    list(APPEND sources "${gen}/${base}.cpp")
    list(APPEND mocs "${src}" "${gen}/${base}.moc")
    string(APPEND table "LNVO3_FOLDED(${short})\n")
  endforeach()
  file(CONFIGURE OUTPUT "${gen}/folded_tests.h" CONTENT "${table}")
  list(REMOVE_DUPLICATES sources)
  add_executable(${target} ${sources})
  lnvo3_qt_target(${target} TEST)
  target_include_directories(${target} PRIVATE "${gen}")
  target_link_libraries(${target} PRIVATE Qt5::Test ${libs})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The included file counts as a header, whose anonymous types would leak.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  while(mocs)
    list(POP_FRONT mocs src moc)
    qt5_generate_moc("${src}" "${moc}" TARGET ${target})
    target_sources(${target} PRIVATE "${moc}")
    set_source_files_properties("${moc}" PROPERTIES HEADER_FILE_ONLY ON SKIP_AUTOMOC ON)
  endwhile()
  set_source_files_properties("${PROJECT_SOURCE_DIR}/cmake/folded_test_main.cpp" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  set(mode offscreen)
  if(xvfb)
    set(mode xvfb)
  endif()
  foreach(short IN LISTS names)
    lnvo3_test_entry(${prefix}_${short} ${target} ${mode} "" "${labels}" ${short})
    # Building a test by its own name still works.
    add_custom_target(${prefix}_${short})
    add_dependencies(${prefix}_${short} ${target})
  endforeach()
endfunction()

# Also runs the given tests under ThreadSanitizer (build with -DLNVO3_TSAN=ON,
# then ctest -L tsan). Debian's Qt is not built for TSan: its own internals
# are suppressed.
function(lnvo3_label_tsan)
  foreach(t ${ARGN})
    if(TEST ${t})
      set_property(TEST ${t} APPEND PROPERTY LABELS tsan)
      set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT
        "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp halt_on_error=0 exitcode=66 report_signal_unsafe=0 history_size=7")
    endif()
  endforeach()
endfunction()

# lnvo3_module(<target> [XVFB] [FOLD] [DIRS subdir...] LIBS ... [TEST_LIBS ...]):
# a static library of the calling folder's sources (and of the given
# subfolders'), with its headers public, and one Qt Test executable per
# tests/tst_*.cpp linked to it.
function(lnvo3_module target)
  cmake_parse_arguments(M "XVFB;FOLD" "" "DIRS;LIBS;TEST_LIBS" ${ARGN})
  set(globs)
  set(includes "${CMAKE_CURRENT_SOURCE_DIR}")
  foreach(d "" ${M_DIRS})
    set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
    if(d)
      set(dir "${dir}/${d}")
      list(APPEND includes "${dir}")
    endif()
    list(APPEND globs "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.ui" "${dir}/*.qrc")
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  lnvo3_qt_target(${target})
  target_include_directories(${target} PUBLIC ${includes})
  target_link_libraries(${target} PUBLIC ${M_LIBS})
  if(LNVO3_BUILD_TESTS)
    set(flags)
    if(M_XVFB)
      set(flags XVFB)
    endif()
    if(M_FOLD)
      list(APPEND flags FOLD)
    endif()
    lnvo3_add_qt_tests(${target} ${flags} LIBS ${target} ${M_TEST_LIBS})
  endif()
endfunction()

# lnvo3_leak_check_at_app_end(): in a sanitized tree, gives every Qt program
# cmake/leak_check.cpp. Called once, after every target is defined.
function(lnvo3_leak_check_at_app_end)
  set(dirs "${PROJECT_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      get_target_property(libs ${t} LINK_LIBRARIES)
      if(type STREQUAL "EXECUTABLE" AND "Qt5::Core" IN_LIST libs)
        target_sources(${t} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/leak_check.cpp")
      endif()
    endforeach()
  endwhile()
endfunction()
