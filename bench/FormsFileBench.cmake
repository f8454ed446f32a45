add_executable(bq_forms_file_bench ${CMAKE_CURRENT_LIST_DIR}/FormsFileBench.cpp)
target_link_libraries(bq_forms_file_bench PRIVATE bq_model benchmark::benchmark)
