# Runs the lint over a tree with known faults: it must fail and print exactly the expected lines.
execute_process(COMMAND ${LINT} ${TREE}/src ${TREE}/layers.txt
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${TREE}/expected.txt expected)
if(rc EQUAL 0)
  message(FATAL_ERROR "the lint passed a tree with upward includes:\n${out}${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the lint printed\n${out}${err}\ninstead of\n${expected}")
endif()
