# Fails when the committed samples differ from what make_samples writes now.
# Called with -DGENERATOR=<make_samples> -DSAMPLES=<samples dir> -DOUT=<scratch dir>.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${GENERATOR} ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_samples failed: ${result}")
endif()
file(GLOB made RELATIVE ${OUT} ${OUT}/*)
file(GLOB committed RELATIVE ${SAMPLES} ${SAMPLES}/*)
list(SORT made)
list(SORT committed)
if(NOT made STREQUAL committed)
  message(FATAL_ERROR "samples/ holds ${committed}, the generator writes ${made}")
endif()
foreach(name ${made})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${SAMPLES}/${name}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "samples/${name} differs from the generator's output; "
                        "run `cmake --build <dir> --target samples`")
  endif()
endforeach()
