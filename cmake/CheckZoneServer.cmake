# Runs a dedicated zone server on Rovidez for a few seconds and checks from its log that it built
# the zone's ground and placed more than 1000 monsters on it (the count of the log line).
execute_process(
	COMMAND ${EXECUTABLE} -server -Port=0 -VormekZone=1 -RunSeconds=2.5 -SavedDir=${SAVED_DIR}
	OUTPUT_VARIABLE Out ERROR_VARIABLE Err RESULT_VARIABLE Result TIMEOUT 90)
set(Log "${Out}${Err}")
if(NOT Result EQUAL 0)
	message(FATAL_ERROR "the server ended with ${Result}:\n${Log}")
endif()
if(NOT Log MATCHES "Vormek map: zone 1 \\(Rovidez\\)")
	message(FATAL_ERROR "the server did not build Rovidez:\n${Log}")
endif()
if(NOT Log MATCHES "Vormek monsters: ([0-9]+) placed from ([0-9]+) groups")
	message(FATAL_ERROR "the server placed no monsters:\n${Log}")
endif()
set(Placed ${CMAKE_MATCH_1})
if(Placed LESS_EQUAL 1000)
	message(FATAL_ERROR "only ${Placed} monsters placed on Rovidez")
endif()
if(Log MATCHES "Error:|\\[Error\\]|Error\\]")
	message(FATAL_ERROR "the server logged an error:\n${Log}")
endif()
message(STATUS "Rovidez: ${Placed} monsters placed")
