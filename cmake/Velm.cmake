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
# depend on Qt's widget modules or on a GUI library, directly or through any
# library it links: configuring stops (velm_check_layers below).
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
  set(target velm_${A_NAME})
  if(A_GUI)
    # Known as a window layer even when it is not built, so that the layer
    # check refuses a link to it in a build without windows too.
    set_property(GLOBAL APPEND PROPERTY VELM_GUI_LIBRARIES ${target})
  endif()
  if(A_GUI AND NOT VELM_GUI)
    return()
  endif()
  if(NOT A_GUI)
    # Checked once every library is declared (a dependency may be declared
    # after its user, or linked later through target_link_libraries).
    set_property(GLOBAL APPEND PROPERTY VELM_SCREENLESS_LIBRARIES ${target})
    get_property(scheduled GLOBAL PROPERTY VELM_LAYER_CHECK_SCHEDULED)
    if(NOT scheduled)
      set_property(GLOBAL PROPERTY VELM_LAYER_CHECK_SCHEDULED ON)
      cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velm_check_layers)
    endif()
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

# What a library names in its link properties, resolved to the targets or
# plain names it links: $<LINK_ONLY:x> is x, an alias is the target it
# stands for; other generator expressions and the directory markers that
# target_link_libraries leaves (::@...) are skipped.
function(_velm_linked target out)
  set(linked "")
  foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(items ${target} ${prop})
    if(NOT items)
      continue()
    endif()
    foreach(item IN LISTS items)
      if(item MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
        set(item "${CMAKE_MATCH_1}")
      elseif(item MATCHES "^(\\$<|::@)")
        continue()
      endif()
      if(TARGET ${item})
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
          set(item ${aliased})
        endif()
      endif()
      list(APPEND linked ${item})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES linked)
  set(${out} "${linked}" PARENT_SCOPE)
endfunction()

# Whether `item` is a window layer: Qt's widget modules or a GUI library.
function(_velm_is_gui item out)
  set(gui OFF)
  get_property(gui_libraries GLOBAL PROPERTY VELM_GUI_LIBRARIES)
  if(item MATCHES "^Qt6::(Gui|Widgets|PrintSupport)$" OR item IN_LIST gui_libraries)
    set(gui ON)
  elseif(TARGET ${item})
    get_target_property(gui ${item} VELM_GUI)
  endif()
  set(${out} ${gui} PARENT_SCOPE)
endfunction()

# The layer rule over the whole link graph: no library without windows
# reaches a window layer, by any path. Walks breadth-first from each such
# library through every library it links (ours, third-party and imported
# alike) and stops configuring at the first window layer it meets, naming
# the path that leads there.
function(velm_check_layers)
  get_property(libraries GLOBAL PROPERTY VELM_SCREENLESS_LIBRARIES)
  foreach(library IN LISTS libraries)
    # path_<id>: how `library` reaches a target (ids without the `::` of
    # imported names, which a variable reference cannot hold).
    set(queue ${library})
    set(seen ${library})
    string(MAKE_C_IDENTIFIER "${library}" id)
    set(path_${id} ${library})
    while(queue)
      list(POP_FRONT queue current)
      if(NOT TARGET ${current})
        continue()
      endif()
      string(MAKE_C_IDENTIFIER "${current}" current_id)
      _velm_linked(${current} linked)
      foreach(item IN LISTS linked)
        if(item IN_LIST seen)
          continue()
        endif()
        list(APPEND seen ${item})
        string(MAKE_C_IDENTIFIER "${item}" id)
        set(path_${id} "${path_${current_id}} -> ${item}")
        _velm_is_gui(${item} gui)
        if(gui)
          message(FATAL_ERROR "${library} has no windows and cannot link ${item} (${path_${id}}); "
                              "put the windows in a ui/ library")
        endif()
        list(APPEND queue ${item})
      endforeach()
    endwhile()
  endforeach()
endfunction()

# A command-line tool built from one *_main.cpp beside a library.
function(velm_tool name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()
