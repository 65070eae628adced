# Runs PROGRAM with the arguments ARGS (separated by commas) and fails unless it exits with STATUS and its standard output and
# error together match OUTPUT (a regular expression). Used as: cmake -DPROGRAM=... -DARGS=... -DSTATUS=...
# -DOUTPUT=... -P ProgramRun.cmake
string(REPLACE "," ";" arguments "${ARGS}")
execute_process(COMMAND ${PROGRAM} ${arguments} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}")
endif()
if(NOT "${out}${err}" MATCHES "${OUTPUT}")
  message(FATAL_ERROR "the output does not match: ${OUTPUT}")
endif()
