# SPDX-License-Identifier: ISC
# Read by cpack as it makes each package. Unless SOURCE_DATE_EPOCH says
# otherwise, the package's time stamps are the release's, from the
# changelog, so that two builds of a release make the same bytes. The date
# is looked up now rather than when the build was configured, so that the
# order in which dpkg-dev and the build came cannot change it; without
# dpkg-parsechangelog no package is made, rather than one with other bytes.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
	execute_process(COMMAND dpkg-parsechangelog -l "${CPACK_CENSUS_CHANGELOG}" -S Timestamp
		RESULT_VARIABLE status OUTPUT_VARIABLE epoch ERROR_VARIABLE error
		OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
	if(NOT status MATCHES "^[0-9]+$")
		message(FATAL_ERROR "census: the package takes its date from ${CPACK_CENSUS_CHANGELOG}, "
			"read by dpkg-parsechangelog, which cannot be run (${status}): install dpkg-dev, "
			"or set SOURCE_DATE_EPOCH to the time stamp the package's files should carry")
	elseif(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
		message(FATAL_ERROR "census: dpkg-parsechangelog found no date in ${CPACK_CENSUS_CHANGELOG}: ${error}")
	endif()
	set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()

# A Debian package's Maintainer answers for it: it is the packager's own
# name and address, set with CENSUS_CONTACT (or DEBFULLNAME and DEBEMAIL)
# when the build is configured, and no package is made without it.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_CENSUS_CONTACT STREQUAL "")
	message(FATAL_ERROR "census: a Debian package needs a Maintainer, the name and address bug reports "
		"go to: configure the build with -DCENSUS_CONTACT=\"Your Name <you@example.org>\", "
		"or with DEBFULLNAME and DEBEMAIL set, and run cpack again")
endif()
# A zip is a download on its own: its manual and README say where bug
# reports go, so it needs the address as a package does.
if(CPACK_GENERATOR STREQUAL "ZIP" AND CPACK_CENSUS_CONTACT STREQUAL "")
	message(FATAL_ERROR "census: a Windows zip needs the address bug reports go to: configure the "
		"build with -DCENSUS_CONTACT=\"Your Name <you@example.org>\", or with DEBFULLNAME and "
		"DEBEMAIL set, and run cpack again")
endif()
