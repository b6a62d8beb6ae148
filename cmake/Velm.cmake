# One static library per folder: every .cpp of the folder except tests
# (*_test.cpp), fuzz targets (*_fuzz.cpp) and command-line tools (*_main.cpp).
# Sub-folders are not included: a subsystem's windows in its ui/ folder are
# a library of their own (velm_<name>_ui, from ui/CMakeLists.txt) that links
# the rules, never the other way round.
# Tests beside the sources become one gtest binary per library.
#
#   velm_library(NAME <name> [GUI] [DEPS ...] [TEST_DEPS ...] [TEST_PROPERTIES ...])
#
# TEST_PROPERTIES: more ctest properties of the library's tests (a server
# fixture: FIXTURES_REQUIRED smtp_server).
#
# GUI: the library needs Qt Widgets; skipped when VELM_GUI is off, and its
# tests run under a QApplication (offscreen). A library without GUI may not
# depend on Qt's widget modules or on a GUI library: configuring stops.
# The tests of the libraries in VELM_SANITIZED carry the ctest label
# `sanitized` and their binaries join target `velm_sanitized` with the fuzz
# targets: the sanitizer build makes and runs just those.
# What the sanitizer build runs: the tests of the table engine and of every
# reader of what comes from outside (tables, settings, mails, request lines,
# spreadsheets, schedules). The layers above them are rules over the same
# calls, tested in the full build.
set(VELM_SANITIZED platform xbase net schema shell_core rezuzezov exchange planning)

# Adds a target to what the sanitizer build makes (target velm_sanitized).
function(velm_sanitized target)
  if(NOT TARGET velm_sanitized)
    add_custom_target(velm_sanitized)
  endif()
  add_dependencies(velm_sanitized ${target})
endfunction()

function(velm_library)
  cmake_parse_arguments(A "GUI;SHARED" "NAME" "DEPS;TEST_DEPS;TEST_PROPERTIES" ${ARGN})
  if(A_GUI AND NOT VELM_GUI)
    return()
  endif()
  set(target velm_${A_NAME})
  if(NOT A_GUI)
    foreach(dep ${A_DEPS})
      set(gui_dep OFF)
      if(dep MATCHES "^Qt6::(Gui|Widgets|PrintSupport)$")
        set(gui_dep ON)
      elseif(TARGET ${dep})
        get_target_property(gui_dep ${dep} VELM_GUI)
      endif()
      if(gui_dep)
        message(FATAL_ERROR "${target} has no windows and cannot link ${dep}; put the windows in a ui/ library")
      endif()
    endforeach()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "(_test|_fuzz|_main)\\.cpp$")
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(A_SHARED)
    add_library(${target} SHARED ${srcs} ${hdrs})
  else()
    add_library(${target} STATIC ${srcs} ${hdrs})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${A_DEPS})
  set_target_properties(${target} PROPERTIES VELM_GUI ${A_GUI})

  if(VELM_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    if(tests)
      add_executable(${target}_tests ${tests})
      if(A_GUI)
        set(testmain velm_testmain_gui)
      else()
        set(testmain velm_testmain)
      endif()
      target_link_libraries(${target}_tests PRIVATE ${target} ${testmain} GTest::gtest GTest::gmock ${A_TEST_DEPS})
      target_compile_definitions(${target}_tests PRIVATE
        VELM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VELM_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/../shared/fixtures"
        VELM_BINARY_DIR="${PROJECT_BINARY_DIR}")
      set(labels "")
      if(NOT A_GUI AND A_NAME IN_LIST VELM_SANITIZED)
        set(labels LABELS sanitized)
        velm_sanitized(${target}_tests)
      endif()
      gtest_discover_tests(${target}_tests
        DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${labels} ${A_TEST_PROPERTIES})
    endif()
  endif()

  if(VELM_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
    foreach(f ${fuzzers})
      get_filename_component(fname ${f} NAME_WE)
      add_executable(${fname} ${f})
      target_compile_options(${fname} PRIVATE -fsanitize=fuzzer)
      target_link_options(${fname} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${fname} PRIVATE ${target})
      velm_sanitized(${fname})
    endforeach()
  endif()
endfunction()

# A command-line tool built from one *_main.cpp beside a library.
function(velm_tool name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()
