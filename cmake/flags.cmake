# SPDX-License-Identifier: ISC
# The compiler's and linker's flags for every target: warnings, the
# sanitizers, Debian's hardening, the Windows console's needs and
# link-time optimisation.
add_compile_options(-Wall -Wextra)
if(CENSUS_WERROR)
	add_compile_options(-Werror)
endif()
if(CENSUS_SANITIZE OR CENSUS_FUZZ)
	add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
	add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
	# The asserts of the invariants run here, in any build type.
	add_compile_options(-UNDEBUG)
endif()
if(CENSUS_FUZZ)
	add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Hardening flags. Fortification needs the optimiser (glibc warns without
# it), and a compiler may define it already, to another level. The linker's
# options are the ELF ones on Linux and their PE equivalents on Windows.
if(CENSUS_HARDEN AND NOT CENSUS_SANITIZE AND NOT CENSUS_FUZZ)
	add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
		-fstack-protector-strong)
	if(WIN32)
		# MinGW keeps the stack protector and fortified calls in libssp.
		link_libraries(ssp)
		add_link_options(LINKER:--dynamicbase LINKER:--nxcompat)
		if(CMAKE_SIZEOF_VOID_P EQUAL 8)
			add_link_options(LINKER:--high-entropy-va)
		endif()
	else()
		include(CheckPIESupported)
		check_pie_supported()
		set(CMAKE_POSITION_INDEPENDENT_CODE ON)
		add_link_options(LINKER:-z,relro LINKER:-z,now)
	endif()
endif()
# census.exe runs with no DLL beside it. Windows aligns the stack to 16
# bytes only, where gcc spills wider vectors with aligned moves: the
# assembler makes them unaligned ones.
if(WIN32)
	add_link_options(-static)
	add_compile_options(-Wa,-muse-unaligned-vector-move)
	# A 32-bit census.exe gets 4 GB on 64-bit Windows, not 2: long lines.
	if(CMAKE_SIZEOF_VOID_P EQUAL 4)
		add_link_options(LINKER:--large-address-aware)
	endif()
endif()
# Files over 2 GiB on 32-bit Linux, whose lseek is otherwise 32 bits.
add_compile_definitions(_FILE_OFFSET_BITS=64)
# Two builds in different folders make the same binary.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

# The way of a name crosses files once a line (tally, the kernels, the
# overflow): let the linker inline across them.
if(NOT CENSUS_SANITIZE AND NOT CENSUS_FUZZ)
	include(CheckIPOSupported)
	check_ipo_supported(RESULT CENSUS_IPO LANGUAGES CXX)
	if(CENSUS_IPO)
		set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
	endif()
endif()
