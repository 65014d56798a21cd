# Collects the C++ sources below the given folders (new files are picked up at the next build).
function(pelmora_collect_sources out)
  set(found)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS
      "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc" "${dir}/*.ui")
    list(APPEND found ${dir_sources})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# An include root that holds one source folder alone, as <prefix> (for example "AppLogic/Data"),
# so that a target sees the headers of the targets it links and no others.
function(pelmora_include_root out name folder prefix)
  set(root "${PROJECT_BINARY_DIR}/include/${name}")
  get_filename_component(parent "${root}/${prefix}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT EXISTS "${root}/${prefix}")
    file(CREATE_LINK "${folder}" "${root}/${prefix}" SYMBOLIC)
  endif()
  set(${out} "${root}" PARENT_SCOPE)
endfunction()

# A layer of the application: a static library of one folder below app/, its headers included as
# "<folder>/<Header>.h". FLAT takes the folder's own files only (its subfolders are layers of
# their own); the subfolders named by APART are built into libraries of their own. PUBLIC and
# PRIVATE are what it links.
# Usage: pelmora_layer(NAME FOLDER Model [FLAT] [APART subfolder...] [PUBLIC lib...] [PRIVATE lib...])
function(pelmora_layer name)
  cmake_parse_arguments(L "FLAT" "FOLDER" "APART;PUBLIC;PRIVATE" ${ARGN})
  set(folder "${PROJECT_SOURCE_DIR}/app/${L_FOLDER}")
  if(L_FLAT)
    file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h" "${folder}/*.qrc")
  else()
    pelmora_collect_sources(sources "${folder}")
  endif()
  foreach(apart IN LISTS L_APART)
    list(FILTER sources EXCLUDE REGEX "^${folder}/${apart}/")
  endforeach()
  add_library(${name} STATIC ${sources})
  add_library(Pelmora::${name} ALIAS ${name})
  pelmora_include_root(root ${name} "${folder}" "${L_FOLDER}")
  target_include_directories(${name} PUBLIC "$<BUILD_INTERFACE:${root}>")
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
endfunction()

# A framework: a shared library built from every source in its folder, exporting only what its
# headers mark with <NAME>_EXPORT (from "<folder>/<folder>_export.h"). Its headers are included
# as "<folder>/<Header>.h" (for example "tarnvel/VXTarnvel.h"), and its include root holds its
# own folder alone.
function(pelmora_framework name)
  cmake_parse_arguments(FW "" "" "LINKS" ${ARGN})
  get_filename_component(folder_name "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  pelmora_collect_sources(sources "${CMAKE_CURRENT_SOURCE_DIR}")
  add_library(${name} SHARED ${sources})
  add_library(Pelmora::${name} ALIAS ${name})
  pelmora_include_root(root ${name} "${CMAKE_CURRENT_SOURCE_DIR}" "${folder_name}")
  set(generated "${PROJECT_BINARY_DIR}/generated/${name}")
  include(GenerateExportHeader)
  generate_export_header(${name} EXPORT_FILE_NAME "${generated}/${folder_name}/${folder_name}_export.h")
  target_include_directories(${name} PUBLIC "$<BUILD_INTERFACE:${root}>" "$<BUILD_INTERFACE:${generated}>")
  target_link_libraries(${name} PUBLIC ${FW_LINKS})
  # The frameworks that link each other are installed side by side.
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    INSTALL_RPATH "$ORIGIN"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

# The environment every test runs in. Windows hold a Marble map: its offline theme. Leak reports
# carry full stacks, so that the leaks of the libraries named in lsan.supp (Marble's, a sound still
# loading at exit) are told apart.
function(pelmora_test_environment out)
  set(${out}
    "QT_QPA_PLATFORM=offscreen"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:fast_unwind_on_malloc=0"
    "UBSAN_OPTIONS=print_stacktrace=1"
    "PELMORA_MAP_THEME=earth/plain/plain.dgml"
    PARENT_SCOPE)
endfunction()

# A test executable with its CTest label (the area it covers).
# Usage: pelmora_add_test(NAME LABEL area... SOURCES a.cpp b.cpp LIBS lib... [ENVIRONMENT VAR=value...]
#   [RUN_IN command...])  RUN_IN runs the test inside that command (for example xvfb-run -a).
function(pelmora_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LABEL;SOURCES;LIBS;ENVIRONMENT;RUN_IN" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # A test program's sources compile as one: the heavy test and Qt headers are read once.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  target_link_libraries(${name} PRIVATE ${T_LIBS} PelmoraTestSupport GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${T_RUN_IN} $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  pelmora_test_environment(environment)
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABEL}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${environment};${T_ENVIRONMENT}")
endfunction()

# The ABI name (SONAME, "libzip.so.4") of the library a pkg-config module links, for a library the
# program loads only when first needed: `module` is the prefix given to pkg_check_modules.
function(pelmora_module_soname out module)
  list(GET ${module}_LINK_LIBRARIES 0 library)
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${library}" OUTPUT_VARIABLE headers RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT headers MATCHES "SONAME +([^\n ]+)")
    message(FATAL_ERROR "No ABI name in ${library}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
