# Instrumented builds, each in a build folder of its own (see CMakePresets.json):
# TREVANTA_SANITIZE is the -fsanitize= list, "address,undefined" or "thread";
# TREVANTA_BUILD_FUZZERS adds libFuzzer's coverage to every object and builds
# the fuzz targets (clang only). Set before JUCE is added, so JUCE is
# instrumented too and its containers' overflows are seen.
set(TREVANTA_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread; empty for none")
option(TREVANTA_BUILD_FUZZERS "Build the libFuzzer targets (clang)" OFF)

if(TREVANTA_SANITIZE)
    add_compile_options(-fsanitize=${TREVANTA_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${TREVANTA_SANITIZE})
    if(TREVANTA_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()

if(TREVANTA_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzz targets need clang's libFuzzer: configure with CMAKE_CXX_COMPILER=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
