# kasa_library(<folder> [DEPENDS <folder>...] [QT <component>...] [LIBS <lib>...] [EXCLUDE <file>...])
# One static library per source folder; sources are picked up from the folder tree, but for EXCLUDE.
function(kasa_library folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS;QT;LIBS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h
        ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
        ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    foreach(excluded ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    add_library(kasa_${folder} STATIC ${sources})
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
    set_target_properties(kasa_${folder} PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# kasa_tests(<folder> LIBS <target>... [COMMON <file>...])
# Every tst_*.cpp in the calling folder becomes one Qt Test executable and one ctest test.
# COMMON names shared test helpers from tests/common that the folder's tests build with.
# Each test runs offscreen in a working directory of its own (it creates log/ there).
function(kasa_tests folder)
    cmake_parse_arguments(ARG "" "" "LIBS;COMMON" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    set(helpers)
    foreach(helper ${ARG_COMMON})
        list(APPEND helpers ${CMAKE_SOURCE_DIR}/tests/common/${helper})
    endforeach()
    foreach(file ${tests})
        get_filename_component(name ${file} NAME_WE)
        set(target ${folder}_${name})
        add_executable(${target} ${file} ${helpers})
        target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
        target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt5::Test)
        set(workdir ${CMAKE_BINARY_DIR}/testwd/${target})
        file(MAKE_DIRECTORY ${workdir})
        add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${workdir})
        set_tests_properties(${target} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KASA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
            TIMEOUT 300)
    endforeach()
endfunction()
