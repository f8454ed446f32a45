# The live-browser benchmark: capture and fill against the one-script floor, the tool as whole
# processes, and Playwright.
if(TARGET bq_browser_chromium AND TARGET bramblequill-forms)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Network)
    add_executable(bq_browser_bench
        ${CMAKE_CURRENT_LIST_DIR}/BrowserFillBench.cpp
        ${CMAKE_CURRENT_LIST_DIR}/BrowserFillBenchTool.cpp
        ${CMAKE_CURRENT_LIST_DIR}/BrowserFillBenchTool.h
        ${CMAKE_SOURCE_DIR}/tests/browser/chromium/TestHttpServer.cpp
        ${CMAKE_SOURCE_DIR}/tests/browser/chromium/TestHttpServer.h
    )
    target_include_directories(bq_browser_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/browser/chromium)
    target_link_libraries(bq_browser_bench PRIVATE bq_browser_chromium bq_model Qt6::Network)
    target_compile_definitions(bq_browser_bench PRIVATE BQ_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}"
                               BQ_TOOL_PATH="$<TARGET_FILE:bramblequill-forms>")
    add_dependencies(bq_browser_bench bramblequill-forms)
endif()
