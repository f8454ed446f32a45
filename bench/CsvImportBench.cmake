add_executable(bq_csv_import_bench ${CMAKE_CURRENT_LIST_DIR}/CsvImportBench.cpp)
target_link_libraries(bq_csv_import_bench PRIVATE bq_csv benchmark::benchmark)
