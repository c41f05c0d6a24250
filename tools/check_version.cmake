# Runs a program with a version flag and fails unless it ends with status 0, writing only
# "<name> <X.Y.Z>" and a newline to standard output.
# Called with -DPROGRAM=<program> -DFLAG=<flag> -DNAME=<name> -DVERSION=<X.Y.Z>.
execute_process(COMMAND ${PROGRAM} ${FLAG} RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out STREQUAL "${NAME} ${VERSION}\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "${NAME} ${FLAG} gave ${result}, wrote '${out}' and '${err}'")
endif()
