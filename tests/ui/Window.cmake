# The trainer window and the frame, driven on the offscreen platform.
if(TARGET korvel_ui)
    korvel_add_test(NAME TrainerWindowTest QT
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrainerWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowDriver.h
        LIBS korvel_ui Qt6::Test)
    korvel_add_test(NAME FrameTest QT
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowDriver.h
        LIBS korvel_ui Qt6::Test)
    korvel_add_test(NAME TrainingSetDialogTest QT
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrainingSetDialogTest.cpp LIBS korvel_ui)
endif()
