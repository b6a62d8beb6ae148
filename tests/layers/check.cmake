# Configures the fixture graph for one LAYER_CASE and checks the layer
# check's answer: REFUSED names the path the refusal must give (velm_rules
# reaching REFUSED_TARGET), empty for a graph that must be accepted.
#   cmake -DCASE=... [-DREFUSED_TARGET=... -DREFUSED="a -> b"] -DBUILD=dir
#         -DSOURCE=project-source -DGENERATOR=... -DCXX=... -P check.cmake
file(REMOVE_RECURSE ${BUILD})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/tests/layers/fixture -B ${BUILD} -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${CXX} -DLAYER_CASE=${CASE} -DVELM_CMAKE_DIR=${SOURCE}/cmake
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
# CMake wraps its messages: compare with every run of blanks made one space.
string(REGEX REPLACE "[ \t\r\n]+" " " said "${out} ${err}")
if(REFUSED)
  set(refusal "velm_rules has no windows and cannot link ${REFUSED_TARGET} (${REFUSED})")
  string(FIND "${said}" "${refusal}" at)
  if(rc EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "case ${CASE}: expected the refusal \"${refusal}\", got (exit ${rc}):\n${out}\n${err}")
  endif()
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "case ${CASE}: the graph was refused (exit ${rc}):\n${out}\n${err}")
endif()
