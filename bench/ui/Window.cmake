# The training run in the real window, and start-up against an empty Qt main
# window (bench/ui/startup.sh times both as whole processes).
if(TARGET korvel_ui)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    korvel_add_bench(NAME WindowBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowBench.cpp
        LIBS korvel_ui Qt6::Test)
    add_executable(EmptyWindowStartup ${CMAKE_CURRENT_LIST_DIR}/EmptyWindowStartup.cpp)
    target_link_libraries(EmptyWindowStartup PRIVATE Qt6::Widgets)
endif()
