# Runs korvanthe-chart check --strict over the built charts with their data
# folder, shows its report only when it fails, and leaves a stamp when it
# passes.
#   cmake -DTOOL=korvanthe-chart -DDATA=dir -DCHARTS=a;b -DSTAMP=file -P check_charts.cmake
execute_process(
  COMMAND ${TOOL} check --strict --data ${DATA} ${CHARTS}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE report
  ERROR_VARIABLE report)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The charts do not pass korvanthe-chart check --strict:\n${report}")
endif()
file(TOUCH ${STAMP})
