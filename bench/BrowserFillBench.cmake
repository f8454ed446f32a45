# The live-browser benchmark: capture and fill against the one-script floor, the tool as whole
# processes, and Playwright.
include_guard(GLOBAL)
if(TARGET bq_browser_chromium AND TARGET bramblequill-forms)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Network)
    # The body both browser benchmarks share.
    add_library(bq_fill_bench_body STATIC
        ${CMAKE_CURRENT_LIST_DIR}/FillBenchBody.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FillBenchBody.h
        ${CMAKE_CURRENT_LIST_DIR}/BrowserFillBenchTool.cpp
        ${CMAKE_CURRENT_LIST_DIR}/BrowserFillBenchTool.h
        ${CMAKE_SOURCE_DIR}/tests/browser/chromium/TestHttpServer.cpp
        ${CMAKE_SOURCE_DIR}/tests/browser/chromium/TestHttpServer.h
    )
    target_include_directories(bq_fill_bench_body PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests/browser/chromium)
    target_link_libraries(bq_fill_bench_body PUBLIC bq_browser bq_model Qt6::Network)
    target_compile_definitions(bq_fill_bench_body PRIVATE BQ_TOOL_PATH="$<TARGET_FILE:bramblequill-forms>")
    # The benchmarks run the tool they were built with.
    add_dependencies(bq_fill_bench_body bramblequill-forms)

    add_executable(bq_browser_bench ${CMAKE_CURRENT_LIST_DIR}/BrowserFillBench.cpp)
    target_link_libraries(bq_browser_bench PRIVATE bq_fill_bench_body bq_browser_chromium Qt6::Network)
    target_compile_definitions(bq_browser_bench PRIVATE BQ_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
endif()
