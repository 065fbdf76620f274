# Writes one add_test per automation case that the executable lists. Run after each build.
execute_process(
	COMMAND ${EXECUTABLE} "-ExecCmds=Automation List" -Unattended "-SavedDir=${SAVED_DIR}"
	OUTPUT_VARIABLE ListOutput
	ERROR_VARIABLE ListErrors
	RESULT_VARIABLE ListResult)
if(NOT ListResult EQUAL 0)
	message(FATAL_ERROR "Listing the automation cases failed (${ListResult}):\n${ListErrors}")
endif()

set(Content "# Generated from 'Automation List'.\n")
string(REPLACE "\n" ";" Lines "${ListOutput}")
foreach(Line IN LISTS Lines)
	# "Automation case: <path> flags=0x... <file>:<line> tests=<n>"
	if(Line MATCHES "^Automation case: ([^ ]+) flags=(0x[0-9A-Fa-f]+) ([^ ]+) tests=([0-9]+)")
		set(Path ${CMAKE_MATCH_1})
		if(CMAKE_MATCH_4 GREATER 0)
			string(APPEND Content
				"add_test([=[${Path}]=] [=[${EXECUTABLE}]=] [=[-ExecCmds=Automation RunTests ${Path}]=] -Unattended [=[-SavedDir=${SAVED_DIR}]=])\n"
				"set_tests_properties([=[${Path}]=] PROPERTIES LABELS automation TIMEOUT 600)\n")
		endif()
	endif()
endforeach()
file(WRITE ${OUTPUT} "${Content}")
