# Installs the build folder into a scratch prefix and checks that what the
# desktop finds there fits together: the entry's Exec and Icon name installed
# files, and the metainfo launches the installed entry. Both programs have
# their manual page, and the package documents are there.
#
# cmake -DBUILD_DIR=... -DPREFIX=... -DLAB_MANPAGE=ON|OFF -P InstallLayout.cmake

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(failures "")
macro(expect_file path)
    if(NOT EXISTS ${PREFIX}/${path})
        list(APPEND failures "missing ${path}")
    endif()
endmacro()

set(desktop share/applications/korvel.desktop)
set(metainfo share/metainfo/org.example.korvel.metainfo.xml)
expect_file(${desktop})
expect_file(${metainfo})
foreach(size 48 128 256)
    expect_file(share/icons/hicolor/${size}x${size}/apps/korvel.png)
endforeach()
expect_file(share/icons/hicolor/scalable/apps/korvel.svg)
expect_file(bin/korvel)
expect_file(bin/korvel-lab)
expect_file(share/man/man1/korvel.1.gz)
# Left out of a build that found no help2man, and said so at its configure.
if(LAB_MANPAGE)
    expect_file(share/man/man1/korvel-lab.1.gz)
elseif(EXISTS ${PREFIX}/share/man/man1/korvel-lab.1.gz)
    message(FATAL_ERROR "korvel-lab.1.gz is installed by a build without its page")
endif()
expect_file(share/doc/korvel/copyright)
expect_file(share/doc/korvel/changelog.gz)

if(EXISTS ${PREFIX}/${desktop})
    file(STRINGS ${PREFIX}/${desktop} exec REGEX "^Exec=")
    file(STRINGS ${PREFIX}/${desktop} icon REGEX "^Icon=")
    string(REGEX REPLACE "^Exec=([^ ]*).*" "\\1" exec "${exec}")
    string(REGEX REPLACE "^Icon=" "" icon "${icon}")
    if(NOT EXISTS ${PREFIX}/bin/${exec})
        list(APPEND failures "Exec=${exec} is not an installed program")
    endif()
    if(NOT EXISTS ${PREFIX}/share/icons/hicolor/scalable/apps/${icon}.svg)
        list(APPEND failures "Icon=${icon} is not an installed icon")
    endif()
endif()
if(EXISTS ${PREFIX}/${metainfo})
    file(READ ${PREFIX}/${metainfo} xml)
    string(REGEX MATCH "<launchable type=\"desktop-id\">([^<]*)</launchable>" _ "${xml}")
    if(NOT EXISTS ${PREFIX}/share/applications/${CMAKE_MATCH_1})
        list(APPEND failures "launchable '${CMAKE_MATCH_1}' is not an installed desktop entry")
    endif()
endif()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "install layout:\n  ${text}")
endif()
