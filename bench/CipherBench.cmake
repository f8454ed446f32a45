find_package(OpenSSL REQUIRED COMPONENTS Crypto)
add_executable(bq_cipher_bench ${CMAKE_CURRENT_LIST_DIR}/CipherBench.cpp)
# libcrypto is the yardstick here only; the program itself never links it.
target_link_libraries(bq_cipher_bench PRIVATE bq_model OpenSSL::Crypto Qt6::Core)
