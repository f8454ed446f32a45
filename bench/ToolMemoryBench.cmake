add_executable(bq_tool_memory_bench ${CMAKE_CURRENT_LIST_DIR}/ToolMemoryBench.cpp)
target_link_libraries(bq_tool_memory_bench PRIVATE bq_model bq_csv Qt6::Core)
target_compile_definitions(bq_tool_memory_bench PRIVATE BQ_FORMS_TOOL="$<TARGET_FILE:bramblequill-forms>")
add_dependencies(bq_tool_memory_bench bramblequill-forms)
