# SPDX-License-Identifier: ISC
# A program of the project, census or census-sets: built at the top of the
# build folder (./build/census), with its C++ runtime linked in, and
# without the compiler's version string.
function(census_program target)
	set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
	# Loading libstdc++.so costs the loader ~1.6 M instructions of symbol
	# look-ups for its own relocations, nine tenths of a small input's run;
	# census takes a few of its functions (new, the exceptions' runtime,
	# the map's tree), linked in instead. libc stays shared. The
	# sanitizers bring their own runtime, which wants the shared one.
	if(CENSUS_STATIC_RUNTIME AND NOT WIN32 AND NOT CENSUS_SANITIZE AND NOT CENSUS_FUZZ
			AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
		target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
	endif()
	# The compiler's version string is of no use in a shipped binary.
	if(CMAKE_OBJCOPY)
		add_custom_command(TARGET ${target} POST_BUILD
			COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${target}> VERBATIM)
	endif()
endfunction()
