# Build settings for the project's own targets. Qt's headers come in as system headers, so the warnings
# cover only kasa's code.
add_compile_options(-Wall -Wextra)

# lld links a test program in a quarter of the time ld takes.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    find_program(KASA_LLD ld.lld)
    if(KASA_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

# The test build links the folder libraries as shared libraries: each test program links in a moment
# and stays small. The program built by run.sh keeps static libraries.
option(KASA_SHARED "Build the folder libraries as shared libraries" ${KASA_TESTS})
# Folder libraries compiled a few files at a time (one translation unit each). Off by default: files
# with the same file-local names cannot share a unit (io's portmux.cpp and tildeprotocol.cpp both have
# Tilde); such a file gets SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt.
option(KASA_UNITY "Compile the folder libraries as unity builds" OFF)
# Qt's headers precompiled once for each library and once per test folder. On by default with clang,
# whose precompiled headers load lazily (about 40 MB each; a test file compiles in less than half the
# time). Off by default with gcc: its precompiled headers are 200-280 MB memory images read whole by
# every compile, which saves little here.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(kasa_pch_default ON)
else()
    set(kasa_pch_default OFF)
endif()
option(KASA_PCH "Precompile Qt's headers" ${kasa_pch_default})
# ccache caches compiles that use a precompiled header only with this sloppiness (and, with clang,
# without the header's time stamp).
if(KASA_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$")
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CMAKE_CXX_COMPILER_LAUNCHER})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
    endif()
endif()
# Test code itself is compiled without optimisation in Debug builds (about half the compile time);
# the code under test keeps the build type's flags.
set(KASA_TEST_FLAGS $<$<CONFIG:Debug>:-O0>)

# Source files of a folder tree: not hidden files (editor locks and backups), nothing from a build
# folder or an autogen folder that landed in the source tree.
function(kasa_sources out dir recurse)
    set(patterns)
    foreach(ext ${ARGN})
        list(APPEND patterns ${dir}/*.${ext})
    endforeach()
    if(recurse)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${dir} ${patterns})
    else()
        file(GLOB found CONFIGURE_DEPENDS RELATIVE ${dir} ${patterns})
    endif()
    set(kept)
    foreach(file ${found})
        if(file MATCHES "(^|/)[.#]" OR file MATCHES "(^|/)(build[^/]*|[^/]*_autogen|CMakeFiles)/"
           OR file MATCHES "(^|/)(moc|ui|qrc)_[^/]*$")
            continue()
        endif()
        list(APPEND kept ${dir}/${file})
    endforeach()
    set(${out} ${kept} PARENT_SCOPE)
endfunction()

# kasa_library(<folder> [DEPENDS <folder>...] [QT <component>...] [LIBS <lib>...] [EXCLUDE <file>...])
# One library per source folder; sources are picked up from the folder tree, but for EXCLUDE.
function(kasa_library folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS;QT;LIBS;EXCLUDE" ${ARGN})
    kasa_sources(sources ${CMAKE_CURRENT_SOURCE_DIR} TRUE cpp h ui qrc)
    foreach(excluded ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    if(KASA_SHARED)
        add_library(kasa_${folder} SHARED ${sources})
    else()
        add_library(kasa_${folder} STATIC ${sources})
    endif()
    target_include_directories(kasa_${folder} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    set(qt Qt5::Core)
    foreach(component ${ARG_QT})
        list(APPEND qt Qt5::${component})
    endforeach()
    set(deps)
    foreach(dep ${ARG_DEPENDS})
        list(APPEND deps kasa_${dep})
    endforeach()
    target_link_libraries(kasa_${folder} PUBLIC ${deps} ${qt} ${ARG_LIBS})
    set_target_properties(kasa_${folder} PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR}
        UNITY_BUILD ${KASA_UNITY})
    if(KASA_PCH)
        target_precompile_headers(kasa_${folder} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/library.h)
    endif()
endfunction()

# kasa_tests(<folder> LIBS <target>... [COMMON <file>...])
# Every tst_*.cpp in the calling folder becomes one Qt Test executable and one ctest test.
# COMMON names shared test helpers from tests/common that the folder's tests build with; they are
# compiled once per folder. Each test runs offscreen in a working directory of its own (it creates log/ there).
function(kasa_tests folder)
    cmake_parse_arguments(ARG "" "" "LIBS;COMMON" ${ARGN})
    kasa_sources(tests ${CMAKE_CURRENT_SOURCE_DIR} FALSE cpp)
    list(FILTER tests INCLUDE REGEX "/tst_[^/]*\\.cpp$")
    set(helpers)
    foreach(helper ${ARG_COMMON})
        list(APPEND helpers ${CMAKE_SOURCE_DIR}/tests/common/${helper})
    endforeach()
    # The helpers (and their moc code) as one library the folder's tests link.
    set(common ${folder}_testcommon)
    if(helpers)
        add_library(${common} STATIC ${helpers})
        target_compile_options(${common} PRIVATE ${KASA_TEST_FLAGS})
        set(scope PUBLIC)
    else()
        add_library(${common} INTERFACE)
        set(scope INTERFACE)
    endif()
    target_include_directories(${common} ${scope} ${CMAKE_SOURCE_DIR}/tests/common)
    target_link_libraries(${common} ${scope} ${ARG_LIBS} Qt5::Test)
    set(first)
    foreach(file ${tests})
        get_filename_component(name ${file} NAME_WE)
        set(target ${folder}_${name})
        add_executable(${target} ${file})
        # LIBS directly: an object library (kasa_resources) links its objects only into direct users.
        target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt5::Test ${common})
        target_compile_options(${target} PRIVATE ${KASA_TEST_FLAGS})
        if(KASA_PCH)
            # The test's moc code is included by its source; the generated file next to it is empty.
            set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            if(first)
                target_precompile_headers(${target} REUSE_FROM ${first})
            else()
                target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/test.h)
                set(first ${target})
            endif()
        endif()
        set(workdir ${CMAKE_BINARY_DIR}/testwd/${target})
        file(MAKE_DIRECTORY ${workdir})
        add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${workdir})
        set_tests_properties(${target} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KASA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
            TIMEOUT 300)
    endforeach()
endfunction()
