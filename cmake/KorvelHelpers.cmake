# How a target sees headers, and one way to add a test executable and one way
# to add a benchmark, so every one of them is built and registered alike.

# A build without the windows must not reach Qt even where Qt is installed: a
# Qt dependency that slips into the engine, config or text folders then stops
# the configure instead of passing quietly.
if(NOT KORVEL_GUI)
    set(CMAKE_DISABLE_FIND_PACKAGE_Qt6 TRUE)
endif()

# korvel_headers(target PUBLIC|PRIVATE|INTERFACE path ...)
# Headers are included by their folder ("engine/Network.h"). Each path (a
# folder or a single header, relative to the source root) is linked into an
# include folder of the target's own, so a target sees another library's
# headers only by linking that library, and an include of a library it does
# not link fails to compile.
function(korvel_headers target scope)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    foreach(path ${ARGN})
        if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${path})
            message(FATAL_ERROR "korvel_headers(${target}): ${path} does not exist")
        endif()
        get_filename_component(parent ${root}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()

# korvel_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [QT] [LABEL label])
# QT: links the shared Qt test main (offscreen platform, pinned locale)
# instead of gtest_main. Every test sees the shared test headers (tests/...).
# LABEL, or else the label a folder sets in KORVEL_TEST_LABEL for every test
# added there, becomes the CTest label of each discovered test, and target
# korvel_tests_<label> builds every test executable that carries it, so a
# build that runs one label builds no more than it needs. One label only:
# gtest_discover_tests hands its properties on as a flat list, where a list
# of labels would fall apart.
function(korvel_add_test)
    cmake_parse_arguments(T "QT" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    if(T_QT)
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} korvel_qt_test_main)
    else()
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main)
    endif()
    target_link_libraries(${T_NAME} PRIVATE korvel_test_headers)
    target_compile_definitions(${T_NAME} PRIVATE KORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(NOT T_LABEL)
        set(T_LABEL ${KORVEL_TEST_LABEL})
    endif()
    if(T_LABEL)
        if(NOT TARGET korvel_tests_${T_LABEL})
            add_custom_target(korvel_tests_${T_LABEL})
        endif()
        add_dependencies(korvel_tests_${T_LABEL} ${T_NAME})
        list(APPEND properties LABELS ${T_LABEL})
    endif()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# korvel_add_bench(NAME name SOURCES a.cpp ... LIBS lib ...)
function(korvel_add_bench)
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
