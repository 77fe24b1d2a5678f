# Helpers shared by every folder of the tree.

# The installed tree: the program in bin/, its private libraries (zoq_plugin)
# in lib/tarnwick/, the plug-ins in share/tarnwick/Plugins/. Each finds the
# libraries through its RPATH, relative to where it lies.
set(ZOQ_INSTALL_LIBDIR "lib/tarnwick")

# What our static libraries and plug-ins compile keeps its symbols inside the
# module it ends up in: a plug-in exports only its Qt plug-in entry points
# (Q_PLUGIN_METADATA marks them), so loading it binds its own vtables, type
# information and functions at once instead of looking each up by name
# through every library loaded before it. Type information still matches
# across modules, by name (tests/pluginhost/crossimage).
function(zoq_hidden_symbols target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Warnings for our own code; third-party code is built with -w.
function(zoq_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(ZOQ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A static library made of every .cpp in the calling folder (not recursive).
#   zoq_library(NAME zoq_fileio LIBS Qt6::Core ...)
function(zoq_library)
  cmake_parse_arguments(L "" "NAME" "LIBS;SOURCES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(NOT _src AND NOT L_SOURCES)
    # A folder that has no files yet still gives a target others can name.
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${L_NAME} INTERFACE ${L_LIBS})
    return()
  endif()
  add_library(${L_NAME} STATIC ${_src} ${L_SOURCES})
  set_target_properties(${L_NAME} PROPERTIES LINKER_LANGUAGE CXX)
  zoq_hidden_symbols(${L_NAME})
  target_include_directories(${L_NAME} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${L_NAME} PUBLIC ${L_LIBS})
  zoq_warnings(${L_NAME})
endfunction()

# One Qt Test executable run by CTest in a fresh HOME/XDG sandbox, offscreen.
#   zoq_add_test(NAME tst_x SOURCES a.cpp LIBS zoq_fileio [ENV K=V ...] [TIMEOUT s])
function(zoq_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  # Every test runs in private HOME/XDG folders, also when started by hand.
  if(NOT TARGET zoq_test_sandbox)
    add_library(zoq_test_sandbox OBJECT "${CMAKE_SOURCE_DIR}/tests/support/TestSandbox.cpp"
                                        "${CMAKE_SOURCE_DIR}/tests/support/TestPaths.cpp"
                                        "${CMAKE_SOURCE_DIR}/tests/support/PeakResident.cpp")
    target_include_directories(zoq_test_sandbox PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    # The clone's folders are compiled in here alone (tests/support/TestPaths.h):
    # on a test's own compile line they would make every test compile differ
    # from one clone to the next, and a fresh clone miss the compiler cache.
    target_compile_definitions(zoq_test_sandbox PRIVATE
      ZOQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZOQ_BINARY_DIR="${CMAKE_BINARY_DIR}")
    target_link_libraries(zoq_test_sandbox PRIVATE Qt6::Core)
    zoq_warnings(zoq_test_sandbox)
  endif()
  add_executable(${T_NAME} ${T_SOURCES} $<TARGET_OBJECTS:zoq_test_sandbox>)
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
  zoq_warnings(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND "${CMAKE_SOURCE_DIR}/cmake/run-test.sh" $<TARGET_FILE:${T_NAME}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(ZOQ_SANITIZE)
    # Instrumented code runs a few times slower.
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${T_ENV}")
endfunction()

# Builds SOURCE (a file of a library the test links) into the test TARGET with
# the check that a floating-point to integer conversion is in range, so that an
# unchecked conversion of outside numbers fails the test instead of passing by
# luck. Call it in the folder that made TARGET.
function(zoq_test_checks_conversions_of TARGET SOURCE)
  if(NOT TARGET ${TARGET})
    return()
  endif()
  target_sources(${TARGET} PRIVATE "${SOURCE}")
  set_source_files_properties("${SOURCE}" PROPERTIES
    COMPILE_OPTIONS "-fsanitize=float-cast-overflow;-fno-sanitize-recover=float-cast-overflow")
  target_link_options(${TARGET} PRIVATE -fsanitize=float-cast-overflow)
endfunction()

# Every tst_*.cpp of the calling folder becomes its own test executable,
# named tst_<folder>_<name> (tst_<PREFIX>_<name> when PREFIX is given, so that
# tests keep their names when they move into a subfolder), linked against LIBS.
function(zoq_add_tests_in_dir)
  cmake_parse_arguments(D "" "PREFIX" "LIBS;EXCLUDE" ${ARGN})
  get_filename_component(_dir "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  if(D_PREFIX)
    set(_dir "${D_PREFIX}")
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
  foreach(_t ${_tests})
    get_filename_component(_n "${_t}" NAME_WE)
    if(_n IN_LIST D_EXCLUDE)
      continue()
    endif()
    string(REGEX REPLACE "^tst_" "" _n "${_n}")
    zoq_add_test(NAME tst_${_dir}_${_n} SOURCES "${_t}" LIBS ${D_LIBS})
  endforeach()
endfunction()

# A native plug-in: a Qt plug-in module built from every .cpp of the folder.
#   zoq_plugin(NAME Pellucor LIBS ...)
function(zoq_plugin)
  cmake_parse_arguments(P "" "NAME" "LIBS;SOURCES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${P_NAME} MODULE ${_src} ${P_SOURCES})
  zoq_hidden_symbols(${P_NAME})
  target_link_libraries(${P_NAME} PRIVATE zoq_plugin Qt6::Core Qt6::Gui Qt6::Widgets ${P_LIBS})
  target_include_directories(${P_NAME} PRIVATE "${CMAKE_SOURCE_DIR}")
  set_target_properties(${P_NAME} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Plugins"
    PREFIX "lib"
    INSTALL_RPATH "$ORIGIN/../../../${ZOQ_INSTALL_LIBDIR}"
    AUTOMOC_DEPEND_FILTERS "Q_PLUGIN_METADATA;\"([^\"]+)\"")
  zoq_warnings(${P_NAME})
  # An installed program finds its plug-ins in the "Plugins" folder of its
  # resource directory (<prefix>/share/tarnwick beside <prefix>/bin).
  install(TARGETS ${P_NAME} LIBRARY DESTINATION share/tarnwick/Plugins)
  # The program is usable only with its plug-ins built beside it.
  if(TARGET tarnwick)
    add_dependencies(tarnwick ${P_NAME})
  endif()
endfunction()

# A native plug-in that tests load from a folder of their own:
#   zoq_test_plugin_module(TARGET t OUTPUT_NAME n OUTPUT_DIR dir SOURCES ... [LIBS ...] [INCLUDES ...])
function(zoq_test_plugin_module)
  cmake_parse_arguments(P "" "TARGET;OUTPUT_NAME;OUTPUT_DIR" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_library(${P_TARGET} MODULE ${P_SOURCES})
  target_link_libraries(${P_TARGET} PRIVATE zoq_plugin Qt6::Core ${P_LIBS})
  target_include_directories(${P_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}" ${P_INCLUDES})
  set_target_properties(${P_TARGET} PROPERTIES
    OUTPUT_NAME "${P_OUTPUT_NAME}" PREFIX "lib"
    LIBRARY_OUTPUT_DIRECTORY "${P_OUTPUT_DIR}"
    AUTOMOC_DEPEND_FILTERS "Q_PLUGIN_METADATA;\"([^\"]+)\"")
  zoq_warnings(${P_TARGET})
endfunction()

# Adds every child folder of the calling folder that has a CMakeLists.txt, in
# name order, so that a new folder takes part without touching its parent.
function(zoq_add_subdirectories)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT _children)
  foreach(_dir ${_children})
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${_dir}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/CMakeLists.txt")
      add_subdirectory(${_dir})
    endif()
  endforeach()
endfunction()
