# The trainer window, the application frame and the korvel executable. Built
# once the pieces it stands on exist, so the tree configures at every stage.
set(korvel_ui_needs korvel_engine korvel_config korvel_fieldnumber korvel_widgets korvel_help korvel_icon)
set(korvel_ui_missing "")
foreach(target ${korvel_ui_needs})
    if(NOT TARGET ${target})
        list(APPEND korvel_ui_missing ${target})
    endif()
endforeach()

if(korvel_ui_missing)
    message(STATUS "korvel window not built yet, waiting for: ${korvel_ui_missing}")
else()
    add_library(korvel_ui STATIC
        ${CMAKE_CURRENT_LIST_DIR}/FieldEdit.h ${CMAKE_CURRENT_LIST_DIR}/FieldEdit.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ProgressBar.h ${CMAKE_CURRENT_LIST_DIR}/ProgressBar.cpp
        ${CMAKE_CURRENT_LIST_DIR}/Unit1.h ${CMAKE_CURRENT_LIST_DIR}/Unit1.cpp
        ${CMAKE_CURRENT_LIST_DIR}/Frame.h ${CMAKE_CURRENT_LIST_DIR}/Frame.cpp
        ${CMAKE_CURRENT_LIST_DIR}/TrainingSetDialog.h ${CMAKE_CURRENT_LIST_DIR}/TrainingSetDialog.cpp)
    target_link_libraries(korvel_ui PUBLIC
        korvel_engine korvel_config korvel_fieldnumber korvel_widgets korvel_help Qt6::Widgets)

    add_executable(korvel ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
    target_link_libraries(korvel PRIVATE korvel_ui korvel_icon)
    set_target_properties(korvel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
