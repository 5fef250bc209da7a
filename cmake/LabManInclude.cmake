# Writes the part of korvel-lab's manual page that help2man cannot find by
# itself: each subcommand's own --help, an exit status section and examples.
# Run as: cmake -DLAB=<korvel-lab> -DOUT=<file> -P LabManInclude.cmake
set(text "")
foreach(command trace survey worksheet)
    execute_process(COMMAND ${LAB} ${command} --help
        OUTPUT_VARIABLE help RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "korvel-lab ${command} --help exited with ${status}")
    endif()
    # The core count of the machine that built the page is no one else's.
    string(REGEX REPLACE ",[ \n]+here[ \n]+[0-9]+\\)" ")" help "${help}")
    # roff reads a leading "." or "'" as a request, and "\\" as an escape.
    string(REPLACE "\\" "\\e" help "${help}")
    string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" help "${help}")
    string(TOUPPER ${command} section)
    string(APPEND text "[COMMAND ${section}]\n.nf\n${help}.fi\n\n")
endforeach()
string(APPEND text [=[
[EXIT STATUS]
0 when the command ran (for survey: every run was made; a run that raised is a
result, not an error), 1 when a traced command raised (for worksheet: a sheet
stops at the failing store and says so) or an output could not be written, 2 for a usage error, which prints one line saying what and one saying
where the help is, or for a file named by an option that cannot be read, which
prints its message alone.

[EXAMPLES]
.nf
korvel\-lab trace \-\-command forward \-\-set Input1=1
korvel\-lab trace \-\-command train \-\-patterns and \-\-format csv
korvel\-lab survey \-\-png map.png \-\-csv runs.csv
korvel\-lab survey \-\-show outcomes \-\-trainings 4 \-\-png outcomes.png
korvel\-lab survey \-\-y Weight5=\-4:4:64 \-\-x Weight6=\-4:4:64 \-\-seeds 5 \e
    \-\-png weights.png
korvel\-lab survey \-\-start values \-\-rates 0.05:2:40 \-\-momenta 0:0.95:20 \e
    \-\-seeds 5 \-\-png from\-start\-values.png
korvel\-lab worksheet \-\-random\-start 1 \-\-count 30 \-\-command cycle \e
    \-\-format pdf \-\-output sheets.pdf \-\-answers key.pdf
.fi
]=])
file(WRITE ${OUT} "${text}")
