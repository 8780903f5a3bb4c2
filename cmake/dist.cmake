# Writes a release: runs cpack in each build of BUILDS, gathers the packages
# into DIST, and lists their SHA-256 sums in DIST/SHA256SUMS, in the format
# that sha256sum -c reads.
#
#   cmake -DDIST=dir -DCPACK=cpack "-DBUILDS=build;build" "-DMISSING=why;why" -P dist.cmake
#
# MISSING says why a build is not there; a release lacking one is none.
if(MISSING)
	list(JOIN MISSING "; " why)
	message(FATAL_ERROR "dist cannot make all four packages: ${why}")
endif()
file(REMOVE_RECURSE ${DIST})
file(MAKE_DIRECTORY ${DIST})
set(work ${DIST}/.cpack)
foreach(build IN LISTS BUILDS)
	execute_process(COMMAND ${CPACK} --config ${build}/CPackConfig.cmake -B ${work}
		OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
	file(GLOB made ${work}/*.deb ${work}/*.tar.gz ${work}/*.zip ${work}/*.ZIP)
	file(COPY ${made} DESTINATION ${DIST})
	file(REMOVE_RECURSE ${work})
endforeach()

file(GLOB packages RELATIVE ${DIST} ${DIST}/*)
list(SORT packages)
set(sums)
foreach(name IN LISTS packages)
	file(SHA256 ${DIST}/${name} sum)
	string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${DIST}/SHA256SUMS "${sums}")
message(STATUS "Release in ${DIST}:\n${sums}")
