# Shared helpers for the project's targets.

# Every test and tool run by CTest stays on loopback, uses a throw-away data folder
# and draws off screen.
set(HOVRA_TEST_ENV
  "HOVRA_SEARCH_ADDRESS=127.0.0.1"
  "QT_QPA_PLATFORM=offscreen"
  "HOVRA_CLOUD_URL="
  "QT_LOGGING_RULES=qt.multimedia*=false"
)

# hovra_add_test(NAME name SOURCES ... LIBS ...)
function(hovra_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "${HOVRA_TEST_ENV};HOVRA_DATA_DIR=${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.home/data;XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.home/share;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.home/config"
    TIMEOUT 300)
endfunction()
