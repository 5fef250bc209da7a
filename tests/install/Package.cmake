# Builds the Debian package of the build folder as the README says (cpack -G
# DEB), checks that it carries the manual pages and the documents Debian asks
# for, and runs lintian on it: any error fails, and so does a missing lintian.
#
# cmake -DCPACK=cpack -DBUILD_DIR=... -DWORK_DIR=... [-DLINTIAN=/usr/bin/lintian] -DLAB_MANPAGE=ON|OFF -P Package.cmake

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cpack failed (${rc}):\n${out}")
endif()
file(GLOB debs ${WORK_DIR}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one .deb in ${WORK_DIR}, found: ${debs}")
endif()

execute_process(COMMAND dpkg-deb --contents ${debs} OUTPUT_VARIABLE contents RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot read ${debs}")
endif()
set(failures "")
# Left out of a build that found no help2man, and said so at its configure.
set(lab_manpage "")
if(LAB_MANPAGE)
    set(lab_manpage usr/share/man/man1/korvel-lab.1.gz)
endif()
foreach(path usr/bin/korvel usr/bin/korvel-lab
             usr/share/man/man1/korvel.1.gz
             usr/share/doc/korvel/copyright usr/share/doc/korvel/changelog.gz
             usr/share/applications/korvel.desktop ${lab_manpage})
    string(FIND "${contents}" " ./${path}\n" at)
    if(at EQUAL -1)
        list(APPEND failures "the package lacks /${path}")
    endif()
endforeach()

if(LINTIAN)
    # Lintian refuses nothing as root, it only says so; that line is no finding.
    # Lintian leaves a cache file of its own in the temporary folder; it goes
    # with the work folder instead.
    file(MAKE_DIRECTORY ${WORK_DIR}/tmp)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK_DIR}/tmp
            ${LINTIAN} --fail-on error --tag-display-limit 0 ${debs}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    message(STATUS "lintian ${debs}:\n${out}")
    if(NOT rc EQUAL 0)
        list(APPEND failures "lintian reports errors (exit ${rc})")
    endif()
else()
    # scripts/test installs lintian; a package left unjudged is no pass.
    list(APPEND failures "lintian is not installed (Debian package lintian), so the package was not judged")
endif()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "package:\n  ${text}")
endif()
