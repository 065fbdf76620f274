# The zones' content. The text files are kept in the repository; the height maps and navigation
# grids (several megabytes), the textures and the monster and NPC rigs' render geometry and bone
# tracks are written at build time by the same generator, into the content
# folder, so a fresh clone builds them before the executable runs. A test checks that the
# generator still writes every kept file byte for byte.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(ZoneGenerator ${PROJECT_SOURCE_DIR}/Tools/make-zones.py)
set(ZoneBinaries)
foreach(Map Rovidez Zevezazo Dora)
	list(APPEND ZoneBinaries ${PROJECT_SOURCE_DIR}/Content/Terrain/${Map}.r16 ${PROJECT_SOURCE_DIR}/Content/Terrain/${Map}.nav)
endforeach()
add_custom_command(OUTPUT ${ZoneBinaries}
	COMMAND ${Python3_EXECUTABLE} ${ZoneGenerator} --out ${PROJECT_SOURCE_DIR}/Content --binary
	DEPENDS ${ZoneGenerator} ${PROJECT_SOURCE_DIR}/Tools/contentgen.py ${PROJECT_SOURCE_DIR}/Tools/contentrigs.py
	COMMENT "Writing the zones' height maps, navigation grids, textures and the rigs' render geometry and tracks"
	VERBATIM)
add_custom_target(ZoneContent ALL DEPENDS ${ZoneBinaries})
add_dependencies(Ulmarith ZoneContent)
if(TARGET UlmarithUnitTests)
	add_dependencies(UlmarithUnitTests ZoneContent)
endif()

if(ULMARITH_BUILD_TESTS)
	add_test(NAME ZoneContent.GeneratorReproducesFiles
		COMMAND ${Python3_EXECUTABLE} ${ZoneGenerator} --verify ${PROJECT_SOURCE_DIR}/Content)
	# A zone server on Rovidez builds its ground and places the zone's monsters on it.
	add_test(NAME ZoneContent.DedicatedServerPlacesMonsters
		COMMAND ${CMAKE_COMMAND} -D EXECUTABLE=$<TARGET_FILE:Ulmarith> -D SAVED_DIR=${CMAKE_BINARY_DIR}/TestSaved/ZoneServer
			-P ${PROJECT_SOURCE_DIR}/cmake/CheckZoneServer.cmake)
	set_tests_properties(ZoneContent.GeneratorReproducesFiles ZoneContent.DedicatedServerPlacesMonsters
		PROPERTIES TIMEOUT 120 LABELS world)
endif()
