# One way to add a test executable and one way to add a benchmark, so every
# one of them is built and registered alike.

# korvel_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [QT])
# QT: links the shared Qt test main (offscreen platform, pinned locale)
# instead of gtest_main.
function(korvel_add_test)
    cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    if(T_QT)
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} korvel_qt_test_main)
    else()
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main)
    endif()
    target_compile_definitions(${T_NAME} PRIVATE KORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    gtest_discover_tests(${T_NAME}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# korvel_add_bench(NAME name SOURCES a.cpp ... LIBS lib ...)
function(korvel_add_bench)
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
