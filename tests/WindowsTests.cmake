# The tests cross-built for Windows (included by tests/CMakeLists.txt there), run under Wine by
# ctest: the core tests, which need Qt Core alone, so that the date and time rules are checked on
# the Windows runtime too, and those of kind "windows", which drive the Windows side of the
# platform (the instance contract over the local socket). The rest needs an X server or D-Bus.
# Qt Test's plain log goes to the debugger output when no console is attached: these print
# TAP to standard output instead. The zone the tests choose is Wine's own local zone, which
# Wine takes from the Unix TZ of the process (see support/TestSupport.cpp).
add_library(veltrano_test_support STATIC support/TestSupport.h support/TestSupport.cpp)
target_include_directories(veltrano_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(veltrano_test_support PUBLIC veltrano_core Qt6::Test veltrano_settings)

function(veltrano_add_test name)
  cmake_parse_arguments(T "" "KIND;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_KIND MATCHES "^(core|windows)$")
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE veltrano_test_support Qt6::Test ${T_LIBS} veltrano_settings)
  add_test(NAME ${name} COMMAND ${name} -o -,tap)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "TZ=Europe/Berlin;LANG=C.UTF-8;WINEDEBUG=-all"
    TIMEOUT 120 LABELS "core;windows")
endfunction()

add_subdirectory(core)
add_subdirectory(instance)
# The watches for runs on a condition.
add_subdirectory(conditions)
# The installer and the installed program under Wine.
add_subdirectory(e2e)
