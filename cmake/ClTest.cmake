# cl_add_test(NAME name SOURCES ... LIBS ... [GL] [TIMEOUT seconds])
# One GoogleTest program per call; GL marks programs that open a window, which run on the
# offscreen driver so the suite needs no display.
# Every test has a time limit, so a program that waits for something that never comes (a
# message box nobody answers, a lost child) fails the suite instead of holding it. The default
# is far above what any test takes on a loaded machine or under the sanitizers; TIMEOUT gives
# a longer one to a program whose tests need it (say why at the call).
set(CL_TEST_TIMEOUT 60)
function(cl_add_test)
  cmake_parse_arguments(T "GL" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${T_NAME} PRIVATE
    CL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" CL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${CL_TEST_TIMEOUT})
  endif()
  # The properties reach each discovered test as one flat list of names and values: an empty
  # value would shift every name after it, and a value that is itself a list falls apart, so
  # each variable goes in a property of its own.
  set(properties TIMEOUT ${T_TIMEOUT})
  if(T_GL)
    list(APPEND properties ENVIRONMENT "SDL_VIDEODRIVER=offscreen"
         ENVIRONMENT_MODIFICATION "SDL_AUDIODRIVER=set:dummy")
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${T_NAME}."
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${properties})
endfunction()
