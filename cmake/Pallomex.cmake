# pallomex_library(NAME SOURCES ... LIBS ...): a static library of one src/ folder,
# reachable as pallomex::NAME, with src/ as its include root.
function(pallomex_library name)
    cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
    add_library(pallomex_${name} STATIC ${L_SOURCES})
    add_library(pallomex::${name} ALIAS pallomex_${name})
    target_include_directories(pallomex_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(pallomex_${name} PUBLIC ${L_LIBS})
endfunction()

# pallomex_test(NAME SOURCES ... LIBS ... [LABELS ...] [MAIN]): one GoogleTest executable whose
# cases CTest reports one by one. Tests run from the repository root; the resources (res/,
# fonts/) are found through ResourceLocator from anywhere, their own data through
# PALLOMEX_TEST_DATA, cmake itself through PALLOMEX_CMAKE. MAIN: the sources bring their own
# main() (for a QApplication).
function(pallomex_test name)
    cmake_parse_arguments(T "MAIN" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(T_MAIN)
        target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    else()
        target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
    endif()
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_compile_definitions(${name} PRIVATE
        PALLOMEX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
        PALLOMEX_ROOT="${PROJECT_SOURCE_DIR}"
        PALLOMEX_BUILD_DIR="${PROJECT_BINARY_DIR}"
        PALLOMEX_CMAKE="${CMAKE_COMMAND}")
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    # One JACK server and one X display serve every test: port names are matched by substring
    # and windows take the keyboard focus, so those tests take turns.
    set(services "")
    if(T_LABELS MATCHES "jack|gui")
        set(services RESOURCE_LOCK pallomex_services)
    else()
        # Tests that need no service keep off the shared JACK server: a MIDI engine they build
        # finds none and runs without MIDI, instead of opening clients on the server while the JACK
        # tests use it (an open there once hung a unit test for its whole timeout).
        set(services ENVIRONMENT JACK_DEFAULT_SERVER=pallomex-no-server)
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT} ${services})
endfunction()

# pallomex_tests(DIR LIBS ...): every DIR/*Test.cpp under tests/ becomes one test executable
# named after the file. The file name sets the CTest label: *JackTest needs the test JACK server,
# *GuiTest the test X display (and links the QApplication main of tests/support), *JackGuiTest
# both: its one label, jackgui, is picked by -L jack and by -L gui alike (test discovery keeps no
# list of labels). *StressTest is a thread stress test meant for the ThreadSanitizer build.
function(pallomex_tests dir)
    cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*Test.cpp)
    foreach(file ${files})
        get_filename_component(name ${file} NAME_WE)
        set(labels unit)
        set(main "")
        if(name MATCHES "JackTest$")
            set(labels jack)
        elseif(name MATCHES "JackGuiTest$")
            set(labels jackgui)
            set(main MAIN)
        elseif(name MATCHES "GuiTest$")
            set(labels gui)
            set(main MAIN)
        elseif(name MATCHES "StressTest$")
            set(labels stress)
        endif()
        if(main)
            pallomex_test(${name} ${main} SOURCES ${file} LIBS ${T_LIBS} pallomex_guitestmain
                LABELS ${labels})
        else()
            pallomex_test(${name} SOURCES ${file} LIBS ${T_LIBS} LABELS ${labels})
        endif()
    endforeach()
endfunction()
