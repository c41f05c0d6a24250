# Builds the Debian package of the build with cpack and fails unless lintian finds no error
# and no warning in it (its informational tags are printed, not failed on).
# Called with -DCPACK=<cpack> -DLINTIAN=<lintian> -DBUILD=<build dir> -DOUT=<scratch dir>.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${OUT}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB packages ${OUT}/*.deb)
if(NOT result EQUAL 0 OR NOT packages)
  message(FATAL_ERROR "cpack -G DEB failed: ${result}\n${output}")
endif()
execute_process(COMMAND ${LINTIAN} --fail-on error,warning --tag-display-limit 0 --info
                        ${packages}
                RESULT_VARIABLE result OUTPUT_VARIABLE tags ERROR_VARIABLE errors)
message("${tags}")
if(NOT result EQUAL 0 OR tags MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "lintian failed the package (${result}):\n${tags}${errors}")
endif()
