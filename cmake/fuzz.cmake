# SPDX-License-Identifier: MIT
# libFuzzer targets, one program per target in tests/fuzz/*_fuzzer.cc.
#
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUORVEL_FUZZ=ON \
#         -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF
#   cmake --build build-fuzz --target quorvel_fuzzers
#   tests/fuzz/run-fuzzers 30 build-fuzz
#
# With the option off (the default) this file adds nothing to the build.

option(QUORVEL_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(QUORVEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUORVEL_FUZZ needs clang++ (-DCMAKE_CXX_COMPILER=clang++)")
  endif()

  set(quorvel_fuzz_sanitizers address,undefined)
  # The libraries get the coverage instrumentation without libFuzzer's
  # main; everything that links them gets the sanitizer runtimes.
  foreach(folder text platform config outbound tally names log report feeds run)
    target_compile_options(quorvel_${folder} PRIVATE
      -fsanitize=fuzzer-no-link,${quorvel_fuzz_sanitizers}
      -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(quorvel_${folder} INTERFACE
      -fsanitize=${quorvel_fuzz_sanitizers} -fno-sanitize-recover=all)
  endforeach()

  # The targets read the JSON report back, as the tests do.
  find_package(nlohmann_json 3 REQUIRED)
  add_custom_target(quorvel_fuzzers)
  file(GLOB fuzz_mains CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/*_fuzzer.cc)
  foreach(main ${fuzz_mains})
    get_filename_component(fuzz_name ${main} NAME_WE)
    add_executable(${fuzz_name} ${main} ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/memory_console.cc)
    target_include_directories(${fuzz_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_compile_options(${fuzz_name} PRIVATE
      -fsanitize=fuzzer,${quorvel_fuzz_sanitizers} -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
    target_link_options(${fuzz_name} PRIVATE
      -fsanitize=fuzzer,${quorvel_fuzz_sanitizers} -fno-sanitize-recover=all)
    target_link_libraries(${fuzz_name} PRIVATE quorvel_feeds quorvel_report quorvel_names
                          quorvel_outbound quorvel_config quorvel_platform nlohmann_json::nlohmann_json)
    add_dependencies(quorvel_fuzzers ${fuzz_name})
  endforeach()
endif()
