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

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Korvel developers <korvel@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/korvel")
# DEB-DEFAULT gives korvel_<version>_<arch>.deb while no Debian revision is set.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: Qt loads its platform plugin at run time and
# its own packages only recommend it, yet without it the window cannot open;
# and the window's layout is measured in Liberation Sans, found by name.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2")

include(CPack)
