# The live-browser benchmark: capture and fill against the one-script floor and Playwright.
include_guard(GLOBAL)
if(TARGET bq_browser_chromium)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Network)
    # The body both browser benchmarks share.
    add_library(bq_fill_bench_body STATIC
        ${CMAKE_CURRENT_LIST_DIR}/FillBenchBody.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FillBenchBody.h
        ${CMAKE_SOURCE_DIR}/tests/browser/chromium/TestHttpServer.cpp
        ${CMAKE_SOURCE_DIR}/tests/browser/chromium/TestHttpServer.h
    )
    target_include_directories(bq_fill_bench_body PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests/browser/chromium)
    target_link_libraries(bq_fill_bench_body PUBLIC bq_browser Qt6::Network)

    add_executable(bq_browser_bench ${CMAKE_CURRENT_LIST_DIR}/BrowserFillBench.cpp)
    target_link_libraries(bq_browser_bench PRIVATE bq_fill_bench_body bq_browser_chromium Qt6::Network)
    target_compile_definitions(bq_browser_bench PRIVATE BQ_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
endif()
