# Helpers shared by the engine areas and the game module.

# ulmarith_engine_area(<Area> [DEPS <libs>...] [PUBLIC_DEPS <libs>...])
# Builds Source/Engine/<Area>/Private/*.cpp into the static library Engine<Area>. Headers at the
# area's root are its interface, included as "<Area>/Header.h". Tests/*.cpp become the
# GoogleTest executable Engine<Area>Tests.
function(ulmarith_engine_area Area)
	cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS;TEST_DEPS" ${ARGN})
	set(Dir ${CMAKE_CURRENT_SOURCE_DIR})
	file(GLOB Sources CONFIGURE_DEPENDS ${Dir}/Private/*.cpp)
	file(GLOB Headers CONFIGURE_DEPENDS ${Dir}/*.h ${Dir}/Private/*.h)
	add_library(Engine${Area} STATIC ${Sources} ${Headers})
	target_include_directories(Engine${Area} PUBLIC ${ULMARITH_ENGINE_DIR})
	target_link_libraries(Engine${Area} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
	if(ULMARITH_BUILD_TESTS)
		file(GLOB TestSources CONFIGURE_DEPENDS ${Dir}/Tests/*.cpp)
		if(TestSources)
			add_executable(Engine${Area}Tests ${TestSources})
			target_link_libraries(Engine${Area}Tests PRIVATE Engine${Area} ${ARG_TEST_DEPS} GTest::gtest GTest::gtest_main)
			target_compile_definitions(Engine${Area}Tests PRIVATE
				ULMARITH_TEST_DATA_DIR="${Dir}/Tests/Data" ULMARITH_BINARY_DIR="${CMAKE_BINARY_DIR}")
			gtest_discover_tests(Engine${Area}Tests
				WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
				DISCOVERY_TIMEOUT 60
				PROPERTIES ENVIRONMENT "ULMARITH_SAVED_DIR=${CMAKE_BINARY_DIR}/TestSaved/Engine${Area}")
		endif()
	endif()
endfunction()
