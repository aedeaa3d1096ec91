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
# Folder libraries compiled eight files at a time, as one translation unit (less than half the
# compile time). Files with the same file-local names cannot share a unit: such a file gets
# SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt.
option(KASA_UNITY "Compile the folder libraries as unity builds" ON)
# Qt's headers precompiled twice: once for all folder libraries, once for all test programs. On by default
# with clang, whose precompiled headers load lazily (a file compiles in less than half the time). Off by
# default with gcc: its precompiled headers are 200-280 MB memory images read whole by every compile.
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
# The sanitizers' settings of every test, so that ctest run by hand reports as ./test.sh does: leaks unless Qt
# allocated the memory itself. A suppression matches any frame kept of an allocation, so only the allocating
# function is kept beside the allocator: the suppressions that name Qt's libraries then match what Qt's code
# allocated, and never what the program allocates under Qt's event loop or in a slot Qt calls. A report names
# the function that allocated; malloc_context_size=30 by hand shows more of its callers.
set(KASA_TEST_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:malloc_context_size=2"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# Test code itself is compiled without optimisation in Debug builds (about half the compile time);
# the code under test keeps the build type's flags.
set(KASA_TEST_FLAGS $<$<CONFIG:Debug>:-O0>)
# Under AddressSanitizer, clang checks the test code's memory accesses through calls instead of inline
# code: the same checks, compiled faster.
if(KASA_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND KASA_TEST_FLAGS "SHELL:-mllvm -asan-instrumentation-with-call-threshold=0")
endif()

# The targets that own the two precompiled headers. They see every Qt module the headers include, compile
# position-independent like the libraries and the test programs, and build nothing else.
if(KASA_PCH)
    set(kasa_pch_qt Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Sql Qt5::Network)
    add_library(kasa_pch_library OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/empty.cpp)
    target_link_libraries(kasa_pch_library PRIVATE ${kasa_pch_qt})
    set_target_properties(kasa_pch_library PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_precompile_headers(kasa_pch_library PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/library.h)
    if(KASA_TESTS)
        add_library(kasa_pch_test OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/empty.cpp)
        target_link_libraries(kasa_pch_test PRIVATE ${kasa_pch_qt} Qt5::Test)
        target_compile_options(kasa_pch_test PRIVATE ${KASA_TEST_FLAGS})
        set_target_properties(kasa_pch_test PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
        target_precompile_headers(kasa_pch_test PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/test.h)
    endif()
endif()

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
    # A subfolder with a CMakeLists.txt of its own is a library of its own.
    set(nested)
    if(recurse)
        file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*/CMakeLists.txt)
        foreach(list ${lists})
            get_filename_component(subfolder ${list} DIRECTORY)
            list(APPEND nested ${subfolder})
        endforeach()
    endif()
    set(kept)
    foreach(file ${found})
        if(file MATCHES "(^|/)[.#]" OR file MATCHES "(^|/)(build[^/]*|[^/]*_autogen|CMakeFiles)/"
           OR file MATCHES "(^|/)(moc|ui|qrc)_[^/]*$")
            continue()
        endif()
        set(inside FALSE)
        foreach(subfolder ${nested})
            string(FIND "${file}" "${subfolder}/" position)
            if(position EQUAL 0)
                set(inside TRUE)
            endif()
        endforeach()
        if(NOT inside)
            list(APPEND kept ${dir}/${file})
        endif()
    endforeach()
    set(${out} ${kept} PARENT_SCOPE)
endfunction()

# kasa_library(<folder> [DEPENDS <folder>...] [USES <folder>...] [QT <component>...] [QT_USES <component>...]
#              [LIBS <lib>...] [LIBS_USES <lib>...] [EXCLUDE <file>...])
# One library per source folder, or per subfolder with a CMakeLists.txt of its own (<folder> names the library
# then); sources are picked up from the folder tree, but for EXCLUDE and such subfolders. DEPENDS, QT and
# LIBS are what the folder's headers need: its users link them too. USES, QT_USES and LIBS_USES are what only
# its sources need. A shared library links with every symbol resolved, so a call into a later folder fails.
function(kasa_library folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS;USES;QT;QT_USES;LIBS;LIBS_USES;EXCLUDE" ${ARGN})
    kasa_sources(sources ${CMAKE_CURRENT_SOURCE_DIR} TRUE cpp h ui qrc)
    foreach(excluded ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    if(KASA_SHARED)
        add_library(kasa_${folder} SHARED ${sources})
        target_link_options(kasa_${folder} PRIVATE -Wl,--no-undefined)
    else()
        add_library(kasa_${folder} STATIC ${sources})
    endif()
    target_include_directories(kasa_${folder} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    # The libraries of each folder of src/, for the programs of its tests/ folder.
    file(RELATIVE_PATH top ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "/.*" "" top "${top}")
    set_property(GLOBAL APPEND PROPERTY KASA_LIBRARIES_${top} kasa_${folder})
    set(qt Qt5::Core)
    foreach(component ${ARG_QT})
        list(APPEND qt Qt5::${component})
    endforeach()
    set(qt_uses)
    foreach(component ${ARG_QT_USES})
        list(APPEND qt_uses Qt5::${component})
    endforeach()
    set(deps)
    foreach(dep ${ARG_DEPENDS})
        list(APPEND deps kasa_${dep})
    endforeach()
    set(uses)
    foreach(dep ${ARG_USES})
        list(APPEND uses kasa_${dep})
    endforeach()
    target_link_libraries(kasa_${folder} PUBLIC ${deps} ${qt} ${ARG_LIBS} PRIVATE ${uses} ${qt_uses} ${ARG_LIBS_USES})
    set_target_properties(kasa_${folder} PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR}
        UNITY_BUILD ${KASA_UNITY})
    if(KASA_PCH)
        target_precompile_headers(kasa_${folder} REUSE_FROM kasa_pch_library)
    endif()
endfunction()

# kasa_folder_libraries(<out> <folder>): the libraries of the folder and of every folder before it. The
# programs of tests/<folder> link them all: they may call into any of them, also where a library links
# another one privately.
function(kasa_folder_libraries out folder)
    set(libraries)
    foreach(name ${KASA_FOLDERS})
        get_property(defined GLOBAL PROPERTY KASA_LIBRARIES_${name})
        list(APPEND libraries ${defined})
        if(name STREQUAL folder)
            break()
        endif()
    endforeach()
    set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# kasa_tests(<folder> LIBS <target>... [COMMON <file>...])
# The tst_*.cpp files of the calling folder form one program, <folder>_tests, which runs the Qt Test class
# of the file its first argument names (`core_tests tst_clock -v2`); every file is one ctest test,
# <folder>_tst_<name>. Each file keeps its own QTEST_MAIN: its main is renamed for this program, so the
# file still builds alone. COMMON names shared test helpers from tests/common that the folder's tests
# use. Each test runs offscreen in a working directory of its own (it creates log/ there).
function(kasa_tests folder)
    cmake_parse_arguments(ARG "" "" "LIBS;COMMON" ${ARGN})
    kasa_sources(tests ${CMAKE_CURRENT_SOURCE_DIR} FALSE cpp)
    list(FILTER tests INCLUDE REGEX "/tst_[^/]*\\.cpp$")
    set(helpers)
    foreach(helper ${ARG_COMMON})
        list(APPEND helpers ${CMAKE_SOURCE_DIR}/tests/common/${helper})
    endforeach()
    set(program ${folder}_tests)
    set(declarations)
    set(entries)
    foreach(file ${tests})
        get_filename_component(name ${file} NAME_WE)
        set_property(SOURCE ${file} APPEND PROPERTY COMPILE_DEFINITIONS main=kasa_${name}_main)
        string(APPEND declarations "int kasa_${name}_main(int, char **);\n")
        string(APPEND entries "    { \"${name}\", kasa_${name}_main },\n")
    endforeach()
    set(dispatcher ${CMAKE_CURRENT_BINARY_DIR}/${program}_main.cpp)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/testmain.cpp.in ${dispatcher} @ONLY)
    add_executable(${program} ${tests} ${helpers} ${dispatcher})
    # LIBS directly: an object library (kasa_resources) links its objects only into direct users.
    kasa_folder_libraries(earlier ${folder})
    target_link_libraries(${program} PRIVATE ${ARG_LIBS} ${earlier} Qt5::Test)
    target_include_directories(${program} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
    target_compile_options(${program} PRIVATE ${KASA_TEST_FLAGS})
    if(KASA_PCH)
        target_precompile_headers(${program} REUSE_FROM kasa_pch_test)
    endif()
    foreach(file ${tests})
        get_filename_component(name ${file} NAME_WE)
        set(test ${folder}_${name})
        set(workdir ${CMAKE_BINARY_DIR}/testwd/${test})
        file(MAKE_DIRECTORY ${workdir})
        add_test(NAME ${test} COMMAND ${program} ${name} WORKING_DIRECTORY ${workdir})
        # The bound only ends a class that hangs: the longest classes take 30 s alone and ten times that on a
        # machine busy with other work, under the sanitizers. A test function gets the same margin over Qt's
        # default of 300 s: the trials through a damaged line take up to 100 s each on a loaded machine.
        set_tests_properties(${test} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KASA_SOURCE_DIR=${CMAKE_SOURCE_DIR};QTEST_FUNCTION_TIMEOUT=900000;${KASA_TEST_SANITIZER_ENV}"
            TIMEOUT 1500)
    endforeach()
endfunction()
