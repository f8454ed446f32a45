if(TARGET bq_gui)
    add_executable(bq_startup_bench ${CMAKE_CURRENT_LIST_DIR}/StartupBench.cpp)
    target_link_libraries(bq_startup_bench PRIVATE bq_gui benchmark::benchmark)
endif()
