# z2_library(NAME DIR [EXCLUDE file...] [DEPS target...])
# One static library per source folder, made of every .cc in it. A folder that has no
# sources yet becomes an interface library, so the tree configures at every stage.
function(z2_library name dir)
  cmake_parse_arguments(Z2 "" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cc)
  foreach(ex ${Z2_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${dir}/${ex})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${Z2_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${Z2_DEPS})
  endif()
endfunction()

# z2_add_test(NAME SOURCES file... [LIBS target...] [LABELS label...])
# Label "asan" marks the suites that scripts/asan.sh also runs under AddressSanitizer;
# label "slow" marks suites over real 64,000-package documents.
# A GoogleTest executable registered with CTest. Tests find the built programs through
# ZIZUZA2_BIN / Z2_BIN_DIR and test data through Z2_SOURCE_DIR and Z2_SHARED_DIR.
function(z2_add_test name)
  cmake_parse_arguments(Z2 "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${Z2_SOURCES})
  target_link_libraries(${name} PRIVATE ${Z2_LIBS} z2_testsupport GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    ZIZUZA2_BIN="${CMAKE_BINARY_DIR}/bin/zizuza2"
    Z2_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    Z2_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    Z2_SHARED_DIR="${CMAKE_SOURCE_DIR}/../shared")
  if(TARGET zizuza2)
    add_dependencies(${name} zizuza2)
  endif()
  if(TARGET pellix2)
    add_dependencies(${name} pellix2)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "PATH=${CMAKE_BINARY_DIR}/bin:$ENV{PATH}" LABELS "${Z2_LABELS}")
endfunction()
