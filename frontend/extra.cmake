# The CUDF grammar is generated with bison; its header carries the token codes that the
# scanner returns, so it is visible to every target that links z2_front.
find_package(BISON 3.6 REQUIRED)
bison_target(cudf_grammar ${CMAKE_SOURCE_DIR}/frontend/cudf.yy
  ${CMAKE_CURRENT_BINARY_DIR}/cudf_parser.cc
  DEFINES_FILE ${CMAKE_CURRENT_BINARY_DIR}/cudf_parser.hh
  COMPILE_FLAGS "-Wall")
list(APPEND z2_front_generated ${BISON_cudf_grammar_OUTPUTS})
cmake_language(DEFER CALL target_include_directories z2_front PUBLIC ${CMAKE_CURRENT_BINARY_DIR})
