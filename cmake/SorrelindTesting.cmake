include(GoogleTest)

# sorrelind_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per subsystem. Every test case runs with Qt's offscreen platform, a
# private runtime directory and the console message boxes, so no display is ever needed.
function(sorrelind_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} sorrelind_test_support GTest::gtest GTest::gmock)
  sorrelind_warnings(${name})
  target_compile_definitions(${name} PRIVATE
    SORRELIND_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SORRELIND_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    SORRELIND_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SORRELIND_TEST=1"
               TIMEOUT 300)
endfunction()
