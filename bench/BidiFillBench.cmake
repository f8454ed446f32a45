# The same benchmark on Firefox over WebDriver BiDi, against a floor measured the same way there.
include(${CMAKE_CURRENT_LIST_DIR}/BrowserFillBench.cmake)
if(TARGET bq_browser_bidi AND TARGET bq_fill_bench_body)
    add_executable(bq_bidi_bench ${CMAKE_CURRENT_LIST_DIR}/BidiFillBench.cpp)
    target_link_libraries(bq_bidi_bench PRIVATE bq_fill_bench_body bq_browser_bidi)
endif()
