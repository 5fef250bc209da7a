# Configures the source as the README's package command does, without
# help2man, as a machine that lacks it would: the configure works and says in
# one line that korvel-lab's manual page is left out, unless the page is
# required, as the test preset requires it. Nothing in it says a package was
# not found ("Could NOT find XKB" was Qt's, for a part Korvel does not use).
#
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -P NoHelp2man.cmake

set(line "help2man not found: korvel-lab's manual page is left out (Debian package help2man)")
foreach(required OFF ON)
    file(REMOVE_RECURSE ${WORK_DIR}/${required})
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/${required} -G ${GENERATOR}
            -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=OFF -DKORVEL_HELP2MAN=/nonexistent/help2man
            -DKORVEL_REQUIRE_LAB_MANPAGE=${required}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(FIND "${out}" "-- ${line}\n" at)
    string(REGEX MATCHALL "help2man" mentions "${out}${err}")
    list(LENGTH mentions count)
    # CMake wraps an error's message.
    string(REGEX REPLACE "[ \n]+" " " flat "${err}")
    if(required)
        if(rc EQUAL 0 OR NOT flat MATCHES "help2man not found \\(Debian package help2man\\), and korvel-lab's manual page is required")
            message(FATAL_ERROR "a configure that requires the page went on without help2man (${rc}):\n${out}${err}")
        endif()
    elseif(NOT rc EQUAL 0 OR at EQUAL -1 OR NOT count EQUAL 2 OR "${out}${err}" MATCHES "Could NOT find")
        # The line names help2man twice; nothing else may mention it.
        message(FATAL_ERROR "the configure without help2man did not end well with one line (${rc}):\n${out}${err}")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
