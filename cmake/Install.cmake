# Install rules and the Debian package.

include(GNUInstallDirs)

install(TARGETS korvel korvel-lab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${CMAKE_SOURCE_DIR}/data/korvel.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/org.example.korvel.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/data/icons/korvel-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME korvel.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/korvel.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages and the package's documents, compressed as Debian ships them
# (gzip -9n: no name or time stamp inside, so the bytes do not change from
# build to build). korvel reads no options of its own, so its page is written
# by hand; korvel-lab's is made from its own --help and --version, so it
# cannot fall behind the program.
# Without help2man the page is left out (see KORVEL_LAB_MANPAGE).
find_program(KORVEL_GZIP gzip REQUIRED)
set(korvel_doc_build ${CMAKE_BINARY_DIR}/doc)
set(korvel_docs korvel.1:${CMAKE_SOURCE_DIR}/data/doc/korvel.1
                changelog:${CMAKE_SOURCE_DIR}/data/doc/changelog)
set(korvel_man_pages ${korvel_doc_build}/korvel.1.gz)
if(KORVEL_LAB_MANPAGE)
    list(APPEND korvel_docs korvel-lab.1:${korvel_doc_build}/korvel-lab.1)
    list(APPEND korvel_man_pages ${korvel_doc_build}/korvel-lab.1.gz)
    add_custom_command(OUTPUT ${korvel_doc_build}/korvel-lab.1
        COMMAND ${CMAKE_COMMAND} -E make_directory ${korvel_doc_build}
        COMMAND ${CMAKE_COMMAND} -DLAB=$<TARGET_FILE:korvel-lab> -DOUT=${korvel_doc_build}/korvel-lab.h2m
            -P ${CMAKE_SOURCE_DIR}/cmake/LabManInclude.cmake
        COMMAND ${KORVEL_HELP2MAN} --no-info --no-discard-stderr --section=1
            "--name=the network of the Korvel trainer, on the command line"
            --include=${korvel_doc_build}/korvel-lab.h2m
            --output=${korvel_doc_build}/korvel-lab.1 $<TARGET_FILE:korvel-lab>
        DEPENDS korvel-lab ${CMAKE_SOURCE_DIR}/cmake/LabManInclude.cmake
        COMMENT "Writing the korvel-lab manual page with help2man"
        VERBATIM)
endif()
set(korvel_doc_outputs)
foreach(entry ${korvel_docs})
    string(REGEX REPLACE ":.*" "" name ${entry})
    string(REGEX REPLACE "^[^:]*:" "" source ${entry})
    add_custom_command(OUTPUT ${korvel_doc_build}/${name}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${korvel_doc_build}
        COMMAND sh -c "${KORVEL_GZIP} -9n -c \"$1\" > \"$2\"" sh ${source} ${korvel_doc_build}/${name}.gz
        DEPENDS ${source}
        VERBATIM)
    list(APPEND korvel_doc_outputs ${korvel_doc_build}/${name}.gz)
endforeach()
add_custom_target(korvel_docs ALL DEPENDS ${korvel_doc_outputs})
install(FILES ${korvel_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/doc/copyright ${korvel_doc_build}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvel developers")
set(CPACK_PACKAGE_CONTACT "Korvel developers <korvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "watch a small neural network learn XOR by back-propagation")
# Wrapped by hand: dpkg shows the long description as it is written.
set(CPACK_PACKAGE_DESCRIPTION [=[Korvel shows one fixed neural network, with two inputs, two hidden nodes
and one output, as a picture with an edit field beside every weight and
every value. Feed the inputs forward, back-propagate the error and train
the network on the XOR problem while bars and graphs show its progress.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders as Debian expects them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Korvel developers <korvel@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/korvel")
# DEB-DEFAULT gives korvel_<version>_<arch>.deb while no Debian revision is set.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: Qt loads its platform plugin at run time and
# its own packages only recommend it, yet without it the window cannot open;
# the window's layout is measured in Liberation Sans, found by name; and the
# marks it draws (✓, ✗, δ, σ, subscripts, arrows) are in DejaVu, the one font
# Qt falls back to for them. Liberation alone satisfies fontconfig, so nothing
# else would pull DejaVu in. The survey's lanes load Highway's library by name
# when they first run, so no binary lists it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, fonts-dejavu-core, libhwy1")

include(CPack)
