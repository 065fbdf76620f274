# The character and interface content. The text files (rigs, clips, materials, catalogs, effect
# models) are kept in the repository; the images, sounds, render geometry and bone tracks are
# written at build time by the same generator, into the content folder, so a fresh clone has them
# before the executable runs. A test checks that the generator still writes every file byte for
# byte.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(CharacterGenerator ${PROJECT_SOURCE_DIR}/Tools/make-characters.py)
# The generator writes a few hundred small files; a stamp stands for all of them.
set(CharacterStamp ${CMAKE_BINARY_DIR}/CharacterContent.stamp)
add_custom_command(OUTPUT ${CharacterStamp}
	COMMAND ${Python3_EXECUTABLE} ${CharacterGenerator} --out ${PROJECT_SOURCE_DIR}/Content --binary
	COMMAND ${CMAKE_COMMAND} -E touch ${CharacterStamp}
	DEPENDS ${CharacterGenerator} ${PROJECT_SOURCE_DIR}/Tools/contentgen.py ${PROJECT_SOURCE_DIR}/Tools/contentrigs.py
		${PROJECT_SOURCE_DIR}/Content/Rules/Skills.json
	COMMENT "Writing the character and interface images, sounds, render geometry and bone tracks"
	VERBATIM)
add_custom_target(CharacterContent ALL DEPENDS ${CharacterStamp})
add_dependencies(Ulmarith CharacterContent)
if(TARGET UlmarithUnitTests)
	add_dependencies(UlmarithUnitTests CharacterContent)
endif()

if(ULMARITH_BUILD_TESTS)
	add_test(NAME CharacterContent.GeneratorReproducesFiles
		COMMAND ${Python3_EXECUTABLE} ${CharacterGenerator} --verify ${PROJECT_SOURCE_DIR}/Content)
	set_tests_properties(CharacterContent.GeneratorReproducesFiles PROPERTIES TIMEOUT 120 LABELS presentation)
endif()
